#include "base/Files.h"

#include <cerrno>

#include "base/FileHandles.h"
#include "base/Paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vindra {

#ifdef _WIN32
using files::Handle;
using files::Wide;
#else
using files::Fd;
#endif

bool FileExists(const std::string& path) {
#ifdef _WIN32
  DWORD a = GetFileAttributesW(Wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
#else
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
#endif
}

bool DirectoryExists(const std::string& path) {
#ifdef _WIN32
  DWORD a = GetFileAttributesW(Wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
#else
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

std::string ReadWholeFile(const std::string& path) {
#ifdef _WIN32
  Handle h(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) throw FileError("cannot open " + path);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h.get(), &size)) throw FileError("cannot read " + path);
  std::string data(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  if (!data.empty() && (!ReadFile(h.get(), data.data(), static_cast<DWORD>(data.size()), &got, nullptr) ||
                        got != data.size()))
    throw FileError("cannot read " + path);
  return data;
#else
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) throw FileError("cannot open " + path);
  struct stat st{};
  if (fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) throw FileError("cannot read " + path);
  std::string data;
  data.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  for (;;) {
    if (done == data.size()) data.resize(data.size() + 4096);  // the file grew, or is a special file
    ssize_t n = read(fd.get(), data.data() + done, data.size() - done);
    if (n < 0) throw FileError("cannot read " + path);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  data.resize(done);
  return data;
#endif
}

bool ForceDirectories(const std::string& path) {
  std::string dir = path;
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == kPathDelim)) dir.pop_back();
  if (dir.empty() || DirectoryExists(dir)) return !dir.empty();
  std::string parent = ExtractFilePath(dir);
  if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
#ifdef _WIN32
  if (!CreateDirectoryW(Wide(dir).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
#else
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
#endif
  return DirectoryExists(dir);
}

#ifdef _WIN32
AppendOnlyFile::AppendOnlyFile(const std::string& path)
    : handle_(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {
  if (handle_ != INVALID_HANDLE_VALUE && SetFilePointer(handle_, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
}

AppendOnlyFile::~AppendOnlyFile() {
  if (IsOpen()) CloseHandle(handle_);
}

bool AppendOnlyFile::IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

bool AppendOnlyFile::Write(std::string_view bytes) {
  DWORD written = 0;
  return IsOpen() && WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}
#else
// A second writer is refused through an exclusive advisory lock, as the Windows share mode does.
AppendOnlyFile::AppendOnlyFile(const std::string& path) : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)) {
  if (fd_ < 0) return;
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0 || lseek(fd_, 0, SEEK_END) < 0) {
    close(fd_);
    fd_ = -1;
  }
}

AppendOnlyFile::~AppendOnlyFile() {
  if (fd_ >= 0) close(fd_);
}

bool AppendOnlyFile::IsOpen() const { return fd_ >= 0; }

bool AppendOnlyFile::Write(std::string_view bytes) {
  return IsOpen() && write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}
#endif

}  // namespace vindra
