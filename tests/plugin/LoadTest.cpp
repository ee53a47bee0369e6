// The built library, loaded and unloaded as a host does it, and driven through its exports only.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "base/AnsiText.h"
#include "tests/common/TempDir.h"

namespace {
namespace fs = std::filesystem;

using InstallInfoFn = const char* (*)();
using InitFn = std::uint8_t (*)(void*, void*, std::int32_t*);
using DoneFn = std::uint8_t (*)(std::int32_t*);
using CallFn = std::uint8_t (*)(std::int32_t, const void*, std::int32_t*);

class LoadedPlugin {
 public:
  // RTLD_NOW resolves the library's functions at load, so a missing one fails here and not in a
  // later call. RTLD_LOCAL keeps its symbols out of the lookup for other libraries.
  explicit LoadedPlugin(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedPlugin() {
    if (handle_) dlclose(handle_);
  }
  explicit operator bool() const { return handle_ != nullptr; }
  template <class F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};

TEST(LoadedLibrary, ExportsWorkAcrossLoadAndUnload) {
  vindra::test::TempDir dir;
  const std::string library = dir.File("Vindra.so");
  // The copy sits in the temporary directory, next to the description file written below.
  fs::copy_file(VINDRA_LIBRARY, library);
  dir.Write("Vindra.ini", "[Codes.dsc]\r\nBaseType=Nothing\r\n[Form]\r\nTop=1\r\n");
  for (int round = 0; round < 2; ++round) {  // a second load starts from a clean state
    LoadedPlugin plugin(library);
    ASSERT_TRUE(plugin) << dlerror();
    for (const char* name : {"PluginInstallInfo", "PluginInit", "PluginDone", "PluginCall", "PluginErrorDescr"})
      EXPECT_NE(plugin.Get<void*>(name), nullptr) << name;
    EXPECT_EQ(std::string(plugin.Get<InstallInfoFn>("PluginInstallInfo")()),
              "Name=Reference,DisplayName=" + vindra::Utf8ToCp1251("Виндра"));
    std::int32_t status = -1;
    ASSERT_EQ(plugin.Get<InitFn>("PluginInit")(nullptr, nullptr, &status), 1);
    EXPECT_EQ(status, 0);
    char rec[32] = {};
    std::uint32_t length = 20;
    // The record is laid out by hand: four bytes of length, five zero bytes, then the text from
    // offset 9. The nine characters of the name end at offset 17, within the stated 20 bytes.
    std::memcpy(rec, &length, 4);
    std::strcpy(rec + 9, "Codes.dsc");
    status = -1;
    // BaseType=Nothing matches no registered kind, so no topic opens, yet the call reports
    // success.
    EXPECT_EQ(plugin.Get<CallFn>("PluginCall")(0, rec, &status), 1);
    EXPECT_EQ(status, 0);
    if (round == 0) {  // the second round unloads without it
      EXPECT_EQ(plugin.Get<DoneFn>("PluginDone")(&status), 1);
    }
  }
  // Two rounds of loading, calling and unloading have left the file byte for byte as it was.
  EXPECT_EQ(vindra::test::Slurp(dir.File("Vindra.ini")), "[Codes.dsc]\r\nBaseType=Nothing\r\n[Form]\r\nTop=1\r\n");
}

}  // namespace
