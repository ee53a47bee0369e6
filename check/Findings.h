#pragma once
// What the checker finds, one finding a line in the form editors and build tools jump from:
//   FILE:LINE: error|warning|note: [SECTION] message
// Messages are text in the ANSI code page, like the files they quote.
#include <string>
#include <string_view>
#include <vector>

namespace vindra::check {

enum class tSeverity { Error, Warning, Note };

struct tFinding {
  std::string File;  // as the user named it
  int Line = 0;      // 1-based; 0 for the file as a whole
  tSeverity Severity = tSeverity::Error;
  std::string Section;  // empty outside a section
  std::string Message;
};

// The findings of one run, over one or more files.
class tFindings {
 public:
  void Add(tFinding finding) { items_.push_back(std::move(finding)); }
  const std::vector<tFinding>& Items() const { return items_; }
  int Count(tSeverity severity) const;
  // Each file's findings by line (findings of a line in the order they were made); the files
  // in the order they first appear.
  void SortByPlace();

 private:
  std::vector<tFinding> items_;
};

// Findings about one file.
class tReport {
 public:
  tReport(tFindings& findings, std::string file) : findings_(findings), file_(std::move(file)) {}
  const std::string& File() const { return file_; }
  void Error(int line, std::string_view section, std::string message);
  void Warning(int line, std::string_view section, std::string message);
  void Note(int line, std::string_view section, std::string message);

 private:
  void Add(tSeverity severity, int line, std::string_view section, std::string message);
  tFindings& findings_;
  std::string file_;
};

// "Vindra.ini:12: error: [Codes.dsc] message"; the line is left out for 0, the brackets for no
// section.
std::string FormatFinding(const tFinding& finding);
// "1 error, 2 warnings"
std::string Summary(const tFindings& findings);

// A text quoted in a message: in single quotes.
std::string Quoted(std::string_view text);

}  // namespace vindra::check
