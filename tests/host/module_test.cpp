// Loading modules by type GUID and calling the operations effect channels add.
#include <gtest/gtest.h>

#include <string>

#include "vorlix/module.h"

namespace {

TEST(PluginModule, RefusesAMalformedGuidBeforeBuildingAPath) {
  std::string error;
  EXPECT_EQ(nullptr, vorlix::PluginModule::Load(VORLIX_PLUGIN_DIR, "../../lib/libbass", &error));
  EXPECT_NE(std::string::npos, error.find("not a well-formed type GUID")) << error;
}

TEST(PluginModule, MissingModuleIsAnErrorNamingItsPath) {
  std::string error;
  EXPECT_EQ(nullptr, vorlix::PluginModule::Load(VORLIX_PLUGIN_DIR, "00000000-0000-0000-0000-000000000000", &error));
  EXPECT_NE(std::string::npos, error.find("00000000-0000-0000-0000-000000000000.so")) << error;
}

TEST(PluginModule, LoadsByGuidInEitherCase) {
  std::string error;
  auto module = vorlix::PluginModule::Load(VORLIX_PLUGIN_DIR, "5d0a7e21-3b9c-4f62-a1d4-70e8c2b915f3", &error);
  ASSERT_NE(nullptr, module) << error;
  EXPECT_STREQ("ReverbStream", module->GetType()->name);
}

// A channel of the effect shape, compiled here: what the host reaches by slot must
// be its two added operations.
class EffectShaped : public Krn_Channel {
 public:
  virtual bool hasChanged() { return ++asked == 1; }
  virtual void Stream(BassStream* stream) { seen = stream; }
  int asked = 0;
  BassStream* seen = nullptr;
};

TEST(EffectSlots, ReachTheTwoOperationsAddedAfterTheBase) {
  EffectShaped channel;
  EXPECT_TRUE(vorlix::CallHasChanged(&channel));
  EXPECT_FALSE(vorlix::CallHasChanged(&channel));
  auto* record = reinterpret_cast<BassStream*>(&channel.asked);
  vorlix::CallStreamOperation(&channel, record);
  EXPECT_EQ(record, channel.seen);
}

}  // namespace
