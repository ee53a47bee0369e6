#pragma once
// One file in a directory of its own under the system's temporary directory, for targets
// whose code reads its input from disk. The directory goes when the object does.
#include <string>
#include <string_view>

namespace vindra::fuzz {

class ScratchFile {
 public:
  explicit ScratchFile(std::string_view name);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& Path() const { return path_; }
  // Replaces the file's bytes.
  void Write(std::string_view bytes) const;

 private:
  std::string directory_;
  std::string path_;
};

}  // namespace vindra::fuzz
