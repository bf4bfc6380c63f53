// Descriptor, marker block and dependency, shared by every plug-in.
#include "plugin.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace frame {

void FillDescriptor(ChannelType& descriptor, const char* channel_name, const GUID& type) {
  const std::size_t length = std::min(std::strlen(channel_name), sizeof(descriptor.name) - 1);
  std::memcpy(descriptor.name, channel_name, length);
  descriptor.name[length] = '\0';
  descriptor.type = type;
  descriptor.secondType = type;
  descriptor.values[1] = 60;  // byte 116
  descriptor.values[2] = 1;   // byte 120
  descriptor.values[4] = 0;   // byte 128
}

void SaveMarkerBlock(KrnFileSaver& saver) {
  static_assert(std::endian::native == std::endian::little);
  const float marker = 1234.56f;
  static_assert(std::bit_cast<std::uint32_t>(1234.56f) == 0x449A51EC);
  saver.SaveTag("XXXX");
  saver.SaveBlockSize(4);
  saver.SaveDataToFile(&marker, 4);
}

bool ReadBlock(KrnFileLoader& loader, const char* tag, void* destination, unsigned long size) {
  char name[5] = {};
  std::memcpy(name, tag, 4);
  if (!loader.GetInfoIfTag(name)) return false;
  // The host's copy takes no size: only a block of exactly the expected size is copied.
  if (loader.TagDataSize() != size) {
    loader.SkipTag();
    return false;
  }
  loader.CopyTagDataToPointer(destination);
  return true;
}

void DeclareBassDependency(Krn_Channel& channel, Krn_List* list) {
  channel.AddDLLDepend("bass.dll", list);
}

}  // namespace frame
