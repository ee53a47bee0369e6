/*
 * Gives tests a directory of their own under the system's temporary folder, removed with the
 * object, and helpers that write, read and convert text. The name joins a hash of the working
 * directory, a counter, the object's address and the process id. Anything left under that name is
 * deleted before the directory is made.
 */
#include "tests/support/TempDir.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/AnsiText.h"

#if defined(_WIN32)
#include <process.h>
#define VINDRA_PROCESS_ID _getpid()
#else
#include <unistd.h>
#define VINDRA_PROCESS_ID getpid()
#endif

namespace vindra::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  fs::path p = fs::temp_directory_path() /
               ("vindra-" + std::to_string(std::hash<std::string>{}(fs::current_path().string()) % 100000) + "-" +
                std::to_string(counter++) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this) % 100000) +
                // Suites run in parallel processes: the same counter and address must not meet.
                "-" + std::to_string(VINDRA_PROCESS_ID));
  fs::remove_all(p);
  fs::create_directories(p);
  path_ = p.string() + std::string(1, fs::path::preferred_separator);
}

TempDir::~TempDir() {
  // With an error code a failed removal is not thrown out of the destructor, which would end the
  // process.
  std::error_code ec;
  fs::remove_all(fs::path(path_), ec);
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
  std::string path = File(name);
  // The unnamed stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Cp(std::string_view utf8) { return Utf8ToCp1251(utf8); }

}  // namespace vindra::test
