#pragma once
// Whole-file reads and safe whole-file writes, directories, and the append-only file the log uses.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vindra {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// The bytes of a regular file, however large; throws FileError when it is missing, cannot be
// read or is no regular file (a pipe would keep the reader waiting for its writer).
std::string ReadWholeFile(const std::string& path);

// The bytes of a regular file of at most `maxBytes`. Anything else a name can reach (a device
// such as /dev/zero, CON, NUL or COM1, a pipe, a "\\.\" path, a directory) and a larger file
// throw FileError as a missing file does; none of them is read, and opening never waits.
std::string ReadRegularFile(const std::string& path, std::uint64_t maxBytes);

// Writes `content` to a temporary file beside `path` and puts it in place of `path` in one
// step (base/FileReplace.cpp). A symbolic link is written through: its target gets the
// contents and the link stays. The replaced file keeps its attributes (on Windows those
// ReplaceFileW keeps; elsewhere its mode and, as far as the system lets the writer, its
// owner). A read-only file or one that is no regular file is refused, and on Windows a device's
// name (NUL, CON, COM1.csv...) before anything is opened. A temporary file that an earlier
// write stopped half-way left beside an existing file is removed first. On any failure the
// original stays as it was and FileError is thrown.
void ReplaceFileContents(const std::string& path, std::string_view content);

// Creates the directory and every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::string& path);

// A file opened for appending, created when missing, that others may read but no second
// writer may open while this one holds it.
class AppendOnlyFile {
 public:
  explicit AppendOnlyFile(const std::string& path);
  ~AppendOnlyFile();
  AppendOnlyFile(const AppendOnlyFile&) = delete;
  AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

  bool IsOpen() const;
  // One write call of all the bytes; true when the system reports them all written.
  bool Write(std::string_view bytes);

 private:
#ifdef _WIN32
  void* handle_;
#else
  int fd_;
#endif
};

}  // namespace vindra
