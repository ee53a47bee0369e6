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

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { if (valid()) CloseHandle(h_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};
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
