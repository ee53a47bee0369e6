#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/Files.h"
#include "base/Paths.h"
#include "tests/common/TempDir.h"

namespace vindra {
namespace {
namespace fs = std::filesystem;
using test::Slurp;
using test::TempDir;

std::vector<std::string> FileNamesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Files, ReplaceFileContentsLeavesNoTemporaryBehind) {
  TempDir dir;
  std::string path = dir.Write("desc.ini", "old");
  ReplaceFileContents(path, "new contents");
  ReplaceFileContents(dir.File("new.ini"), "made");
  EXPECT_EQ(Slurp(path), "new contents");
  EXPECT_EQ(ReadWholeFile(path), "new contents");
  EXPECT_EQ(Slurp(dir.File("new.ini")), "made");
  EXPECT_EQ(FileNamesIn(dir), (std::vector<std::string>{"desc.ini", "new.ini"}));
}

TEST(Files, AReadOnlyFileIsNotReplaced) {
  TempDir dir;
  const std::string path = dir.Write("desc.ini", "kept");
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_THROW(ReplaceFileContents(path, "lost"), FileError);
  EXPECT_EQ(Slurp(path), "kept");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(FileNamesIn(dir), std::vector<std::string>{"desc.ini"});
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

// A write stopped half-way (the process killed) leaves its temporary file beside the file;
// the next write removes it, but not the one a write in progress holds.
TEST(Files, TheNextWriteRemovesTheLeftoverOfAStoppedOne) {
  TempDir dir;
  const std::string path = dir.Write("desc.ini", "old");
  dir.Write("desc.ini.~vdr4242-0.tmp", "half of a");
  dir.Write("other.ini.~vdr4242-0.tmp", "not ours");
  const std::string held = dir.Write("desc.ini.~vdr4343-7.tmp", "being written");
#ifdef _WIN32
  std::ifstream holder(held, std::ios::binary);  // opened without delete sharing
#else
  const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
#endif
  ReplaceFileContents(path, "new");
  EXPECT_EQ(Slurp(path), "new");
  EXPECT_EQ(FileNamesIn(dir),
            (std::vector<std::string>{"desc.ini", "desc.ini.~vdr4343-7.tmp", "other.ini.~vdr4242-0.tmp"}));
#ifndef _WIN32
  close(holder);
#endif
}

#ifdef _WIN32
TEST(Files, TheReplacedFileKeepsItsAttributes) {
  TempDir dir;
  const std::string path = dir.Write("desc.ini", "old");
  const std::wstring wide = fs::path(path).wstring();
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_EQ(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
  ReplaceFileContents(path, "new");
  EXPECT_EQ(Slurp(path), "new");
  EXPECT_EQ(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
}

// A file another program holds open without letting it go (a spreadsheet showing it) is not
// replaced: it keeps its bytes, the reason says so, and nothing is left beside it.
TEST(Files, AFileHeldByAnotherProgramKeepsItsBytesAndNothingIsLeftBeside) {
  TempDir dir;
  const std::string path = dir.Write("result.csv", "old");
  {
    const std::unique_ptr<void, BOOL (*)(HANDLE)> held(
        CreateFileW(fs::path(path).wstring().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
        [](HANDLE h) -> BOOL { return h == INVALID_HANDLE_VALUE || CloseHandle(h); });
    ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
    try {
      ReplaceFileContents(path, "new");
      ADD_FAILURE() << "replaced while held";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("open in another program"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(Slurp(path), "old");
  EXPECT_EQ(FileNamesIn(dir), std::vector<std::string>{"result.csv"});
}
#else
TEST(Files, TheReplacedFileKeepsItsModeAndOwner) {
  TempDir dir;
  const std::string path = dir.Write("desc.ini", "password=secret");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  // Giving a file away takes privileges: the owner is checked where the test has them.
  const bool privileged = geteuid() == 0;
  if (privileged) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  ReplaceFileContents(path, "password=other");
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (privileged) {
    EXPECT_EQ(std::make_pair(st.st_uid, st.st_gid), std::make_pair(uid_t{65534}, gid_t{65534}));
  }
  EXPECT_EQ(Slurp(path), "password=other");
}

TEST(Files, ASymbolicLinkIsWrittenThroughToItsTarget) {
  TempDir dir;
  ASSERT_TRUE(ForceDirectories(dir.File("shared")));
  const std::string target = dir.Write("shared/desc.ini", "old");
  // A chain: an absolute link to a relative one.
  fs::create_symlink("shared/desc.ini", dir.File("relative.ini"));
  fs::create_symlink(dir.File("relative.ini"), dir.File("desc.ini"));
  ReplaceFileContents(dir.File("desc.ini"), "new");
  EXPECT_EQ(Slurp(target), "new");
  EXPECT_TRUE(fs::is_symlink(dir.File("desc.ini")));
  EXPECT_TRUE(fs::is_symlink(dir.File("relative.ini")));
  EXPECT_EQ(FileNamesIn(dir), (std::vector<std::string>{"desc.ini", "relative.ini", "shared"}));
}
#endif

TEST(Files, AFailedReplaceKeepsTheOriginal) {
  TempDir dir;
  std::string path = dir.Write("desc.ini", "precious");
  // The target is replaced by a directory: nothing can be put in its place.
  std::string blocked = dir.File("blocked");
  ASSERT_TRUE(ForceDirectories(blocked + kPathDelim + "sub"));
  EXPECT_THROW(ReplaceFileContents(blocked, "x"), FileError);
  EXPECT_THROW(ReplaceFileContents(dir.File("no-such-dir") + kPathDelim + "f.ini", "x"), FileError);
  EXPECT_EQ(Slurp(path), "precious");
}

#ifdef _WIN32
// A name that the system takes for a device (alone, with an extension, in any folder, or in
// the device namespace) is no file to replace: the write is refused before anything is
// opened, so no bytes go to a console, a serial port or the null device, and no file of
// the name is left (the relative names land in the current folder, here the test's).
TEST(Files, ADeviceNameIsRefusedAndNothingIsWritten) {
  TempDir dir;
  const std::wstring previous = fs::current_path().wstring();
  ASSERT_TRUE(SetCurrentDirectoryW(fs::path(dir.Path()).wstring().c_str()));
  for (const std::string& path : {std::string("NUL"), std::string("CON"), std::string("COM1"), std::string("nul.csv"),
                                  std::string("Lpt1.txt"), dir.File("NUL.csv"), dir.File("com1 .csv"),
                                  std::string("C:\\somewhere\\NUL.csv"), std::string("\\\\.\\NUL"),
                                  dir.File("aux")}) {
    try {
      ReplaceFileContents(path, "bytes");
      ADD_FAILURE() << path << " was written";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("device"), std::string::npos) << path << ": " << e.what();
    }
  }
  SetCurrentDirectoryW(previous.c_str());
  EXPECT_EQ(FileNamesIn(dir), std::vector<std::string>{});
}
#endif

TEST(Files, ReadWholeFileFailsOnMissingFiles) {
  TempDir dir;
  EXPECT_THROW(ReadWholeFile(dir.File("missing")), FileError);
  EXPECT_EQ(ReadWholeFile(dir.Write("empty", "")), "");
}

#ifndef _WIN32
// A description or language file that is a pipe fails at once: opening it waited for a writer
// that never came, and the host with it.
TEST(Files, ReadWholeFileFailsOnAPipeWithoutWaiting) {
  TempDir dir;
  const std::string pipe = dir.File("Vindra.ini");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_THROW(ReadWholeFile(pipe), FileError);
}
#endif

TEST(Files, ReadRegularFileReadsUpToItsLimit) {
  TempDir dir;
  const std::string ten = dir.Write("ten.txt", "0123456789");
  EXPECT_EQ(ReadRegularFile(ten, 10), "0123456789");
  EXPECT_EQ(ReadRegularFile(dir.Write("empty", ""), 10), "");
  EXPECT_THROW(ReadRegularFile(ten, 9), FileError);  // over the limit: nothing read
  EXPECT_THROW(ReadRegularFile(dir.File("missing"), 10), FileError);
}

TEST(Files, ForceDirectoriesCreatesParents) {
  TempDir dir;
  std::string deep = dir.File("a") + kPathDelim + "b" + kPathDelim + "c" + kPathDelim;
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  std::string file = dir.Write("plain", "x");
  EXPECT_FALSE(ForceDirectories(file + kPathDelim + "sub"));  // a file stands in the way
}

TEST(Files, AppendOnlyFileRefusesASecondWriter) {
  TempDir dir;
  std::string path = dir.File("log.txt");
  AppendOnlyFile first(path);
  ASSERT_TRUE(first.IsOpen());
  EXPECT_TRUE(first.Write("one\r\n"));
  AppendOnlyFile second(path);
  EXPECT_FALSE(second.IsOpen());
  EXPECT_FALSE(second.Write("lost"));
  EXPECT_EQ(Slurp(path), "one\r\n");  // readers are welcome meanwhile
}

}  // namespace
}  // namespace vindra
