#pragma once
// A fresh directory for one test, removed with everything in it when the test ends.
#include <string>
#include <string_view>

namespace vindra::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's path with a trailing delimiter.
  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + std::string(name); }
  // Writes bytes to a file in the directory and returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

// Reads a file whole; empty when it does not exist.
std::string Slurp(const std::string& path);
// Text given in UTF-8 as bytes of code page 1251.
std::string Cp(std::string_view utf8);

}  // namespace vindra::test
