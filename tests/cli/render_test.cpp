// `render`: what the effects do to the sound, timed changes, output formats.
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flac_length.h"
#include "fx_runner.h"

namespace fxtest {
namespace {

namespace fs = std::filesystem;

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

// A change given with --at reinstalls the echo at that time: the new echo carries on the
// old one's delay line, so an echo still on its way when the change comes is heard.
struct AtCase {
  const char* at;  // before or after the impulse at 0.1 s echoes at 0.4 s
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
  EXPECT_EQ(changed.At(echo_frame, 0), plain.At(echo_frame, 0));
}

INSTANTIATE_TEST_SUITE_P(Times, AtTest, ::testing::Values(AtCase{"0.25"}, AtCase{"0.5"}));

// The render runs block by block and splits a block at a change. Before the change
// the output is the unchanged render's, sample for sample; the echo then carries on with
// the new settings, so the output departs from the unchanged render right at the change.
TEST_F(RenderTest, ChangeSplitsTheBlockAtItsExactFrame) {
  const Audio in = Tones(kRate, 2, 1.5);
  WriteAudio(Path("in.wav"), in);
  const std::size_t change = Frame(0.3);  // 6615: inside a block whatever its size above 512
  ASSERT_EQ(change % 512, 471u);

  FxOk({"render", "in.wav", "plain.wav", "--fx", "echo:mix=50,feedback=30,left=100,right=150"});
  FxOk({"render", "in.wav", "changed.wav", "--fx", "echo:mix=50,feedback=30,left=100,right=150", "--at", "0.3",
        "echo:mix=80"});
  const Audio plain = ReadAudio(Path("plain.wav"));
  const Audio changed = ReadAudio(Path("changed.wav"));
  ASSERT_EQ(changed.Frames(), in.Frames());
  for (std::size_t i = 0; i < 2 * change; ++i) ASSERT_EQ(plain.samples[i], changed.samples[i]) << "sample " << i;
  std::size_t first = 2 * change;
  while (first < plain.samples.size() && plain.samples[first] == changed.samples[first]) ++first;
  EXPECT_LT(first / 2 - change, 16u) << "the new mix comes in over a few milliseconds from the change";
}

TEST_F(RenderTest, AtTakesItsTimeInlineOrAsTheNextArgument) {
  WriteAudio(Path("in.wav"), Tones(kRate, 2, 0.5));
  // The reverb's input 10 dB down: fully wet it gives back its input's power, with peaks above it.
  FxOk({"render", "in.wav", "plain.wav", "--fx", "reverb:gain=-10"});
  FxOk({"render", "in.wav", "apart.wav", "--fx", "reverb:gain=-10", "--at", "0.2", "reverb:mix=-3"});
  FxOk({"render", "in.wav", "inline.wav", "--fx", "reverb:gain=-10", "--at=0.2", "reverb:mix=-3"});
  EXPECT_EQ(ReadBytes(Path("inline.wav")), ReadBytes(Path("apart.wav")));
  EXPECT_NE(ReadBytes(Path("apart.wav")), ReadBytes(Path("plain.wav")));
}

// After each installation the host reads back what the effect holds. A setting given
// that the plug-in clamps into its own bounds, or that the library refuses with the
// whole record (the plug-in installs silently; the effect keeps the library's
// defaults), gets one warning naming both values; the host's own values get none,
// and a setting that differs alike at several installations is named once.
struct WarningCase {
  const char* name;
  std::vector<std::string> chain;
  std::vector<std::string> warnings;  // each line after "vorlix-fx: warning: ", in order
  std::vector<std::string> sounds_like;  // a chain rendering the same, or empty
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class WarningTest : public FxTest, public ::testing::WithParamInterface<WarningCase> {};

const std::string kClamped = ", the value the plug-in keeps (see vorlix-fx list)";
const std::string kRefused = ": the audio library refused the parameters, so the effect plays with the library's default parameters";

TEST_P(WarningTest, EverySettingTheEffectDoesNotHoldAsGivenIsNamedOnce) {
  const WarningCase& c = GetParam();
  WriteAudio(Path("in.wav"), Tones(kRate, 2, 0.5));
  std::vector<std::string> args = {"render", "in.wav", "out.wav"};
  args.insert(args.end(), c.chain.begin(), c.chain.end());
  const Result r = Fx(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::string expected;
  for (const std::string& line : c.warnings) expected += "vorlix-fx: warning: " + line + "\n";
  EXPECT_EQ(r.err, expected);
  if (!c.sounds_like.empty()) {
    std::vector<std::string> same = {"render", "in.wav", "same.wav"};
    same.insert(same.end(), c.sounds_like.begin(), c.sounds_like.end());
    FxOk(same);
    EXPECT_EQ(ReadBytes(Path("out.wav")), ReadBytes(Path("same.wav")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WarningTest,
    ::testing::Values(
        // The echo's texts say 1 to 2000 ms; its plug-in keeps 0 to 333.
        WarningCase{"EchoDelayClamped", {"--fx", "echo:left=1000"}, {"echo: left=1000 plays as 333" + kClamped},
                    {"--fx", "echo:left=333"}},
        WarningCase{"ThreeEffectsClamped", {"--fx", "echo:mix=150", "--fx", "parameq:gain=30", "--fx", "reverb:time=99999"},
                    {"echo: mix=150 plays as 100" + kClamped, "parameq: gain=30 plays as 15" + kClamped,
                     "reverb: time=99999 plays as 3000" + kClamped},
                    {}},
        // The pan switch is on for exactly 1 only.
        WarningCase{"PanNotOneIsOff", {"--fx", "echo:pan=0.5"}, {"echo: pan=0.5 plays as 0" + kClamped}, {"--fx", "echo:pan=0"}},
        // The host's delay of 500 becomes 333 at every render: not the user's doing.
        WarningCase{"HostValuesAreNotWarnedOf", {"--fx", "echo", "--fx", "gargle:rate=20"}, {}, {}},
        WarningCase{"NamedOnceOverReinstallations", {"--fx", "echo:left=1000", "--at", "0.2", "echo:mix=20", "--at", "0.3", "echo:mix=30"},
                    {"echo: left=1000 plays as 333" + kClamped}, {}},
        WarningCase{"ChangeClamped", {"--fx", "echo", "--at", "0.2", "echo:feedback=-5"},
                    {"echo at 0.2 s: feedback=-5 plays as 0" + kClamped}, {"--fx", "echo", "--at", "0.2", "echo:feedback=0"}},
        // Gargle shows "Rate Hz (0/1000)"; the library takes 1 to 1000. Its defaults are the host's.
        WarningCase{"GargleRateZeroRefused", {"--fx", "gargle:rate=0,shape=0"}, {"gargle: rate=0 plays as 20" + kRefused},
                    {"--fx", "gargle"}},
        WarningCase{"ChangeRefused", {"--fx", "gargle:rate=30", "--at", "0.2", "gargle:rate=0"},
                    {"gargle at 0.2 s: rate=0 plays as 20" + kRefused}, {"--fx", "gargle:rate=30", "--at", "0.2", "gargle:rate=20"}},
        // A refused record holds the library's defaults in every field: each setting given is named.
        WarningCase{"TwoEffectsRefused", {"--fx", "echo:left=0.5,mix=40", "--fx", "reverb:time=0", "--fx", "chorus"},
                    {"echo: mix=40 plays as 50" + kRefused, "echo: left=0.5 plays as 500" + kRefused,
                     "reverb: time=0 plays as 1000" + kRefused},
                    {}}),
    [](const ::testing::TestParamInfo<WarningCase>& param) { return param.param.name; });

TEST_F(RenderTest, ProjectValuesAreCheckedLikeGivenOnes) {
  WriteAudio(Path("in.wav"), Tones(kRate, 1, 0.3));
  FxOk({"save", "p.vrlx", "--fx", "echo:left=1000", "--fx", "reverb"});
  const Result r = Fx({"render", "in.wav", "out.wav", "--project", "p.vrlx"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "vorlix-fx: warning: echo: left=1000 plays as 333" + kClamped + "\n");
}

// A setting is named by its plain key, its index or the start of its key or display
// text; each way gives the same sound.
struct KeyCase {
  const char* by_key;
  const char* by_index;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.by_key; }

class KeyTest : public FxTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, KeyIndexAndTextPrefixNameTheSameChild) {
  const KeyCase& c = GetParam();
  WriteAudio(Path("in.wav"), Tones(kRate, 2, 0.3));
  FxOk({"render", "in.wav", "key.wav", "--fx", c.by_key});
  FxOk({"render", "in.wav", "index.wav", "--fx", c.by_index});
  EXPECT_EQ(ReadBytes(Path("key.wav")), ReadBytes(Path("index.wav")));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    ::testing::Values(
        // "delay" is the delay's key, though the phase child's text also starts "Delay".
        KeyCase{"chorus:delay=5", "chorus:5=5"}, KeyCase{"chorus:phase=0", "chorus:6=0"},
        // The keys spelt right, the display texts ("Thresold", "BandWith") as they are.
        KeyCase{"compressor:threshold=-40", "compressor:3=-40"}, KeyCase{"compressor:thres=-40", "compressor:3=-40"},
        KeyCase{"distortion:bandwidth=3000", "distortion:3=3000"}, KeyCase{"distortion:bandwith=3000", "distortion:3=3000"},
        KeyCase{"reverb:hfratio=0.5", "reverb:3=0.5"}, KeyCase{"reverb:high=0.5", "reverb:3=0.5"},
        KeyCase{"gargle:shape=1", "gargle:1=1"}, KeyCase{"eax:environment=hangar", "eax:0=10"},
        KeyCase{"EAX:Environment=Hangar", "eax:hangar"}),
    [](const ::testing::TestParamInfo<KeyCase>& param) {
      std::string name;
      for (const char c : std::string(param.param.by_key))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      return name;
    });

struct FormatCase {
  int input;            // the input file's format
  const char* out;
  const char* format;   // --format, or null
  int expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << std::hex << c.input << " to " << c.out << " " << (c.format ? c.format : ""); }

class FormatTest : public FxTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, OutputTakesItsFormatFromTheNameTheInputAndTheInputsRateAndChannels) {
  const FormatCase& c = GetParam();
  Audio in = Tones(8000, 1, 0.5);
  const std::string name = (c.input & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC ? "in.flac" : "in.wav";
  WriteAudio(Path(name), in, c.input);
  std::vector<std::string> args = {"render", name, c.out, "--fx", "reverb:time=300"};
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

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTest,
    ::testing::Values(
        // Without --format the input's sample format, where the container holds it.
        FormatCase{kWav16, "out.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        FormatCase{SF_FORMAT_WAV | SF_FORMAT_PCM_24, "out.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        FormatCase{SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "out.aiff", nullptr, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        FormatCase{SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        FormatCase{kWavFloat, "out.wav", nullptr, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},
        FormatCase{kWavFloat, "out.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        FormatCase{kWav16, "out.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        FormatCase{kWav16, "out.ogg", nullptr, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        // --format wins; float WAV always has the extensible header.
        FormatCase{kWav16, "out.WAV", "f32", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},
        FormatCase{kWavFloat, "out.wav", "s16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        FormatCase{kWavFloat, "out.flac", "s16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        FormatCase{kWav16, "out.aif", "s24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
        FormatCase{kWav16, "out.aiff", "f32", SF_FORMAT_AIFF | SF_FORMAT_FLOAT}));

TEST_F(RenderTest, FloatWavHasTheExtensibleHeader) {
  WriteAudio(Path("in.wav"), Tones(8000, 2, 0.1));
  FxOk({"render", "in.wav", "out.wav", "--fx", "gargle"});
  const std::vector<unsigned char> bytes = ReadBytes(Path("out.wav"));
  const std::string fmt = "fmt ";
  const auto at = std::search(bytes.begin(), bytes.end(), fmt.begin(), fmt.end());
  ASSERT_NE(at, bytes.end());
  const std::size_t offset = static_cast<std::size_t>(at - bytes.begin());
  ASSERT_GT(bytes.size(), offset + 40);
  EXPECT_EQ(bytes[offset + 4], 40) << "the fmt chunk's size with the extension";
  EXPECT_EQ(bytes[offset + 8] | (bytes[offset + 9] << 8), 0xFFFE) << "WAVE_FORMAT_EXTENSIBLE";
  EXPECT_EQ(bytes[offset + 32] | (bytes[offset + 33] << 8), 3) << "the sub-format: IEEE float";
}

// Samples beyond full scale: counted when an integer file clips them, the peak named
// when a float file keeps them; one warning at the end, and none without.
struct ClipCase {
  const char* format;
  const char* gain;
  const char* warning;  // the start of its text after the file name, or "" for none
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.format << " gain " << c.gain; }

class ClipTest : public FxTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipTest, SamplesBeyondFullScaleAreCountedOnce) {
  const ClipCase& c = GetParam();
  WriteAudio(Path("in.wav"), Tones(kRate, 2, 0.5));
  const std::string fx = std::string("compressor:gain=") + c.gain;
  const Result r = Fx({"render", "in.wav", "out.wav", "--fx", fx, "--format", c.format});
  EXPECT_EQ(r.status, 0) << r.err;
  if (std::string(c.warning).empty()) {
    EXPECT_EQ(r.err, "");
    return;
  }
  // What is beyond full scale, counted in a float render of the same chain.
  ASSERT_EQ(Fx({"render", "in.wav", "float.wav", "--fx", fx, "--format", "f32"}).status, 0);
  const Audio wide = ReadAudio(Path("float.wav"));
  long beyond = 0;
  float peak = 0.0f;
  for (const float v : wide.samples) {
    beyond += std::fabs(v) > 1.0f;
    peak = std::max(peak, std::fabs(v));
  }
  ASSERT_GT(beyond, 0);
  char db[32];
  std::snprintf(db, sizeof(db), "%.1f", 20.0 * std::log10(peak));
  EXPECT_EQ(r.err, "vorlix-fx: warning: out.wav: " + std::to_string(beyond) + " " + c.warning + " (peak +" + db + " dBFS)" +
                       (std::string(c.format) == "f32" ? ", kept by the float format but clipped when played or converted" : "") +
                       "; lower the level\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipTest,
                         ::testing::Values(ClipCase{"s16", "20", "samples clipped at full scale"},
                                           ClipCase{"s24", "20", "samples clipped at full scale"},
                                           ClipCase{"f32", "20", "samples above full scale"},
                                           ClipCase{"s16", "0", ""}));

// Samples of a float input that are NaN or infinite are counted as they are read, and
// one warning names their number and the time of the first; the render goes on with
// silence in their place, and its output holds only finite samples.
struct NonFiniteCase {
  const char* name;
  std::vector<std::pair<std::size_t, float>> bad;  // (sample index, value) in the stereo input
  const char* warning;                             // after "vorlix-fx: warning: in.wav: "
};

void PrintTo(const NonFiniteCase& c, std::ostream* os) { *os << c.name; }

class NonFiniteTest : public FxTest, public ::testing::WithParamInterface<NonFiniteCase> {};

TEST_P(NonFiniteTest, CountedOnceWithTheTimeOfTheFirst) {
  const NonFiniteCase& c = GetParam();
  Audio in = Tones(kRate, 2, 1.0);
  for (const auto& [index, value] : c.bad) in.samples[index] = value;
  WriteAudio(Path("in.wav"), in);
  for (const char* fx : {"reverb:gain=-10", "echo"}) {
    const Result r = Fx({"render", "in.wav", "out.wav", "--fx", fx, "--format", "f32", "-q"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, std::string("vorlix-fx: warning: in.wav: ") + c.warning + "\n") << fx;
    const Audio out = ReadAudio(Path("out.wav"));
    ASSERT_EQ(out.samples.size(), in.samples.size());
    EXPECT_TRUE(std::all_of(out.samples.begin(), out.samples.end(), [](float v) { return std::isfinite(v); })) << fx;
  }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, NonFiniteTest,
    ::testing::Values(
        // Frame 11025 is half a second in; its right channel is sample 22051.
        NonFiniteCase{
            "OneNaN", {{22051, kNaN}}, "1 sample not finite (NaN or infinite), the first at 0.500 s; taken as silence"},
        NonFiniteCase{"SeveralInDifferentBlocks",
                      {{20000, kNaN}, {2 * 7000, kInf}, {30001, -kInf}, {44000, -kNaN}},
                      "4 samples not finite (NaN or infinite), the first at 0.317 s; taken as silence"}),
    [](const auto& test) { return std::string(test.param.name); });

// A project made for a longer input: its changes past this input's end are skipped,
// each with a warning; the rest of the project renders as it would without them.
TEST_F(RenderTest, ProjectChangesPastTheEndAreSkippedWithAWarning) {
  WriteAudio(Path("in.wav"), Tones(kRate, 2, 0.5));
  FxOk({"save", "long.vrlx", "--fx", "echo:mix=30", "--at", "0.2", "echo:feedback=10", "--at", "2.5", "echo:mix=60"});
  FxOk({"save", "short.vrlx", "--fx", "echo:mix=30", "--at", "0.2", "echo:feedback=10"});
  const Result r = Fx({"render", "in.wav", "long.wav", "--project", "long.vrlx"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "vorlix-fx: warning: the project's change at 2.5 s lies outside the input (0.5 s long) and is skipped\n");
  FxOk({"render", "in.wav", "short.wav", "--project", "short.vrlx"});
  EXPECT_EQ(ReadBytes(Path("long.wav")), ReadBytes(Path("short.wav")));
}

// A file that ends before its header says is rendered as far as it goes, with a
// warning; a WAV whose header says no length (one written into a pipe) is no warning.
TEST_F(RenderTest, InputCutShortIsRenderedAsFarAsItGoesWithAWarning) {
  // 8000 frames a second, one 16-bit channel.
  const auto cut_wav = [](const fs::path& path) {
    WriteAudio(path, Tones(8000, 1, 0.5), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    CutWav(path, 2 * 2400);
  };
  const auto long_flac = [](const fs::path& path) {
    WriteAudio(path, Tones(8000, 1, 0.3), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    harness::SetFlacFrameCount(path.string(), 8000);
  };
  // The data sizes SoX writes into a pipe, where it cannot go back to fill them in.
  const auto unknown_length = [](const fs::path& path) {
    WriteAudio(path, Tones(8000, 1, 0.3), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::vector<unsigned char> bytes = ReadBytes(path);
    const std::string tag = "data";
    const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    ASSERT_NE(at, bytes.end());
    const std::vector<unsigned char> riff = {0x48, 0xF0, 0xFF, 0x7F}, data = {0x00, 0xF0, 0xFF, 0x7F};
    std::copy(riff.begin(), riff.end(), bytes.begin() + 4);
    std::copy(data.begin(), data.end(), at + 4);
    WriteBytes(path, bytes);
  };
  const struct {
    const char* name;
    void (*make)(const fs::path&);
    std::vector<std::string> options;
    std::size_t frames;
    std::string warning;
  } cases[] = {
      {"cut.wav",
       +cut_wav,
       {},
       2400,
       "vorlix-fx: warning: input cut.wav ends after 0.3 s, before the 0.5 s its header says; it may be cut short\n"},
      {"cut.wav",
       +cut_wav,
       {"--tail", "0.1"},
       3200,
       "vorlix-fx: warning: input cut.wav ends after 0.3 s, before the 0.5 s its header says; it may be cut short\n"},
      {"long.flac",
       +long_flac,
       {},
       2400,
       "vorlix-fx: warning: input long.flac ends after 0.3 s, before the 1 s its header says; it may be cut short\n"},
      {"piped.wav", +unknown_length, {}, 2400, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(Path(c.name));
    std::vector<std::string> args = {"render", c.name, "out.wav", "--fx", "echo", "-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = Fx(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.warning);
    EXPECT_EQ(ReadAudio(Path("out.wav")).Frames(), c.frames);
  }
}

// "-" as IN and OUT: the program in a pipe gives what it gives between files, a
// failure gives the next program nothing, and no temporary file is left behind.
TEST_F(RenderTest, DashReadsStandardInputAndWritesStandardOutput) {
  ASSERT_EQ(::setenv("TMPDIR", Path("tmp").c_str(), 1), 0);
  fs::create_directory(Path("tmp"));
  WriteAudio(Path("in.wav"), Tones(kRate, 2, 0.4), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const std::vector<std::string> chain = {"--fx", "echo:mix=40,left=100", "--at", "0.2", "echo:mix=10"};
  const auto render = [&](const std::string& in, const std::string& out, const fs::path& input = {}) {
    std::vector<std::string> args = {"render", in, out};
    args.insert(args.end(), chain.begin(), chain.end());
    return RunFx(args, dir_, input);
  };
  ASSERT_EQ(render("in.wav", "files.wav").status, 0);
  const std::vector<unsigned char> expected = ReadBytes(Path("files.wav"));

  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"-", "-"}, {"in.wav", "-"}, {"-", "piped.wav"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " " + c.out);
    const Result r = render(c.in, c.out, Path("in.wav"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<unsigned char> got =
        std::string(c.out) == "-" ? std::vector<unsigned char>(r.out.begin(), r.out.end()) : ReadBytes(Path(c.out));
    EXPECT_TRUE(got == expected) << got.size() << " bytes, expected " << expected.size();
  }

  WriteBytes(Path("text.txt"), {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
  const Result garbage = render("-", "-", Path("text.txt"));
  EXPECT_EQ(garbage.status, 1);
  EXPECT_EQ(garbage.err, "vorlix-fx: input standard input: not an audio file that can be read\n");
  EXPECT_EQ(garbage.out, "");
  const Result late = RunFx({"render", "-", "-", "--fx", "echo", "--at", "9", "echo:mix=1"}, dir_, Path("in.wav"));
  EXPECT_EQ(late.status, 2);
  EXPECT_EQ(late.out, "");
  WriteBytes(Path("nothing"), {});
  const Result empty = render("-", "-", Path("nothing"));
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "vorlix-fx: input standard input is empty\n");
  EXPECT_TRUE(fs::is_empty(Path("tmp"))) << "a temporary file is left";
}

}  // namespace
}  // namespace fxtest
