#pragma once
// One value of an INI file read the way the system's profile reader reads it.
#include <string>

namespace vindra {

// The value of `key` in `section` of the INI file `path`; empty when the file, the section or
// the key is missing.
std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key);

}  // namespace vindra
