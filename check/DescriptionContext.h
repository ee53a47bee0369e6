#pragma once
// What the checks of one description file share: the file with its lines, the report, an
// engine on the file, and the topic objects that the plug-in's own kinds make from it.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/IntegerText.h"  // ReadInteger, as the checks judge numbers
#include "check/DescriptionCheck.h"
#include "check/DescriptionFile.h"
#include "check/Findings.h"
#include "description/DBTopicDescription.h"

namespace vindra {
class tCustomTopic;
class tDBSearchTopic;
class tVindraEngine;
}  // namespace vindra

namespace vindra::check {

class tDescription {
 public:
  // Reads the file; throws FileError when it cannot be read.
  tDescription(const std::string& path, tReport& report);
  ~tDescription();
  tDescription(const tDescription&) = delete;
  tDescription& operator=(const tDescription&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& Bytes() const { return bytes_; }
  const tIniFile& File() const { return file_; }
  tReport& Report() { return report_; }
  tVindraEngine& Engine() { return *engine_; }

  // The sections the plug-in reads, in file order: of a name given twice only the last.
  std::vector<const tSection*> ReadSections() const;
  const tSection* Find(std::string_view name) const { return file_.Find(name); }

  // Sections as the plug-in tells them apart.
  bool IsTopicName(std::string_view name) const;  // the engine lists it as a topic
  static bool IsMenuName(std::string_view name);  // "Main" or a ".menu" section
  static bool IsSubMenuName(std::string_view name);
  static bool IsFormName(std::string_view name);

  // The registered kind that the section's BaseType names, spelled as registered; empty when
  // it names none.
  std::string KindOf(const tSection& section) const;
  // "ADO, HTML, IB, RTF"
  std::string KindList() const;
  static bool IsDatabaseKind(std::string_view kind) { return kind == "IB" || kind == "ADO"; }

  // The database topic its kind makes from the section, with the description read as when the
  // engine shows it; null for a section of another kind. The engine reads the whole file for
  // every section, so the checks make one only where the kind's own reading is needed (the
  // connection), not one per topic.
  tDBSearchTopic* DBTopic(const tSection& section);
  // The section read as a database topic reads its description, once per section.
  const tDBTopicDescription& DBDescription(const tSection& section);

 private:
  std::string path_;
  std::string bytes_;
  tIniFile file_;
  tReport& report_;
  std::unique_ptr<tVindraEngine> engine_;
  std::set<std::string> topicNames_;  // upper-cased, as the engine lists them
  std::map<const tSection*, std::unique_ptr<tCustomTopic>> topics_;
  std::map<const tSection*, tDBTopicDescription> descriptions_;
};

// Each check adds its findings to the description's report.
void CheckFileLayout(tDescription& d);
void CheckSectionKeys(tDescription& d);
void CheckUnusedSections(tDescription& d);
void CheckMenus(tDescription& d);
void CheckDocuments(tDescription& d, const std::string& hostDirectory);
void CheckDatabaseTopics(tDescription& d);
tDescriptionCounts CheckStatements(tDescription& d);

// Helpers of the checks.

// A key written as <prefix><number><suffix> (number 1, 2, ... without leading zeros), letter
// case ignored: its number, else nullopt.
std::optional<int> NumberedKey(std::string_view key, std::string_view prefix, std::string_view suffix);
// "Param3"
std::string ParamName(int n);

}  // namespace vindra::check
