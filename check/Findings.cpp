/*
 * Gathers what the checks report into one list, puts it in order and renders it as text. A tReport
 * adds its own file name to each finding and appends it to the tFindings it refers to, so that
 * list must outlive the report. SortByPlace reorders the same list in place; FormatFinding and
 * Summary only read.
 */
#include "check/Findings.h"

#include <algorithm>

namespace vindra::check {

int tFindings::Count(tSeverity severity) const {
  return static_cast<int>(
      std::count_if(items_.begin(), items_.end(), [&](const tFinding& f) { return f.Severity == severity; }));
}

void tFindings::SortByPlace() {
  // The file order is taken before sorting, because the sort moves the items that define it.
  std::vector<std::string> files;
  for (const tFinding& f : items_)
    if (std::find(files.begin(), files.end(), f.File) == files.end()) files.push_back(f.File);
  auto fileRank = [&](const tFinding& f) { return std::find(files.begin(), files.end(), f.File) - files.begin(); };
  std::stable_sort(items_.begin(), items_.end(), [&](const tFinding& a, const tFinding& b) {
    if (fileRank(a) != fileRank(b)) return fileRank(a) < fileRank(b);
    return a.Line < b.Line;
  });
}

void tReport::Add(tSeverity severity, int line, std::string_view section, std::string message) {
  findings_.Add(tFinding{file_, line, severity, std::string(section), std::move(message)});
}

void tReport::Error(int line, std::string_view section, std::string message) {
  Add(tSeverity::Error, line, section, std::move(message));
}
void tReport::Warning(int line, std::string_view section, std::string message) {
  Add(tSeverity::Warning, line, section, std::move(message));
}
void tReport::Note(int line, std::string_view section, std::string message) {
  Add(tSeverity::Note, line, section, std::move(message));
}

std::string FormatFinding(const tFinding& finding) {
  std::string text = finding.File + ":";
  if (finding.Line > 0) text += std::to_string(finding.Line) + ":";
  switch (finding.Severity) {
    case tSeverity::Error: text += " error: "; break;
    case tSeverity::Warning: text += " warning: "; break;
    case tSeverity::Note: text += " note: "; break;
  }
  if (!finding.Section.empty()) text += "[" + finding.Section + "] ";
  return text + finding.Message;
}

std::string Summary(const tFindings& findings) {
  // Only a count of 1 is singular, so zero gives "0 errors"; notes are not part of the summary.
  auto counted = [](int n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); };
  return counted(findings.Count(tSeverity::Error), "error") + ", " +
         counted(findings.Count(tSeverity::Warning), "warning");
}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted += text;
  quoted += '\'';
  return quoted;
}

}  // namespace vindra::check
