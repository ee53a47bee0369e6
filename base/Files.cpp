/*
 * Reads regular files whole, tests for and creates directories, and keeps a file open for
 * appending, with one branch for Windows and one for POSIX systems. ReadWholeFile goes through
 * ReadRegularFile, which checks what the path stands for, opens it, checks the opened object again
 * and reads within the caller's limit. Failures to open or read a file are thrown as FileError,
 * while ForceDirectories and AppendOnlyFile report theirs as false. An AppendOnlyFile finds the
 * end of its file once, in its constructor, and each write continues from there.
 */
#include "base/Files.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "base/AnsiText.h"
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
using files::NamesADevice;
using files::Wide;
#else
using files::Fd;
#endif

namespace {

#ifdef _WIN32
// The device namespace: "\\.\" always, "\\?\" unless a drive or a share follows.
bool InDeviceNamespace(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0) return true;
  if (path.rfind("\\\\?\\", 0) != 0) return false;
  const std::string rest = path.substr(4);
  // "\\?\C:\a.txt" leaves "C:\a.txt" and counts as an ordinary path; "\\?\pipe\x" leaves neither a
  // drive nor "UNC\", so it counts as a device.
  const bool drive = rest.size() >= 3 && rest[1] == ':' && rest[2] == '\\';
  return !drive && !SameText(rest.substr(0, 4), "UNC\\");
}

// A reserved device name (CON, NUL, COM1...) as the last part of a path: it stands for its
// device also with an extension, a colon or blanks after it, and inside any folder.
bool IsReservedDeviceName(const std::string& path) {
  // "C:\logs\com1.csv" becomes "com1.csv" and then "com1", which ends in a digit and so matches;
  // "com10" has five characters and does not.
  std::string name = path.substr(path.find_last_of('\\') == std::string::npos ? 0 : path.find_last_of('\\') + 1);
  if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);  // "C:CON"
  name = name.substr(0, name.find_first_of(".:"));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (const char* reserved : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (SameText(name, reserved)) return true;
  return name.size() == 4 && (SameText(name.substr(0, 3), "COM") || SameText(name.substr(0, 3), "LPT")) &&
         name[3] >= '0' && name[3] <= '9';
}

#endif

}  // namespace

#ifdef _WIN32
bool files::NamesADevice(std::string path) {
  // Both helpers look only for backslashes; without this step "//./pipe/x" would pass as an
  // ordinary path.
  std::replace(path.begin(), path.end(), '/', '\\');
  return InDeviceNamespace(path) || IsReservedDeviceName(path);
}
#endif

bool FileExists(const std::string& path) {
#ifdef _WIN32
  DWORD a = GetFileAttributesW(Wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
#else
  struct stat st{};
  // Whatever is not a directory counts, a pipe included, so true does not promise that
  // ReadRegularFile accepts the path.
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
  // Half the range of size_t leaves room for the additions to the buffer size in ReadRegularFile,
  // which therefore cannot wrap around.
  return ReadRegularFile(path, std::numeric_limits<std::size_t>::max() / 2);
}

std::string ReadRegularFile(const std::string& path, std::uint64_t maxBytes) {
  auto tooLarge = [&] { return FileError(path + " is larger than " + std::to_string(maxBytes) + " bytes"); };
  const FileError notAFile("cannot open " + path + ": not a regular file");
#ifdef _WIN32
  if (NamesADevice(path)) throw notAFile;
  // Sharing write access lets a file be read while an AppendOnlyFile still holds it open for
  // writing.
  Handle h(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) throw FileError("cannot open " + path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    throw notAFile;
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > maxBytes) throw tooLarge();
  std::string data(static_cast<size_t>(size), '\0');
  size_t done = 0;
  while (done < data.size()) {
    DWORD got = 0;
    // ReadFile takes a 32-bit count, so the file is read in pieces of at most 16 MiB: 40 MiB takes
    // pieces of 16, 16 and 8.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1 << 24));
    if (!ReadFile(h.get(), data.data() + done, chunk, &got, nullptr)) throw FileError("cannot read " + path);
    if (got == 0) break;  // the file shrank meanwhile
    done += got;
  }
  data.resize(done);
  return data;
#else
  // Looked at before opening, so a device is never opened; O_NONBLOCK, so opening a pipe that
  // appeared meanwhile does not wait for a writer, and fstat tells what was opened.
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) throw FileError("cannot open " + path);
  if (!S_ISREG(st.st_mode)) throw notAFile;
  Fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) throw FileError("cannot open " + path);
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) throw notAFile;
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) throw tooLarge();
  std::string data(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  for (;;) {
    if (done == data.size()) {  // the file grew meanwhile: read on up to the limit
      // At the limit one more byte is asked for: a 10-byte file with a limit of 10 is returned,
      // but an eleventh byte makes it too large.
      if (data.size() >= maxBytes) {
        char probe;
        if (read(fd.get(), &probe, 1) > 0) throw tooLarge();
        break;
      }
      // The buffer also grows when the size was exact, because only a read of 0 bytes shows the
      // end; the resize after the loop cuts off the unused part.
      data.resize(static_cast<size_t>(std::min<std::uint64_t>(maxBytes, data.size() + 65536)));
    }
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
  // The parent keeps its trailing delimiter, which the recursive call strips: "a/b/" becomes
  // "a/b", then "a" is created before "a/b". A root is its own parent, and the comparison with dir
  // stops the recursion there.
  std::string parent = ExtractFilePath(dir);
  if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
#ifdef _WIN32
  if (!CreateDirectoryW(Wide(dir).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
#else
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
#endif
  // The name may already have existed as a file, which the step above lets through, so the result
  // is checked once more.
  return DirectoryExists(dir);
}

#ifdef _WIN32
AppendOnlyFile::AppendOnlyFile(const std::string& path)
    : handle_(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {
  // INVALID_SET_FILE_POINTER can also be the low half of a valid position, so the last error
  // decides whether the move failed.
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
  // A short write gives false and is not retried, so part of the bytes may already be in the file.
  return IsOpen() && WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}
#else
// A second writer is refused through an exclusive advisory lock, as the Windows share mode does.
AppendOnlyFile::AppendOnlyFile(const std::string& path) : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)) {
  if (fd_ < 0) return;
  // The lock comes before the seek, so the end is looked for only when no other locking writer can
  // still move it.
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0 || lseek(fd_, 0, SEEK_END) < 0) {
    close(fd_);
    // Marks the object as not open, so the destructor does not close the descriptor a second time.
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
