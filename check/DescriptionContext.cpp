/*
 * Parses a description file, classifies its sections and builds topics from them on demand. The
 * constructor also collects the engine's topic names, which IsTopicName then consults. Both caches
 * are keyed by section address, so callers must pass the sections held by this object's file, not
 * copies.
 */
#include "check/DescriptionContext.h"

#include <algorithm>

#include "base/AnsiText.h"
#include "base/Files.h"
#include "base/IniText.h"
#include "db/vdrDBTopic.h"
#include "engine/vdrEngine.h"

namespace vindra::check {

tDescription::tDescription(const std::string& path, tReport& report)
    : path_(path),
      bytes_(IniFileText(ReadWholeFile(path))),  // read as the plug-in reads it: a mark decides the encoding
      file_(bytes_),
      report_(report),
      engine_(std::make_unique<tVindraEngine>(path)) {
  for (const std::string& topic : engine_->Topics()) topicNames_.insert(AnsiUpperCase(topic));
}

// The topics go before the engine they were read through.
tDescription::~tDescription() { topics_.clear(); }

std::vector<const tSection*> tDescription::ReadSections() const {
  std::vector<const tSection*> read;
  // Find gives the last section of a name, so comparing addresses drops earlier ones: of [A], [B],
  // [a] it keeps B and a.
  for (const tSection& s : file_.Sections())
    if (file_.Find(s.Name) == &s) read.push_back(&s);
  return read;
}

bool tDescription::IsTopicName(std::string_view name) const { return topicNames_.count(AnsiUpperCase(name)) > 0; }

// The menu's own rules: the root is "Main" (any letter case), a sub-menu any section whose
// name holds ".menu" (letter case counts).
bool tDescription::IsSubMenuName(std::string_view name) { return name.find(".menu") != std::string_view::npos; }
bool tDescription::IsMenuName(std::string_view name) { return SameText(name, "Main") || IsSubMenuName(name); }
bool tDescription::IsFormName(std::string_view name) { return SameText(name, "Form"); }

std::string tDescription::KindOf(const tSection& section) const {
  const std::string baseType = section.Value("BaseType");
  if (baseType.empty() || !FindTopicKind(baseType)) return {};
  // The registered spelling is returned, not the file's, because IsDatabaseKind compares exactly:
  // "ado" must come out as "ADO".
  for (const std::string& kind : RegisteredTopicKinds())
    if (SameText(kind, baseType)) return kind;
  return {};
}

std::string tDescription::KindList() const {
  std::string list;
  for (const std::string& kind : RegisteredTopicKinds()) list += (list.empty() ? "" : ", ") + kind;
  return list;
}

tDBSearchTopic* tDescription::DBTopic(const tSection& section) {
  // A topic of another kind is cached too, so a repeated call makes no second one; the final cast
  // gives null for it.
  auto found = topics_.find(&section);
  if (found == topics_.end()) {
    std::unique_ptr<tCustomTopic> topic = engine_->CreateTopic(section.Name);
    if (auto* db = dynamic_cast<tDBSearchTopic*>(topic.get())) db->LoadDescription(*engine_, "");
    found = topics_.emplace(&section, std::move(topic)).first;
  }
  return dynamic_cast<tDBSearchTopic*>(found->second.get());
}

const tDBTopicDescription& tDescription::DBDescription(const tSection& section) {
  // References into a std::map survive later insertions, so the result stays valid as long as this
  // object.
  auto found = descriptions_.find(&section);
  if (found == descriptions_.end()) found = descriptions_.emplace(&section, ReadDBTopicDescription(section)).first;
  return found->second;
}

std::optional<int> NumberedKey(std::string_view key, std::string_view prefix, std::string_view suffix) {
  // At least one character must remain for the number, which also keeps the substr calls in range:
  // "Param12" with prefix "Param" and no suffix leaves "12".
  if (key.size() <= prefix.size() + suffix.size()) return std::nullopt;
  if (!SameText(key.substr(0, prefix.size()), prefix)) return std::nullopt;
  if (!SameText(key.substr(key.size() - suffix.size()), suffix)) return std::nullopt;
  std::string_view digits = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
  // At most six digits keeps std::stoi within int; "0" and "07" fail on their first digit.
  if (digits.empty() || digits.front() < '1' || digits.front() > '9' || digits.size() > 6) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return std::stoi(std::string(digits));
}

std::string ParamName(int n) { return "Param" + std::to_string(n); }

}  // namespace vindra::check
