// The documents of RTF and HTML topics: the file each one shows must be where the plug-in
// looks for it. The plug-in opens a path as written, so a relative one is taken from the host
// process's working directory.
#include <cctype>
#include <filesystem>

#include "base/AnsiText.h"
#include "base/Files.h"
#include "base/Paths.h"
#include "check/DescriptionContext.h"

namespace vindra::check {
namespace {

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// "C:\x", "C:/x", "\\server\x" and "\x": paths that only Windows can look up.
bool IsWindowsRooted(std::string_view path) {
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') return true;
  return !path.empty() && path[0] == '\\';
}

bool IsRooted(std::string_view path) {
#ifdef _WIN32
  return IsWindowsRooted(path) || (!path.empty() && path[0] == '/');
#else
  return !path.empty() && path[0] == '/';
#endif
}

// An address with a scheme of two or more letters ("http:", "about:", "file:").
bool HasScheme(std::string_view address) {
  size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i)
    if (!IsLetter(address[i]) && !std::isdigit(static_cast<unsigned char>(address[i])) && address[i] != '+' &&
        address[i] != '-' && address[i] != '.')
      return false;
  return true;
}

// The working directory, so that a finding names where it looked.
std::string CurrentDirectory() {
  std::error_code failed;
  std::string path = std::filesystem::current_path(failed).string();
  return failed ? std::string() : path;
}

class tDocumentCheck {
 public:
  tDocumentCheck(tDescription& d, std::string hostDirectory) : d_(d), hostDirectory_(std::move(hostDirectory)) {
    if (hostDirectory_.empty()) hostDirectory_ = ExtractFilePath(d.Path());
    if (hostDirectory_.empty()) hostDirectory_ = CurrentDirectory();
    if (!hostDirectory_.empty() && hostDirectory_.back() != '/' && hostDirectory_.back() != kPathDelim)
      hostDirectory_ += kPathDelim;
  }

  void CheckRtf(const tSection& s) {
    const tLine* file = s.Find("FileName");
    if (!file || file->Value.empty()) {
      d_.Report().Error(file ? file->Number : s.Header, s.Name,
                        "no FileName: the topic shows only that the file is not found");
    } else {
      CheckFile(s, *file, file->Value);
    }
    if (const tLine* wrap = s.Find("WordWrap"); wrap && !ReadSwitch(tSwitchRule::ExactlyOne, wrap->Value) &&
                                                wrap->Value != "0" && !wrap->Value.empty())
      d_.Report().Warning(wrap->Number, s.Name,
                          "WordWrap " + Quoted(wrap->Value) + " leaves long lines unwrapped: only 1 wraps them");
  }

  void CheckHtml(const tSection& s) {
    const tLine* url = s.Find("URL");
    if (!url || url->Value.empty()) {
      d_.Report().Error(url ? url->Number : s.Header, s.Name, "no URL: the page stays blank");
      return;
    }
    std::string path = url->Value;
    // An address without its scheme ("www.example.org") goes to the browser as well.
    if (SameText(path.substr(0, 4), "www.")) return;
    if (HasScheme(path)) {
      if (!SameText(path.substr(0, 5), "file:") || path.find('%') != std::string::npos) return;  // a web address
      path = path.substr(5);
      while (path.size() > 1 && path[0] == '/' && (path[1] == '/' || (path.size() > 2 && path[2] == ':')))
        path.erase(0, 1);
    }
    CheckFile(s, *url, path, url->Value);
  }

 private:
  // `written` is the path as the plug-in opens it, `shown` what the line holds.
  void CheckFile(const tSection& s, const tLine& line, const std::string& written, const std::string& shown = {}) {
#ifndef _WIN32
    if (IsWindowsRooted(written)) {
      d_.Report().Warning(line.Number, s.Name,
                          Quoted(shown.empty() ? written : shown) + " is a Windows path: it cannot be looked up here");
      return;
    }
    std::string path = written;
    for (char& c : path)
      if (c == '\\') c = '/';
#else
    const std::string& path = written;
#endif
    const std::string full = IsRooted(path) ? path : hostDirectory_ + path;
    if (!FileExists(full))
      d_.Report().Error(
          line.Number, s.Name,
          "the document " + Quoted(shown.empty() ? written : shown) + " does not exist (looked for " + full +
              (IsRooted(path) ? std::string(")") : "; a relative path is taken from the host's working directory)"));
  }

  tDescription& d_;
  std::string hostDirectory_;
};

}  // namespace

void CheckDocuments(tDescription& d, const std::string& hostDirectory) {
  tDocumentCheck check(d, hostDirectory);
  for (const tSection* s : d.ReadSections()) {
    const std::string kind = d.KindOf(*s);
    if (kind == "RTF")
      check.CheckRtf(*s);
    else if (kind == "HTML")
      check.CheckHtml(*s);
  }
}

}  // namespace vindra::check
