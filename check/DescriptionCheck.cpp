/*
 * Runs the checks one after another on a single shared tDescription, whose report gathers their
 * findings.
 */
#include "check/DescriptionCheck.h"

#include "base/Files.h"
#include "check/DescriptionContext.h"

namespace vindra::check {

tDescriptionCounts CheckDescription(const std::string& path, const tDescriptionOptions& options, tFindings& findings) {
  tReport report(findings, path);
  // Declared outside the try so that it outlives it: only a failed read becomes a finding here,
  // with both counts left at 0.
  std::unique_ptr<tDescription> d;
  try {
    d = std::make_unique<tDescription>(path, report);
  } catch (const FileError& e) {
    report.Error(0, {}, std::string("the file cannot be read: ") + e.what());
    return {};
  }
  CheckFileLayout(*d);
  CheckSectionKeys(*d);
  CheckMenus(*d);
  CheckDocuments(*d, options.HostDirectory);
  CheckDatabaseTopics(*d);
  CheckUnusedSections(*d);
  return options.Connect ? CheckStatements(*d) : tDescriptionCounts{};
}

}  // namespace vindra::check
