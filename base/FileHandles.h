#pragma once
// Owners of the system's file handles, and the wide paths the Windows file calls take. Shared
// by the file units of base/; nothing outside base/ includes it.
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "base/AnsiText.h"
#else
#include <unistd.h>
#endif

namespace vindra::files {

#ifdef _WIN32
inline std::wstring Wide(const std::string& path) {
  std::u16string w = AnsiToUtf16(path);
  return std::wstring(w.begin(), w.end());
}

// A device's name (CON, NUL, COM1... alone, with an extension or in a folder; a "\\.\" path),
// told from the name alone, so that a serial port or a console is never opened to find out.
bool NamesADevice(std::string path);

// A file-system handle whose failure value is INVALID_HANDLE_VALUE, freed by `Traits::Free`.
template <class Traits>
class FileSystemHandle {
 public:
  explicit FileSystemHandle(HANDLE h) : h_(h) {}
  ~FileSystemHandle() { if (valid()) Traits::Free(h_); }
  FileSystemHandle(const FileSystemHandle&) = delete;
  FileSystemHandle& operator=(const FileSystemHandle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

struct CloseFileHandle {
  static void Free(HANDLE h) { CloseHandle(h); }
};
struct CloseFileSearch {
  static void Free(HANDLE h) { FindClose(h); }
};
// An open file; a directory search (FindFirstFileW).
using Handle = FileSystemHandle<CloseFileHandle>;
using FindHandle = FileSystemHandle<CloseFileSearch>;
#else
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { if (fd_ >= 0) close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }

 private:
  int fd_;
};
#endif

}  // namespace vindra::files
