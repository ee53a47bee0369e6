#pragma once
// File names as the system uses them (ANSI text), and the two paths it derives everything
// from: the host executable's and the plug-in module's own.
#include <string>
#include <string_view>

namespace vindra {

#ifdef _WIN32
inline constexpr char kPathDelim = '\\';
#else
inline constexpr char kPathDelim = '/';
#endif

std::string ExtractFileName(std::string_view path);
// The directory part with its trailing delimiter ("" when there is none).
std::string ExtractFilePath(std::string_view path);
// Replaces the extension of the file-name part (or appends one); `ext` starts with ".".
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// Full path of the host process's executable.
std::string HostExecutablePath();
// Full path of the loaded plug-in module, empty when the system reports nothing.
std::string OwnModulePath();

// The plug-in module as the loader gave it (set by the library entry point on Windows).
void SetOwnModuleHandle(void* module);

// Tests run the system inside a test program: they name the paths a host would have.
void OverrideHostExecutablePath(std::string path);
void OverrideOwnModulePath(std::string path);
void ClearPathOverrides();

}  // namespace vindra
