// `render`: what the effects do to the sound, timed changes, output formats.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fx_runner.h"

namespace fxtest {
namespace {

constexpr int kRate = 22050;

std::size_t Frame(double seconds) { return static_cast<std::size_t>(seconds * kRate); }

// The frame of the loudest sample of `channel` in [from, to).
std::size_t LoudestFrame(const Audio& audio, int channel, std::size_t from, std::size_t to) {
  std::size_t best = from;
  for (std::size_t f = from; f < to && f < audio.Frames(); ++f)
    if (std::fabs(audio.At(f, channel)) > std::fabs(audio.At(best, channel))) best = f;
  return best;
}

using RenderTest = FxTest;

TEST_F(RenderTest, EchoPutsTheImpulseBackAtEachChannelsDelay) {
  WriteAudio(Path("in.wav"), Impulse(kRate, 2, 1.0, 0.1));
  FxOk({"render", "in.wav", "out.wav", "--fx", "echo:mix=50,feedback=0,left=100,right=250"});
  const Audio out = ReadAudio(Path("out.wav"));
  ASSERT_EQ(out.Frames(), Frame(1.0));
  const struct {
    int channel;
    double delay;
  } channels[] = {{0, 0.100}, {1, 0.250}};
  for (const auto& c : channels) {
    const std::size_t echo = LoudestFrame(out, c.channel, Frame(0.11), out.Frames());
    EXPECT_NEAR(static_cast<double>(echo), static_cast<double>(Frame(0.1 + c.delay)), 2.0) << "channel " << c.channel;
    EXPECT_GT(std::fabs(out.At(echo, c.channel)), 0.2f) << "channel " << c.channel;
  }
}

// With a tail the echo of an impulse near the end is heard after it; without one the
// output ends with the input and the echo is lost.
TEST_F(RenderTest, TailLetsTheEchoRingOutPastTheInput) {
  WriteAudio(Path("in.wav"), Impulse(kRate, 1, 0.5, 0.4));
  const struct {
    std::vector<std::string> tail;
    double length;
  } cases[] = {{{}, 0.5}, {{"--tail", "0.3"}, 0.8}, {{"--tail=0"}, 0.5}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render", "in.wav", "out.wav", "--fx", "echo:mix=50,feedback=0,left=250,right=250"};
    args.insert(args.end(), c.tail.begin(), c.tail.end());
    FxOk(args);
    const Audio out = ReadAudio(Path("out.wav"));
    ASSERT_EQ(Frame(c.length), out.Frames());
    if (c.length > 0.65) {
      EXPECT_NEAR(static_cast<double>(LoudestFrame(out, 0, Frame(0.45), out.Frames())), static_cast<double>(Frame(0.65)), 2.0);
    }
  }
}

// A change given with --at reinstalls the echo at that time: a new echo starts with
// an empty delay line, so an echo still on its way when the change comes is lost.
struct AtCase {
  const char* at;
  bool echo_heard;  // the impulse at 0.1 s echoes at 0.4 s
};

void PrintTo(const AtCase& c, std::ostream* os) { *os << "--at " << c.at; }

class AtTest : public FxTest, public ::testing::WithParamInterface<AtCase> {};

TEST_P(AtTest, ChangeReinstallsTheEffectAtItsTime) {
  const AtCase& c = GetParam();
  WriteAudio(Path("in.wav"), Impulse(kRate, 2, 0.8, 0.1));
  const std::string echo = "echo:mix=50,feedback=0,left=300,right=300";
  FxOk({"render", "in.wav", "plain.wav", "--fx", echo});
  FxOk({"render", "in.wav", "changed.wav", "--fx", echo, "--at", c.at, "echo:feedback=1"});
  const Audio plain = ReadAudio(Path("plain.wav"));
  const Audio changed = ReadAudio(Path("changed.wav"));
  ASSERT_EQ(plain.Frames(), Frame(0.8));
  ASSERT_EQ(changed.Frames(), Frame(0.8));

  const std::size_t change = Frame(std::atof(c.at));
  for (std::size_t i = 0; i < change * 2; ++i) ASSERT_EQ(plain.samples[i], changed.samples[i]) << "before the change, sample " << i;
  const std::size_t echo_frame = LoudestFrame(plain, 0, Frame(0.35), Frame(0.45));
  EXPECT_GT(std::fabs(plain.At(echo_frame, 0)), 0.2f);
  if (c.echo_heard) {
    EXPECT_EQ(changed.At(echo_frame, 0), plain.At(echo_frame, 0));
  } else {
    EXPECT_LT(std::fabs(changed.At(echo_frame, 0)), 0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(Times, AtTest, ::testing::Values(AtCase{"0.25", false}, AtCase{"0.5", true}));

// The render runs block by block and splits a block at a change. Before the change
// the output is the unchanged render's; from the change's frame on it is what a fresh
// echo with the new settings makes of the rest of the input, sample for sample.
TEST_F(RenderTest, ChangeSplitsTheBlockAtItsExactFrame) {
  const Audio in = Tones(kRate, 2, 1.5);
  WriteAudio(Path("in.wav"), in);
  const std::size_t change = Frame(0.3);  // 6615: inside a block whatever its size above 512
  ASSERT_EQ(change % 512, 471u);
  Audio rest = in;
  rest.samples.erase(rest.samples.begin(), rest.samples.begin() + static_cast<std::ptrdiff_t>(2 * change));
  WriteAudio(Path("rest.wav"), rest);

  FxOk({"render", "in.wav", "plain.wav", "--fx", "echo:mix=50,feedback=30,left=100,right=150"});
  FxOk({"render", "in.wav", "changed.wav", "--fx", "echo:mix=50,feedback=30,left=100,right=150", "--at", "0.3",
        "echo:feedback=60"});
  FxOk({"render", "rest.wav", "fresh.wav", "--fx", "echo:mix=50,feedback=60,left=100,right=150"});
  const Audio plain = ReadAudio(Path("plain.wav"));
  const Audio changed = ReadAudio(Path("changed.wav"));
  const Audio fresh = ReadAudio(Path("fresh.wav"));
  ASSERT_EQ(changed.Frames(), in.Frames());
  ASSERT_EQ(fresh.Frames(), in.Frames() - change);
  for (std::size_t i = 0; i < 2 * change; ++i) ASSERT_EQ(plain.samples[i], changed.samples[i]) << "sample " << i;
  for (std::size_t i = 0; i < fresh.samples.size(); ++i)
    ASSERT_EQ(fresh.samples[i], changed.samples[2 * change + i]) << "sample " << 2 * change + i;
  EXPECT_NE(plain.samples, changed.samples);
}

TEST_F(RenderTest, AtTakesItsTimeInlineOrAsTheNextArgument) {
  WriteAudio(Path("in.wav"), Tones(kRate, 2, 0.5));
  FxOk({"render", "in.wav", "plain.wav", "--fx", "reverb"});
  FxOk({"render", "in.wav", "apart.wav", "--fx", "reverb", "--at", "0.2", "reverb:mix=-3"});
  FxOk({"render", "in.wav", "inline.wav", "--fx", "reverb", "--at=0.2", "reverb:mix=-3"});
  EXPECT_EQ(ReadBytes(Path("inline.wav")), ReadBytes(Path("apart.wav")));
  EXPECT_NE(ReadBytes(Path("apart.wav")), ReadBytes(Path("plain.wav")));
}

// A value the plug-in takes but the audio library refuses: the plug-in installs the
// effect silently with the library's defaults, and the host says so once per
// installation, and only then.
struct RefusalCase {
  const char* name;
  std::vector<std::string> chain;
  std::vector<std::string> warnings;  // what each warning line names
  std::vector<std::string> sounds_like;  // a chain rendering the same, or empty
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public FxTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusedParametersAreReportedOncePerInstallation) {
  const RefusalCase& c = GetParam();
  WriteAudio(Path("in.wav"), Tones(kRate, 2, 0.5));
  std::vector<std::string> args = {"render", "in.wav", "out.wav"};
  args.insert(args.end(), c.chain.begin(), c.chain.end());
  const Result r = Fx(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), static_cast<long>(c.warnings.size())) << r.err;
  std::size_t line = 0;
  for (const std::string& named : c.warnings) {
    const std::size_t end = r.err.find('\n', line);
    ASSERT_NE(end, std::string::npos) << r.err;
    const std::string text = r.err.substr(line, end - line);
    EXPECT_EQ(text.find("vorlix-fx: warning: "), 0u) << text;
    EXPECT_NE(text.find("audio library refused the parameters of " + named), std::string::npos) << text;
    EXPECT_NE(text.find("default parameters"), std::string::npos) << text;
    line = end + 1;
  }
  if (!c.sounds_like.empty()) {
    std::vector<std::string> same = {"render", "in.wav", "same.wav"};
    same.insert(same.end(), c.sounds_like.begin(), c.sounds_like.end());
    FxOk(same);
    EXPECT_EQ(ReadBytes(Path("out.wav")), ReadBytes(Path("same.wav")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(
        // Gargle shows "Rate Hz (0/1000)"; the library takes 1 to 1000. Its defaults are the host's.
        RefusalCase{"GargleRateZero", {"--fx", "gargle:rate=0"}, {"GargleStream at 0 s"}, {"--fx", "gargle"}},
        RefusalCase{"GargleRateTwenty", {"--fx", "gargle:rate=20"}, {}, {}},
        RefusalCase{"ChangeToRateZero", {"--fx", "gargle:rate=30", "--at", "0.2", "gargle:rate=0"}, {"GargleStream at 0.2 s"},
                    {"--fx", "gargle:rate=30", "--at", "0.2", "gargle:rate=20"}},
        RefusalCase{"TwoEffectsRefused", {"--fx", "echo:left=0.5", "--fx", "reverb:time=0", "--fx", "chorus"},
                    {"EchoStream at 0 s", "ReverbStream at 0 s"}, {}}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) { return param.param.name; });

struct FormatCase {
  const char* out;
  const char* format;  // --format, or null
  int expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.out << " " << (c.format ? c.format : ""); }

class FormatTest : public FxTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, OutputTakesItsFormatFromTheNameAndTheInputsRateAndChannels) {
  const FormatCase& c = GetParam();
  Audio in = Tones(8000, 1, 0.5);
  WriteAudio(Path("in.wav"), in, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  std::vector<std::string> args = {"render", "in.wav", c.out, "--fx", "reverb:time=300"};
  if (c.format) args.insert(args.end(), {"--format", c.format});
  FxOk(args);
  const Audio out = ReadAudio(Path(c.out));
  EXPECT_EQ(out.format, c.expected);
  EXPECT_EQ(out.rate, 8000);
  EXPECT_EQ(out.channels, 1);
  if ((c.expected & SF_FORMAT_SUBMASK) != SF_FORMAT_VORBIS) {
    EXPECT_EQ(out.Frames(), in.Frames());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTest,
    ::testing::Values(FormatCase{"out.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                      FormatCase{"out.WAV", "s16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                      FormatCase{"out.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                      FormatCase{"out.flac", "s16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                      FormatCase{"out.aif", "s24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                      FormatCase{"out.aiff", "f32", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
                      FormatCase{"out.ogg", nullptr, SF_FORMAT_OGG | SF_FORMAT_VORBIS}));

}  // namespace
}  // namespace fxtest
