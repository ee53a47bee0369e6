#pragma once
// A library loaded by name at run time and released when its owner goes. On Windows this is
// LoadLibrary with the system's search order; elsewhere dlopen, so that tests load the test
// doubles built beside them under the same names.
#include <string>

namespace vindra {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // An empty object when the library cannot be loaded.
  static DynamicLibrary Load(const std::string& name);

  explicit operator bool() const { return handle_ != nullptr; }
  void* Symbol(const char* name) const;
  template <class F>
  F Function(const char* name) const {
    return reinterpret_cast<F>(Symbol(name));
  }
  void Release();

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace vindra
