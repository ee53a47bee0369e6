#include "fuzz/ScratchFile.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace vindra::fuzz {
namespace fs = std::filesystem;

ScratchFile::ScratchFile(std::string_view name) {
  // Named by the process: replay runs of several targets may share the temporary directory.
  fs::path dir = fs::temp_directory_path() / ("vindra-fuzz-" + std::to_string(getpid()));
  fs::create_directories(dir);
  directory_ = dir.string();
  path_ = (dir / std::string(name)).string();
}

ScratchFile::~ScratchFile() {
  std::error_code ec;
  fs::remove_all(directory_, ec);
}

void ScratchFile::Write(std::string_view bytes) const {
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path_);
}

}  // namespace vindra::fuzz
