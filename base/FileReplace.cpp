// ReplaceFileContents (declared in base/Files.h): a whole file written again without ever
// leaving it half-written, and without losing what the file is besides its bytes.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "base/FileHandles.h"
#include "base/Files.h"
#include "base/Paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#endif

namespace vindra {
namespace {

// A write in progress keeps its bytes in "<name>.~vdr<process>-<n>.tmp" beside the file. A
// write that was stopped half-way (the process killed, the power gone) leaves it behind; the
// next write of that file removes it, unless another write still holds it.
constexpr std::string_view kTemporaryInfix = ".~vdr";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr int kMaxLinkHops = 40;

template <class Char>
std::basic_string<Char> Widen(std::string_view ascii) {
  return std::basic_string<Char>(ascii.begin(), ascii.end());
}

// The temporary file's name for one write of `target`.
template <class Char>
std::basic_string<Char> TemporaryName(const std::basic_string<Char>& target, unsigned long processId) {
  static std::atomic<unsigned> counter{0};
  const std::string tail = std::to_string(processId) + "-" + std::to_string(counter++);
  return target + Widen<Char>(kTemporaryInfix) + Widen<Char>(tail) + Widen<Char>(kTemporarySuffix);
}

#ifdef _WIN32
using files::FindHandle;
using files::Handle;
using files::Wide;

std::wstring DirectoryOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The file a symbolic link (or another reparse point) leads to; the path itself otherwise.
std::wstring ResolvedTarget(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
  Handle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return path;
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(file.get(), final.data(), static_cast<DWORD>(final.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return path;
    const bool fits = n < final.size();
    final.resize(n);  // the length when it fitted, else the size needed
    if (fits) break;
  }
  const std::wstring uncPrefix = L"\\\\?\\UNC\\", longPrefix = L"\\\\?\\";
  if (final.rfind(uncPrefix, 0) == 0) return L"\\\\" + final.substr(uncPrefix.size());
  if (final.rfind(longPrefix, 0) == 0) return final.substr(longPrefix.size());
  return final;
}

// A file that another write holds open cannot be deleted: only true leftovers go.
void RemoveLeftovers(const std::wstring& target) {
  const std::wstring directory = DirectoryOf(target);
  const std::wstring pattern = target + Widen<wchar_t>(kTemporaryInfix) + L"*" + Widen<wchar_t>(kTemporarySuffix);
  WIN32_FIND_DATAW found{};
  FindHandle search(FindFirstFileW(pattern.c_str(), &found));
  if (!search.valid()) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((directory + found.cFileName).c_str());
  } while (FindNextFileW(search.get(), &found));
}

void WriteTemporary(const std::wstring& temporary, std::string_view content, const std::string& shownName) {
  Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) throw FileError("cannot create a temporary file beside " + shownName);
  DWORD written = 0;
  if (!WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
      written != content.size() || !FlushFileBuffers(file.get()))
    throw FileError("cannot write a temporary file beside " + shownName);
}

// Gives the file the attributes the original had, where the replacement did not keep them
// (wine's ReplaceFileW does not). The contents are in place already: failing here loses none.
void KeepAttributes(const std::wstring& target, DWORD original) {
  constexpr DWORD kKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  constexpr DWORD kSettable = kKept | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_TEMPORARY;
  const DWORD now = GetFileAttributesW(target.c_str());
  if (now == INVALID_FILE_ATTRIBUTES || (now & kKept) == (original & kKept)) return;
  const DWORD next = (now & kSettable & ~kKept) | (original & kKept);
  SetFileAttributesW(target.c_str(), next != 0 ? next : FILE_ATTRIBUTE_NORMAL);
}

// A file that another program holds open without letting it go (a spreadsheet showing it)
// cannot be replaced: said before anything is written. (Wine's ReplaceFileW would meanwhile
// leave behind the empty file it meant to move the original to.)
void RefuseIfHeld(const std::wstring& target, const std::string& shownName) {
  Handle probe(CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!probe.valid() && GetLastError() == ERROR_SHARING_VIOLATION)
    throw FileError(shownName + " is open in another program");
}

// Puts the temporary file in the original's place. ReplaceFileW keeps the original's
// attributes, security and creation time.
void PutInPlace(const std::wstring& temporary, const std::wstring& target, DWORD originalAttributes,
                const std::string& shownName) {
  constexpr DWORD kMove = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (originalAttributes == INVALID_FILE_ATTRIBUTES) {
    if (!MoveFileExW(temporary.c_str(), target.c_str(), kMove)) throw FileError("cannot create " + shownName);
    return;
  }
  if (ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) ||
      // The original was removed but the new file could not take its name: put it there plainly.
      (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT && MoveFileExW(temporary.c_str(), target.c_str(), kMove))) {
    KeepAttributes(target, originalAttributes);
    return;
  }
  throw FileError("cannot replace " + shownName);
}

void Replace(const std::string& path, std::string_view content) {
  // Refused before anything is opened: the temporary file beside a device's name ("NUL.~vdr...")
  // names the device too, and the bytes would go to it.
  if (files::NamesADevice(path)) throw FileError(path + " names a device, not a file");
  const std::wstring target = ResolvedTarget(Wide(path));
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) throw FileError(path + " is not a regular file");
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) throw FileError(path + " is read-only");
  // Only beside an intact original is a temporary file surely a leftover: without one it may
  // hold the only copy of the contents.
  if (exists) RefuseIfHeld(target, path);
  if (exists) RemoveLeftovers(target);
  const std::wstring temporary = TemporaryName(target, GetCurrentProcessId());
  try {
    WriteTemporary(temporary, content, path);
    PutInPlace(temporary, target, attributes, path);
  } catch (...) {
    // An original that a failed replacement took away leaves the temporary file as the only
    // copy of the contents: it stays.
    if (!exists || GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) DeleteFileW(temporary.c_str());
    throw;
  }
}

#else
using files::Fd;

struct DirectoryCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// The file at the end of a chain of symbolic links; the path itself when it is none.
std::string ResolvedTarget(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st{};
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(st.st_size > 0 ? static_cast<size_t>(st.st_size) : PATH_MAX, '\0');
    const ssize_t n = readlink(current.c_str(), target.data(), target.size());
    if (n <= 0) throw FileError("cannot read the link " + current);
    target.resize(static_cast<size_t>(n));
    current = target.front() == '/' ? target : ExtractFilePath(current) + target;
  }
  throw FileError("too many symbolic links: " + path);
}

// A write in progress holds a lock on its temporary file: only true leftovers go.
void RemoveLeftovers(const std::string& target) {
  const std::string directory = ExtractFilePath(target);
  const std::string prefix = ExtractFileName(target) + std::string(kTemporaryInfix);
  std::unique_ptr<DIR, DirectoryCloser> listing(opendir(directory.empty() ? "." : directory.c_str()));
  if (!listing) return;
  while (const dirent* entry = readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() + kTemporarySuffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix)
      continue;
    const std::string leftover = directory + std::string(name);
    Fd file(open(leftover.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.valid() && flock(file.get(), LOCK_EX | LOCK_NB) == 0) unlink(leftover.c_str());
  }
}

void WriteAll(int fd, std::string_view content, const std::string& shownName) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw FileError("cannot write a temporary file beside " + shownName);
    done += static_cast<size_t>(n);
  }
}

// The new file takes the original's mode and, where the system lets this process give a file
// away, its owner and group.
void TakeOverOwnerAndMode(int fd, const struct stat& original, const std::string& shownName) {
  if (fchown(fd, original.st_uid, original.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), original.st_gid) != 0) {
    // Giving a file away takes privileges: without them it belongs to its writer, as every
    // file the writer makes does. That is no reason to keep the old contents.
  }
  if (fchmod(fd, original.st_mode & 07777) != 0) throw FileError("cannot keep the mode of " + shownName);
}

void SyncDirectory(const std::string& target) {
  const std::string directory = ExtractFilePath(target);
  Fd dir(open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) fsync(dir.get());  // the rename is done; this only hurries it to the disk
}

void Replace(const std::string& path, std::string_view content) {
  const std::string target = ResolvedTarget(path);
  struct stat original{};
  const bool exists = stat(target.c_str(), &original) == 0;
  if (exists && !S_ISREG(original.st_mode)) throw FileError(path + " is not a regular file");
  // No write permission bit at all counts as read-only for every writer, the privileged too.
  if (exists && ((original.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0))
    throw FileError(path + " is read-only");
  if (exists) RemoveLeftovers(target);
  const std::string temporary = TemporaryName(target, static_cast<unsigned long>(getpid()));
  Fd file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file.valid()) throw FileError("cannot create a temporary file beside " + path);
  try {
    flock(file.get(), LOCK_EX);  // tells another writer's clean-up that this file is in use
    WriteAll(file.get(), content, path);
    if (exists) TakeOverOwnerAndMode(file.get(), original, path);
    if (fsync(file.get()) != 0) throw FileError("cannot write a temporary file beside " + path);
    if (rename(temporary.c_str(), target.c_str()) != 0) throw FileError("cannot replace " + path);
  } catch (...) {
    unlink(temporary.c_str());
    throw;
  }
  SyncDirectory(target);
}
#endif

}  // namespace

void ReplaceFileContents(const std::string& path, std::string_view content) { Replace(path, content); }

}  // namespace vindra
