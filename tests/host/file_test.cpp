// Project files: block structure, refusal of damaged files, replacing files safely.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vorlix/file.h"

namespace {

// Builds a two-block file. ABCD declares 3 bytes and receives them in writes of 2 and 1, and EFGH
// declares 0. Each call returns 1 on success.
std::vector<unsigned char> TwoBlocks() {
  KrnFileSaver saver;
  const unsigned char data[] = {1, 2, 3};
  EXPECT_EQ(1, saver.SaveTag("ABCD"));
  EXPECT_EQ(1, saver.SaveBlockSize(3));
  EXPECT_EQ(1, saver.SaveDataToFile(data, 2));
  EXPECT_EQ(1, saver.SaveDataToFile(data + 2, 1));
  EXPECT_EQ(1, saver.SaveTag("EFGH"));
  EXPECT_EQ(1, saver.SaveBlockSize(0));
  return saver.FileBytes();
}

TEST(ProjectFile, BlocksAreWrittenInCallOrderLittleEndian) {
  // The magic VRLX and version 1, a 32-bit little-endian number, take 8 bytes. Each block then
  // holds a 4-byte tag, a 4-byte little-endian size and its data: 8 + 11 + 8 = 27 bytes in all.
  const std::vector<unsigned char> expected = {'V', 'R', 'L', 'X', 1, 0, 0, 0,  //
                                               'A', 'B', 'C', 'D', 3, 0, 0, 0, 1, 2, 3,
                                               'E', 'F', 'G', 'H', 0, 0, 0, 0};
  EXPECT_EQ(expected, TwoBlocks());
}

TEST(ProjectFile, LoaderReadsTheBlockAtHandOnly) {
  KrnFileLoader loader;
  ASSERT_TRUE(loader.Open(TwoBlocks(), nullptr));
  char second[] = "EFGH";
  char first[] = "ABCD";
  // Only the tag at hand can match: asking for EFGH while ABCD is current fails and does not move
  // the loader, so two blocks are still left.
  EXPECT_FALSE(loader.GetInfoIfTag(second));
  EXPECT_EQ(2u, loader.BlocksLeft());
  ASSERT_TRUE(loader.GetInfoIfTag(first));
  EXPECT_EQ(3u, loader.TagDataSize());
  unsigned char data[3];
  loader.CopyTagDataToPointer(data);
  EXPECT_EQ(3, data[2]);
  // Once ABCD is matched and its data copied, EFGH is at hand and one block is left.
  EXPECT_TRUE(loader.GetInfoIfTag(second));
  EXPECT_EQ(1u, loader.BlocksLeft());
  loader.SkipTag();
  EXPECT_TRUE(loader.AtEnd());
  EXPECT_EQ(0u, loader.BlocksLeft());
  EXPECT_FALSE(loader.GetInfoIfTag(second));
}

TEST(ProjectFile, SaverRefusesBlocksOutOfOrderAndStaysFailed) {
  const unsigned char data[4] = {};
  {
    KrnFileSaver saver;
    // A size with no tag before it fails and leaves the saver failed, so even the valid tag that
    // follows is refused and no bytes are produced.
    EXPECT_EQ(0, saver.SaveBlockSize(4));  // no tag yet
    EXPECT_TRUE(saver.Failed());
    EXPECT_EQ(0, saver.SaveTag("ABCD"));
    EXPECT_TRUE(saver.FileBytes().empty());
  }
  {
    KrnFileSaver saver;
    saver.SaveTag("ABCD");
    saver.SaveBlockSize(2);
    EXPECT_EQ(0, saver.SaveDataToFile(data, 4));  // more than the block holds
  }
  {
    KrnFileSaver saver;
    saver.SaveTag("ABCD");
    saver.SaveBlockSize(4);
    EXPECT_TRUE(saver.FileBytes().empty()) << "a block without its data is no file";
    EXPECT_EQ(0, saver.SaveTag("ABC"));  // tags are four characters
  }
  {
    // The tag and size already take 8 of the 10 bytes, so 4 data bytes would make 12 and are
    // refused.
    KrnFileSaver saver(10);  // the limit counts body bytes
    EXPECT_EQ(1, saver.SaveTag("ABCD"));
    EXPECT_EQ(1, saver.SaveBlockSize(4));
    EXPECT_EQ(0, saver.SaveDataToFile(data, 4));
    EXPECT_TRUE(saver.Failed());
  }
}

TEST(ProjectFile, DamagedFilesAreRefusedWithAReason) {
  const std::vector<unsigned char> good = TwoBlocks();
  auto with = [&](std::size_t size) { return std::vector<unsigned char>(good.begin(), good.begin() + size); };
  std::vector<unsigned char> bad_magic = good;
  bad_magic[0] = 'W';
  std::vector<unsigned char> bad_version = good;
  bad_version[4] = 2;
  std::vector<unsigned char> huge_block = good;
  // Bytes 12 and 15 are the low and high bytes of ABCD's size, which becomes 0xFF0000FF, far past
  // the 27-byte file.
  huge_block[12] = 0xFF;
  huge_block[15] = 0xFF;
  // Six bytes cut the header short, 12 end after ABCD's tag with no size, and 18 hold only 2 of
  // its 3 data bytes.
  const std::pair<std::vector<unsigned char>, const char*> cases[] = {
      {{}, "magic"},
      {with(6), "magic"},
      {bad_magic, "magic"},
      {bad_version, "version"},
      {with(12), "truncated"},
      {with(18), "past the end"},
      {huge_block, "past the end"},
  };
  for (const auto& [bytes, reason] : cases) {
    KrnFileLoader loader;
    std::string error;
    EXPECT_FALSE(loader.Open(bytes, &error)) << reason;
    EXPECT_NE(std::string::npos, error.find(reason)) << error;
    EXPECT_TRUE(loader.AtEnd());
  }
}

class ProjectFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the process id and the test name, so concurrent runs and separate
    // tests do not share files; TearDown removes it whole.
    folder_ = std::filesystem::temp_directory_path() /
              ("vorlix-file-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(ProjectFileOnDisk, WritesThroughATemporaryAndReadsBack) {
  KrnFileSaver saver;
  saver.SaveTag("ABCD");
  saver.SaveBlockSize(0);
  const std::string path = (folder_ / "p.vrlx").string();
  std::string error;
  ASSERT_TRUE(saver.WriteFile(path, &error)) << error;
  KrnFileLoader loader;
  ASSERT_TRUE(loader.OpenFile(path, &error)) << error;
  EXPECT_EQ("ABCD", loader.TagAtHand());
  // Only the file itself is left behind.
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()));
}

// The file is on the disk before its rename and the rename after it, so that a power
// loss leaves the old file or the whole new one. The file-system shim linked into this
// program traces the calls libVorlix makes.
TEST_F(ProjectFileOnDisk, SaveFlushesTheFileBeforeItsRenameAndTheFolderAfter) {
  const std::string path = (folder_ / "p.vrlx").string();
  { std::ofstream(path) << "old contents"; }
  KrnFileSaver saver;
  saver.SaveTag("ABCD");
  saver.SaveBlockSize(0);
  const std::filesystem::path log = folder_ / "trace.log";
  // The shim traces only while FS_SHIM_LOG is set, so it is set just around WriteFile and the log
  // holds only that call's steps.
  ASSERT_EQ(0, ::setenv("FS_SHIM_LOG", log.c_str(), 1));
  std::string error;
  const bool saved = saver.WriteFile(path, &error);
  ::unsetenv("FS_SHIM_LOG");
  ASSERT_TRUE(saved) << error;

  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(3u, lines.size());
  // Expected paths use the canonical folder, as the traced fsync lines name it.
  const std::string folder = std::filesystem::canonical(folder_).string();
  // The temporary's path is read from the rename line: the text after the 7 characters of "rename
  // " up to the next space.
  const std::string temporary = lines[1].substr(7, lines[1].find(' ', 7) - 7);
  EXPECT_EQ("fsync " + folder + "/" + std::filesystem::path(temporary).filename().string(), lines[0]);
  EXPECT_EQ("rename " + temporary + " " + path, lines[1]);
  EXPECT_EQ("fsync " + folder, lines[2]);
}

TEST_F(ProjectFileOnDisk, FailedSaveLeavesTheOldFileWholeAndNoTemporary) {
  const std::string path = (folder_ / "p.vrlx").string();
  { std::ofstream(path) << "old contents"; }
  KrnFileSaver saver;
  saver.SaveTag("ABCD");
  const std::vector<unsigned char> big(64 * 1024, 0x5A);
  saver.SaveBlockSize(static_cast<unsigned long>(big.size()));
  saver.SaveDataToFile(big.data(), static_cast<unsigned long>(big.size()));

  // A file size limit makes the write fail half way, as a full disk would.
  rlimit before{};
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &before));
  rlimit limited = before;
  limited.rlim_cur = 4096;
  // Ignoring SIGXFSZ makes the over-limit write return an error instead of ending the process; the
  // 4096-byte limit is far below the 64 KiB block.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
  std::string error;
  const bool saved = saver.WriteFile(path, &error);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(saved);
  EXPECT_NE(std::string::npos, error.find("p.vrlx")) << error;
  std::ifstream in(path);
  std::string contents;
  std::getline(in, contents);
  EXPECT_EQ("old contents", contents);
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()));
}

TEST_F(ProjectFileOnDisk, ReadsOnlyARegularFileWithinTheSizeLimit) {
  const std::vector<unsigned char> bytes = TwoBlocks();
  const std::string file = (folder_ / "p.vrlx").string();
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Each failure's message must start with the path and contain the reason. The file is 27 bytes,
  // so a limit of 26 refuses it.
  const struct {
    std::string path;
    std::size_t limit;
    const char* error;  // null: read
  } cases[] = {
      {file, bytes.size(), nullptr},
      {file, bytes.size() - 1, "is 27 bytes"},
      {folder_.string(), KrnFileLoader::kDefaultSizeLimit, "is a directory"},
      {"/dev/zero", KrnFileLoader::kDefaultSizeLimit, "is not a regular file"},
  };
  for (const auto& c : cases) {
    KrnFileLoader loader;
    std::string error;
    const bool read = loader.OpenFile(c.path, &error, c.limit);
    if (!c.error) {
      EXPECT_TRUE(read) << error;
      EXPECT_EQ("ABCD", loader.TagAtHand());
      continue;
    }
    EXPECT_FALSE(read) << c.path;
    EXPECT_EQ(0u, error.find(c.path)) << error;
    EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    EXPECT_TRUE(loader.AtEnd());
  }
}

TEST_F(ProjectFileOnDisk, MissingFileIsAnErrorNamingIt) {
  KrnFileLoader loader;
  std::string error;
  EXPECT_FALSE(loader.OpenFile((folder_ / "none.vrlx").string(), &error));
  EXPECT_NE(std::string::npos, error.find("none.vrlx")) << error;
}

}  // namespace
