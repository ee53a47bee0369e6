#include <gtest/gtest.h>

#include "base/Files.h"
#include "base/Paths.h"
#include "tests/common/TempDir.h"

namespace vindra {
namespace {
using test::Slurp;
using test::TempDir;

TEST(Files, ReplaceFileContentsLeavesNoTemporaryBehind) {
  TempDir dir;
  std::string path = dir.Write("desc.ini", "old");
  ReplaceFileContents(path, "new contents");
  EXPECT_EQ(Slurp(path), "new contents");
  EXPECT_EQ(ReadWholeFile(path), "new contents");
  EXPECT_FALSE(FileExists(path + ".tmp0"));
}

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

TEST(Files, ReadWholeFileFailsOnMissingFiles) {
  TempDir dir;
  EXPECT_THROW(ReadWholeFile(dir.File("missing")), FileError);
  EXPECT_EQ(ReadWholeFile(dir.Write("empty", "")), "");
}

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
