// Bad input: one line on standard error naming the problem, the exit status, and
// no file written or changed.
#include <sndfile.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flac_length.h"
#include "fx_runner.h"

namespace fxtest {
namespace {

namespace fs = std::filesystem;

// This is the reverb's type GUID in the text form a saved project holds; ReplaceGuid finds it by
// these bytes.
constexpr char kReverbGuid[] = "5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3";

// A good project: one reverb and one change, whose bytes the cases then spoil.
std::vector<unsigned char> GoodProject(const fs::path& dir) {
  // The good project is read into memory and its file removed, so only the damaged copy the caller
  // writes is left in the folder.
  const Result r = RunFx({"save", "good.vrlx", "--fx", "reverb:time=500", "--at", "0.1", "reverb:mix=-10"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<unsigned char> bytes = ReadBytes(dir / "good.vrlx");
  fs::remove(dir / "good.vrlx");
  return bytes;
}

// Writes `with` over the first occurrence of the GUID without changing the file's length; any GUID
// bytes past the end of `with` keep their old values.
void ReplaceGuid(std::vector<unsigned char>& bytes, const std::string& with) {
  const std::string guid = kReverbGuid;
  auto at = std::search(bytes.begin(), bytes.end(), guid.begin(), guid.end());
  // ASSERT_NE in a void helper returns from the helper only, so the caller then writes whatever
  // bytes it holds.
  ASSERT_NE(at, bytes.end());
  std::copy(with.begin(), with.end(), at);
}

// Overwrites bytes `offset` bytes from the start of the `nth` block tagged `tag`
// (counting from 1): 0 is its tag, 8 its data.
void PatchBlock(std::vector<unsigned char>& bytes, const std::string& tag, std::ptrdiff_t offset,
                const std::vector<unsigned char>& with, int nth = 1) {
  // For nth = 2, the iterator is moved one byte past the first match before searching again, so
  // the search finds the next tag and not the same one.
  auto at = bytes.begin();
  for (int i = 0; i < nth; ++i) {
    if (i > 0) ++at;
    at = std::search(at, bytes.end(), tag.begin(), tag.end());
    ASSERT_NE(at, bytes.end()) << tag;
  }
  // The offset counts from the tag itself: 0 overwrites the tag and 8 is the first data byte, as
  // in the cases below.
  std::copy(with.begin(), with.end(), at + offset);
}

void ChildNotANumber(const fs::path& dir) {
  std::vector<unsigned char> bytes = GoodProject(dir);
  // Offset 12 is four bytes into the KVAL data, past the child index, where the child's float
  // value lies.
  PatchBlock(bytes, "KVAL", 12, {0x00, 0x00, 0xC0, 0x7F});  // after the child index: a float NaN
  WriteBytes(dir / "bad.vrlx", bytes);
}
void ChangeToInfinity(const fs::path& dir) {
  std::vector<unsigned char> bytes = GoodProject(dir);
  // Offset 24 is 16 bytes into the first VFXT block's data, where the change's float value lies.
  PatchBlock(bytes, "VFXT", 24, {0x00, 0x00, 0x80, 0x7F});  // the value: a float +inf
  WriteBytes(dir / "bad.vrlx", bytes);
}
void ControlBytesInTheChangeTag(const fs::path& dir) {
  std::vector<unsigned char> bytes = GoodProject(dir);
  // The escape sequence replaces the change's tag. The expected message shows it escaped as
  // '\x1b[2J', and the test also rejects any raw control byte on standard error.
  PatchBlock(bytes, "VFXT", 0, {0x1B, '[', '2', 'J'});  // "clear the screen"
  WriteBytes(dir / "bad.vrlx", bytes);
}
void DamagedSecondEffectTag(const fs::path& dir) {
  // Two effects are saved so that the second VFXE block exists; patching its fourth byte turns its
  // tag into 'VFX\x01'.
  const Result r = RunFx({"save", "two.vrlx", "--fx", "reverb", "--fx", "echo"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<unsigned char> bytes = ReadBytes(dir / "two.vrlx");
  fs::remove(dir / "two.vrlx");
  PatchBlock(bytes, "VFXE", 3, {0x01}, 2);
  WriteBytes(dir / "bad.vrlx", bytes);
}
void ProjectFolder(const fs::path& dir) { fs::create_directory(dir / "dir.vrlx"); }
void HugeSparseProject(const fs::path& dir) {
  // A file of 8 bytes starting with the project signature is extended to 1 << 30 = 1073741824
  // bytes, the size the ProjectTooLarge message prints.
  WriteBytes(dir / "big.vrlx", {'V', 'R', 'L', 'X', 1, 0, 0, 0});
  fs::resize_file(dir / "big.vrlx", std::uintmax_t{1} << 30);
}

void Garbage(const fs::path& dir) { WriteBytes(dir / "bad.vrlx", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'j'}); }
void CutInsideABlock(const fs::path& dir) {
  std::vector<unsigned char> bytes = GoodProject(dir);
  // Removing 3 bytes leaves the last block shorter than its size field says, which is reported as
  // running past the end of the file.
  bytes.resize(bytes.size() - 3);
  WriteBytes(dir / "bad.vrlx", bytes);
}
void CutTheLastBlock(const fs::path& dir) {
  std::vector<unsigned char> bytes = GoodProject(dir);
  // The whole last change block is removed, so the header still announces 1 change but 0 are
  // found.
  bytes.resize(bytes.size() - 28);  // the change: tag, size, 20 bytes
  WriteBytes(dir / "bad.vrlx", bytes);
}
void PathInsteadOfGuid(const fs::path& dir) {
  std::vector<unsigned char> bytes = GoodProject(dir);
  ReplaceGuid(bytes, "../../../../../../../../../tmp/evil");
  WriteBytes(dir / "bad.vrlx", bytes);
}
void GuidOfNoModule(const fs::path& dir) {
  std::vector<unsigned char> bytes = GoodProject(dir);
  ReplaceGuid(bytes, "00000000-0000-0000-0000-000000000000");
  WriteBytes(dir / "bad.vrlx", bytes);
}
void OutputFolder(const fs::path& dir) { fs::create_directory(dir / "outdir.wav"); }
void OutputFolderAndProject(const fs::path& dir) {
  OutputFolder(dir);
  WriteBytes(dir / "p.vrlx", {'e', 'a', 'r', 'l', 'i', 'e', 'r'});
}
// 0.3 s of audio in a FLAC file whose header claims a second.
void FlacClaimingASecond(const fs::path& dir) {
  // 0.3 s at 8000 Hz is 2400 frames, while the header is set to 8000 frames, one second. A change
  // at 0.5 s only fails once decoding finds the true end.
  WriteAudio(dir / "long.flac", Tones(8000, 1, 0.3), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  harness::SetFlacFrameCount((dir / "long.flac").string(), 8000);
}
void EmptyFile(const fs::path& dir) { WriteBytes(dir / "empty.wav", {}); }
// With no samples, the WAV header announces 0 frames.
void HeaderOnly(const fs::path& dir) { WriteAudio(dir / "header.wav", Audio{{}, 8000, 1}, SF_FORMAT_WAV | SF_FORMAT_PCM_16); }
// A header announcing 0.3 s, and not one frame after it.
void CutBeforeTheFirstFrame(const fs::path& dir) {
  WriteAudio(dir / "cut.wav", Tones(8000, 1, 0.3), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  CutWav(dir / "cut.wav", 1);
}
// The hard link makes link.wav the same file as in.wav under another name, so the check must
// compare files and not names.
void LinkToInput(const fs::path& dir) { fs::create_hard_link(dir / "in.wav", dir / "link.wav"); }
void NotAudio(const fs::path& dir) { WriteBytes(dir / "text.wav", {'R', 'I', 'F', 'F', 'x', 'y'}); }

// In the table, status 2 goes with problems in the arguments, including a change time outside the
// decoded input, and 1 goes mostly with files that cannot be opened, read or created. `message`
// only needs to appear somewhere in standard error. `prepare`, when set, adds files to the folder
// before the snapshot.
struct BadCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* message;
  void (*prepare)(const fs::path&) = nullptr;
};

// Lets googletest print a case by its name in failure output instead of as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Every case starts with these two files, written before `prepare` runs.
const std::string kIn = "in.wav";
const std::string kOut = "out.wav";

// Messages are matched as substrings, so a case may give only the start of a longer line, as the
// ones ending in "(0.3 s long" do.
const BadCase kCases[] = {
    {"UnknownEffect", {"render", kIn, kOut, "--fx", "wobble"}, 2, "unknown effect 'wobble'"},
    {"UnknownKey", {"render", kIn, kOut, "--fx", "reverb:size=3"}, 2, "unknown key 'size' of ReverbStream; its children: 0 gain \"Gain (-96/0)Db\""},
    {"AmbiguousKey", {"render", kIn, kOut, "--fx", "chorus:del=5"}, 2, "ambiguous key 'del' of ChorusStream"},
    {"SettingTwice", {"render", kIn, kOut, "--fx", "echo:mix=10,feedback=5,mix=20"}, 2, "--fx echo:mix=10,feedback=5,mix=20: mix of echo is given twice"},
    {"SettingTwiceByKeyAndText", {"render", kIn, kOut, "--fx", "compressor:threshold=-30,thres=-20"}, 2, "threshold of compressor is given twice"},
    {"SettingTwiceInAChange", {"render", kIn, kOut, "--fx", "echo", "--at", "0.1", "echo:2=10,left=20"}, 2, "--at 0.1 echo:2=10,left=20: left of echo is given twice"},
    {"ThirdPositional", {"render", kIn, kOut, "c", "--fx", "echo"}, 2, "render: unexpected argument 'c' after IN in.wav and OUT out.wav"},
    {"OutputIsTheInput", {"render", kIn, "./" + kIn, "--fx", "echo"}, 2, "OUT ./in.wav is the input file in.wav"},
    {"OutputIsALinkToTheInput", {"render", kIn, "link.wav", "--fx", "echo"}, 2, "OUT link.wav is the input file in.wav", LinkToInput},
    {"SaveIsTheInput", {"render", kIn, kOut, "--fx", "echo", "--save", kIn}, 2, "--save in.wav is the input file in.wav"},
    {"IndexOfNoChild", {"render", kIn, kOut, "--fx", "reverb:4=1"}, 2, "unknown key '4' of ReverbStream"},
    {"ValueNotANumber", {"render", kIn, kOut, "--fx", "reverb:time=long"}, 2, "'long' is not a number"},
    {"ValueNotFinite", {"render", kIn, kOut, "--fx", "reverb:time=inf"}, 2, "'inf' is not a number"},
    {"UnknownEnvironment", {"render", kIn, kOut, "--fx", "eax:nowhere"}, 2, "'nowhere' is not a number"},
    {"EnvironmentOutOfRange", {"render", kIn, kOut, "--fx", "eax:26"}, 2, "EAX environment 26 is outside -1..25"},
    {"EffectTwice", {"render", kIn, kOut, "--fx", "reverb", "--fx", "ReverbStream"}, 2, "ReverbStream is in the chain twice"},
    {"NoEffects", {"render", kIn, kOut}, 2, "no effects"},
    {"NoOutput", {"render", kIn, "--fx", "reverb"}, 2, "render needs IN and OUT"},
    {"UnknownOption", {"render", kIn, kOut, "--fx", "reverb", "--loud"}, 2, "unknown option --loud"},
    {"NegativeTail", {"render", kIn, kOut, "--fx", "reverb", "--tail", "-1"}, 2, "--tail -1: the length is not a number of seconds from 0 to 3600"},
    {"TailNotANumber", {"render", kIn, kOut, "--fx", "reverb", "--tail=nan"}, 2, "--tail nan: the length is not a number"},
    {"TailTooLong", {"render", kIn, kOut, "--fx", "reverb", "--tail", "1e9"}, 2, "--tail 1e9: the length is not a number"},
    {"UnknownCommand", {"play", kIn}, 2, "unknown command 'play'"},
    {"MissingInput", {"render", "missing.wav", kOut, "--fx", "reverb"}, 1, "cannot open input missing.wav: No such file"},
    {"InputNotAudio", {"render", "text.wav", kOut, "--fx", "reverb"}, 1, "input text.wav: not an audio file", NotAudio},
    {"InputIsAFolder", {"render", ".", kOut, "--fx", "reverb"}, 1, "input . is a directory"},
    {"InputEmpty", {"render", "empty.wav", kOut, "--fx", "reverb"}, 1, "input empty.wav is empty", EmptyFile},
    {"InputHeaderOnly", {"render", "header.wav", kOut, "--fx", "reverb", "--tail", "1"}, 1, "input header.wav holds no audio: its header announces no frames", HeaderOnly},
    {"InputCutBeforeItsFirstFrame", {"render", "cut.wav", kOut, "--fx", "reverb", "--tail", "1", "--save", "p.vrlx"}, 1, "input cut.wav holds no audio: it ends before its first frame, where its header says 0.3 s", CutBeforeTheFirstFrame},
    {"UnsupportedFormat", {"render", kIn, "out.mp3", "--fx", "reverb"}, 2, "unsupported output format '.mp3'"},
    {"FloatFlac", {"render", kIn, "out.flac", "--fx", "reverb", "--format", "f32"}, 2, "FLAC cannot hold 32-bit float"},
    {"UnknownSampleFormat", {"render", kIn, kOut, "--fx", "reverb", "--format", "u8"}, 2, "unknown sample format 'u8'"},
    {"OutputFolderMissing", {"render", kIn, "no/out.wav", "--fx", "reverb"}, 1, "cannot create no/out.wav: No such file or directory"},
    // The demo's folder is made only where render would write: in a folder that exists.
    {"DemoFolderMissing", {"demo", "--out", "no/show", "--quiet"}, 1, "cannot create the folder no/show: No such file or directory"},
    {"SaveFolderMissing", {"render", kIn, kOut, "--fx", "echo", "--save", "nodir/p.vrlx"}, 1, "cannot create project nodir/p.vrlx"},
    // The audio cannot be put in place, so the project, put in place first, is taken back.
    {"OutputIsAFolderWithSave", {"render", kIn, "outdir.wav", "--fx", "echo", "--save", "p.vrlx"}, 1, "cannot write outdir.wav: Is a directory", OutputFolder},
    {"OutputIsAFolderWithSaveOverAProject", {"render", kIn, "outdir.wav", "--fx", "echo", "--save", "p.vrlx"}, 1, "cannot write outdir.wav: Is a directory", OutputFolderAndProject},
    {"SaveOverTheOutput", {"render", kIn, kOut, "--fx", "echo", "--save", "./" + kOut}, 2, "name the same file"},
    {"ChangeNotANumber", {"render", kIn, kOut, "--fx", "reverb", "--at", "soon", "reverb:mix=-3"}, 2, "--at soon: the time is not a number"},
    {"ChangeAfterTheEnd", {"render", kIn, kOut, "--fx", "reverb", "--at", "5", "reverb:mix=-3"}, 2, "a change at 5 s lies outside the input"},
    // The input is 2400 frames: 0.29995 s rounds to frame 2400, which is never reached.
    {"ChangeRoundedToTheEnd", {"render", kIn, kOut, "--fx", "reverb", "--at", "0.29995", "reverb:mix=-3"}, 2, "a change at 0.29995 s lies outside the input (0.3 s long"},
    {"ChangeAtTheEnd", {"render", kIn, kOut, "--fx", "reverb", "--at=0.3", "reverb:mix=-3"}, 2, "a change at 0.3 s lies outside the input"},
    {"ChangeBeyondAFloat", {"render", kIn, kOut, "--fx", "reverb", "--at", "1e300", "reverb:mix=-3"}, 2, "a change at 1e+300 s lies outside the input"},
    // Only decoding finds that the file ends before its header says.
    {"ChangeAfterTheFilesTrueEnd", {"render", "long.flac", kOut, "--fx", "reverb", "--at", "0.5", "reverb:mix=-3"}, 2, "a change at 0.5 s lies outside the input (0.3 s long", FlacClaimingASecond},
    {"ChangeOfEffectNotInChain", {"render", kIn, kOut, "--fx", "reverb", "--at", "0.1", "gargle:rate=3"}, 2, "'gargle' is not in the chain"},
    {"ProjectAndEffects", {"render", kIn, kOut, "--fx", "reverb", "--project", "bad.vrlx"}, 2, "either --fx effects or a --project", Garbage},
    {"ProjectMissing", {"render", kIn, kOut, "--project", "none.vrlx"}, 1, "cannot read project: cannot open none.vrlx"},
    {"ProjectGarbage", {"render", kIn, kOut, "--project", "bad.vrlx"}, 1, "not a project file", Garbage},
    {"ProjectCutInsideABlock", {"render", kIn, kOut, "--project", "bad.vrlx"}, 1, "runs past the end of the file", CutInsideABlock},
    {"ProjectCutAtABlock", {"render", kIn, kOut, "--project", "bad.vrlx"}, 1, "truncated: 1 changes announced, 0 found", CutTheLastBlock},
    {"ProjectPathForGuid", {"render", kIn, kOut, "--project", "bad.vrlx"}, 1, "effect 1 has a malformed type GUID", PathInsteadOfGuid},
    {"ProjectGuidOfNoModule", {"render", kIn, kOut, "--project", "bad.vrlx"}, 1, "effect 1: cannot load", GuidOfNoModule},
    {"ProjectChildNotANumber", {"render", kIn, kOut, "--project", "bad.vrlx"}, 1, "effect 1: ReverbStream child 0 \"Gain (-96/0)Db\" has the corrupt value nan", ChildNotANumber},
    {"ProjectChangeToInfinity", {"render", kIn, kOut, "--project", "bad.vrlx"}, 1, "change 1 has the corrupt value inf", ChangeToInfinity},
    {"ProjectControlBytesInATag", {"render", kIn, kOut, "--project", "bad.vrlx"}, 1, "change 1: unexpected block '\\x1b[2J'", ControlBytesInTheChangeTag},
    {"ProjectDamagedEffectTag", {"render", kIn, kOut, "--project", "bad.vrlx"}, 1, "effect 2: expected its type, found 'VFX\\x01'", DamagedSecondEffectTag},
    {"ProjectIsAFolder", {"render", kIn, kOut, "--project", "dir.vrlx"}, 1, "cannot read project: dir.vrlx is a directory", ProjectFolder},
    {"ProjectIsADevice", {"render", kIn, kOut, "--project", "/dev/zero"}, 1, "cannot read project: /dev/zero is not a regular file"},
    {"ProjectTooLarge", {"render", kIn, kOut, "--project", "big.vrlx"}, 1, "cannot read project: big.vrlx is 1073741824 bytes", HugeSparseProject},
};

// FxTest provides dir_, Path and Fx, and each BadCase from kCases becomes one test.
class BadInputTest : public FxTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInputTest, NamesTheProblemAndWritesNothing) {
  const BadCase& c = GetParam();
  // The input is 0.3 s of mono at 8000 Hz, which is 2400 frames; the change-time cases in the
  // table rely on this length.
  WriteAudio(Path(kIn), Tones(8000, 1, 0.3));
  // The old three-byte output lets the snapshots show any overwrite or removal of out.wav.
  WriteBytes(Path(kOut), {'o', 'l', 'd'});  // an earlier output stays as it was
  if (c.prepare) c.prepare(dir_);
  // The snapshot is taken after `prepare`, so the files a case prepares count as already there and
  // must be left unchanged too.
  const auto before = Snapshot(dir_);

  const Result r = Fx(c.args);
  EXPECT_EQ(r.status, c.status) << r.err;
  // Position 0 means the line must start with the program's prefix, not just contain it.
  EXPECT_EQ(r.err.find("vorlix-fx: "), 0u) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  // Exactly one newline means a single line, and with the prefix check that line is all of
  // standard error.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // Bytes below 0x20 other than the newline, and 0x7F, count as control bytes. Taking the byte as
  // unsigned char keeps bytes above 0x7F from turning negative and matching.
  EXPECT_EQ(std::count_if(r.err.begin(), r.err.end(), [](unsigned char b) { return (b < 0x20 && b != '\n') || b == 0x7F; }), 0)
      << "a control byte reaches the terminal";
  EXPECT_EQ(r.out, "");

  const auto after = Snapshot(dir_);
  // Names are compared on their own first, so an added or removed file shows up by name before the
  // full comparison.
  std::vector<std::string> names;
  for (const auto& [name, bytes] : after) names.push_back(name);
  std::vector<std::string> names_before;
  for (const auto& [name, bytes] : before) names_before.push_back(name);
  EXPECT_EQ(names, names_before);
  // This compares names and contents together, catching a file changed in place.
  EXPECT_TRUE(after == before) << "a file changed";
}

// Cases are named by BadCase::name, so each runs as
// Cases/BadInputTest.NamesTheProblemAndWritesNothing/<name>; googletest needs these names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadCase>& param) { return param.param.name; });

}  // namespace
}  // namespace fxtest
