/*
 * Ties a directory made by mkdtemp to the lifetime of one object.
 */
#include "tests/db/ScratchDir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vindra::test {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vindra-db-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real path.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
  path_ = pattern + "/";
}

ScratchDir::~ScratchDir() {
  // With an error code, a failed removal does not throw from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::Write(std::string_view name, std::string_view bytes) const {
  std::string path = File(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

}  // namespace vindra::test
