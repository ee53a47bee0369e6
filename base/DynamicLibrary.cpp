/*
 * Owns one library handle: Load obtains it, Symbol looks names up in it, and Release or the
 * destructor gives it back. Moves empty the source, so a handle has one owner; pointers from
 * Symbol must not be used after its release.
 */
#include "base/DynamicLibrary.h"

#include <utility>

#include "base/AnsiText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vindra {

DynamicLibrary::~DynamicLibrary() { Release(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  // Without this test a self-move would release the library it is meant to keep.
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

DynamicLibrary DynamicLibrary::Load(const std::string& name) {
#ifdef _WIN32
  std::u16string wide = AnsiToUtf16(name);
  std::wstring w(wide.begin(), wide.end());
  // No "missing library" dialog box: a library that cannot be loaded is simply absent.
  DWORD previous = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
  HMODULE h = LoadLibraryW(w.c_str());
  SetThreadErrorMode(previous, nullptr);
  return DynamicLibrary(reinterpret_cast<void*>(h));
#else
  // RTLD_NOW makes unresolved functions fail the load here rather than at a later call.
  return DynamicLibrary(dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL));
#endif
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (!handle_) return nullptr;
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
  return dlsym(handle_, name);
#endif
}

void DynamicLibrary::Release() {
  if (!handle_) return;
#ifdef _WIN32
  FreeLibrary(static_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
  handle_ = nullptr;
}

}  // namespace vindra
