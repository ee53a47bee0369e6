#pragma once
// The engine behind the exports: it knows the topic sections of the description file, creates
// topics of the registered kinds, keeps the current topic and reads sections for everybody else.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/IniText.h"
#include "base/TextList.h"

namespace vindra {

class tVindraEngine;

enum tCloseReason : std::uint8_t { closeHide = 1, closeRelease = 2 };

inline constexpr const char* kRestoreParam = "-restore";

// Base of every topic kind. The kinds are created through their registered class with the
// topic's section name; the base operations do nothing.
class tCustomTopic {
 public:
  explicit tCustomTopic(std::string name) : name_(std::move(name)) {}
  virtual ~tCustomTopic() = default;
  tCustomTopic(const tCustomTopic&) = delete;
  tCustomTopic& operator=(const tCustomTopic&) = delete;

  // The section name, spelled as the caller asked for it; empty for the menu and address topics.
  const std::string& Name() const { return name_; }

  virtual std::string GetTitle() { return {}; }
  virtual std::int32_t Show(tVindraEngine& engine, const std::string& param) { return 0; }
  virtual std::int32_t ShowAddress(tVindraEngine& engine, const std::string& address) { return 0; }
  virtual void Close(tCloseReason reason) {}
  // One log record: "Topic: <name>", CR LF, fifteen blanks, the text.
  virtual void Log(const std::string& text);

 private:
  std::string name_;
};

// A topic kind: creates a topic of that kind with a section name.
using tTopicClass = std::unique_ptr<tCustomTopic> (*)(const std::string& name);

template <class Topic>
std::unique_ptr<tCustomTopic> CreateTopicOf(const std::string& name) {
  return std::make_unique<Topic>(name);
}

// 0 when added; -1 when a kind of that name (in any letter case) is registered already.
std::int32_t RegisterTopicKind(const std::string& kind, tTopicClass topicClass);
// The class registered under the name (without regard to case), or null.
tTopicClass FindTopicKind(const std::string& kind);
// The names of the registered kinds, in the registry's order (sorted without regard to case).
std::vector<std::string> RegisteredTopicKinds();

// Shown for an empty topic name while no topic is current; not owned by the engine.
tCustomTopic* DefaultTopic();
void SetDefaultTopic(tCustomTopic* topic);

class tVindraEngine {
 public:
  explicit tVindraEngine(std::string fileName);
  ~tVindraEngine();
  tVindraEngine(const tVindraEngine&) = delete;
  tVindraEngine& operator=(const tVindraEngine&) = delete;

  const std::string& FileName() const { return fileName_; }
  const std::vector<std::string>& Topics() const { return topics_; }
  tCustomTopic* CurrentTopic() const { return currentTopic_.get(); }

  // One subscriber, called with the engine when it is destroyed.
  std::function<void(tVindraEngine&)> OnDestroy;

  // Replaces `values` with the lines of the section ("key=value", file order); null reads nothing.
  // A file with a byte-order mark (UTF-8, UTF-16) is read as its text in the ANSI code page.
  void ReadSection(const std::string& section, TextList* values) const;
  // The whole file parsed once, for a reader of many sections (the topic menu): the same
  // sections ReadSection gives, without reading the file again for each.
  IniText ReadDescription() const;
  // Writes keys of one section into the description file in one step, changing only the
  // lines of those keys (or adding them) and keeping every other byte (WriteIniValues). An
  // unchanged file is not written. Throws FileError, leaving the file as it was, when it
  // cannot be read, is UTF-16 text, is read-only or cannot be replaced.
  void WriteSection(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values) const;

  // ClearTopics, then ListTopics.
  void LoadTopics();
  // Lists the file's topic sections again; the current topic stays.
  void ListTopics();
  // Empties the list and destroys the current and the closed topic, without a Close.
  void ClearTopics();
  // Destroys the current and the closed topic, without a Close; the list stays.
  void DropCurrentTopic();
  std::unique_ptr<tCustomTopic> CreateTopic(const std::string& section) const;
  void ShowTopic(const std::string& name);
  void OpenAddress(const std::string& address);
  void CloseTopic(tCloseReason reason);
  void NotifyDestroy();

 private:
  std::string ReadDescriptionFile() const;
  bool IsTopicSection(const std::string& name) const;

  std::string fileName_;
  std::vector<std::string> topics_;
  std::unique_ptr<tCustomTopic> currentTopic_;
  // The topic closed last: kept until another one is closed or the topics are cleared.
  std::unique_ptr<tCustomTopic> closedTopic_;
};

namespace vdrEngine {
void Initialize();
void Finalize();
}  // namespace vdrEngine

}  // namespace vindra
