/*
 * Gives each test a directory of its own under the system's temporary path and removes it at the
 * end, with helpers for writing and reading files byte for byte.
 */
#include "tests/common/TempDir.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/AnsiText.h"

namespace vindra::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  // Test programs run side by side: the name must differ between processes, not only within one.
  static std::atomic<int> counter{0};
  static const unsigned long long processPart = std::random_device{}();
  fs::path p;
  // create_directories returns false for a directory that already exists, so a taken name leads to
  // the next counter value; a real failure throws and ends the loop.
  do {
    p = fs::temp_directory_path() / ("vindra-" + std::to_string(processPart) + "-" + std::to_string(counter++));
  } while (!fs::create_directories(p));
  path_ = p.string() + std::string(1, fs::path::preferred_separator);
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failed removal there instead of throwing, which in a
  // destructor would end the program.
  std::error_code ec;
  fs::remove_all(fs::path(path_), ec);
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
  std::string path = File(name);
  // The temporary stream closes at the end of this statement, so the file is complete before its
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
