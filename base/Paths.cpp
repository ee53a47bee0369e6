/*
 * Splits paths at their last delimiter and finds the paths of the host executable and of this
 * module. Both lookups first consult an override kept under one mutex and ask the system only when
 * none is set. They give an empty string when the system cannot tell.
 */
#include "base/Paths.h"

#include <mutex>
#include <optional>

#include "base/AnsiText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace vindra {
namespace {

bool IsDelimiter(char c) {
#ifdef _WIN32
  // The colon makes "C:name" split into "C:" and "name".
  return c == '\\' || c == '/' || c == ':';
#else
  return c == '/';
#endif
}

size_t FileNameStart(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && !IsDelimiter(path[i - 1])) --i;
  return i;
}

struct Overrides {
  std::mutex lock;
  std::optional<std::string> hostExe;
  std::optional<std::string> ownModule;
};

// Built on first use, so it is ready even for calls made during static initialisation.
Overrides& TheOverrides() {
  static Overrides o;
  return o;
}

// Not covered by the overrides' mutex, so it must be set before other threads call OwnModulePath.
void* g_ownModule = nullptr;

#ifdef _WIN32
std::string ModuleFileName(HMODULE module) {
  // The system reports at most 520 characters here; a longer path is reported as none.
  wchar_t buffer[520];
  DWORD n = GetModuleFileNameW(module, buffer, 520);
  if (n == 0 || n >= 520) return {};
  return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), n));
}
#endif

}  // namespace

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(FileNameStart(path))); }

std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, FileNameStart(path))); }

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  size_t nameStart = FileNameStart(path);
  size_t dot = path.rfind('.');
  // A dot before the name belongs to a folder: "dir.d/name" with ".ini" becomes "dir.d/name.ini",
  // not "dir.ini".
  if (dot == std::string_view::npos || dot < nameStart) return std::string(path) + std::string(ext);
  return std::string(path.substr(0, dot)) + std::string(ext);
}

void SetOwnModuleHandle(void* module) { g_ownModule = module; }

std::string HostExecutablePath() {
  {
    std::lock_guard<std::mutex> guard(TheOverrides().lock);
    if (TheOverrides().hostExe) return *TheOverrides().hostExe;
  }
#ifdef _WIN32
  return ModuleFileName(nullptr);
#else
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no terminating zero, so the length has to come from n.
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
#endif
}

std::string OwnModulePath() {
  {
    std::lock_guard<std::mutex> guard(TheOverrides().lock);
    if (TheOverrides().ownModule) return *TheOverrides().ownModule;
  }
#ifdef _WIN32
  HMODULE module = static_cast<HMODULE>(g_ownModule);
  // Without a stored handle, the address of this very function identifies the module; the flag
  // leaves its reference count alone.
  if (!module)
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnModulePath), &module);
  return module ? ModuleFileName(module) : std::string();
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnModulePath), &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
#endif
}

void OverrideHostExecutablePath(std::string path) {
  std::lock_guard<std::mutex> guard(TheOverrides().lock);
  // An empty path still counts as an override; only ClearPathOverrides brings the system's answer
  // back.
  TheOverrides().hostExe = std::move(path);
}

void OverrideOwnModulePath(std::string path) {
  std::lock_guard<std::mutex> guard(TheOverrides().lock);
  TheOverrides().ownModule = std::move(path);
}

void ClearPathOverrides() {
  std::lock_guard<std::mutex> guard(TheOverrides().lock);
  TheOverrides().hostExe.reset();
  TheOverrides().ownModule.reset();
}

}  // namespace vindra
