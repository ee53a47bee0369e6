#include "engine/vdrEngine.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "base/AnsiText.h"
#include "base/Failure.h"
#include "base/Files.h"
#include "base/IniText.h"
#include "support/uLog.h"

namespace vindra {
namespace {

// The registry of topic kinds, sorted by name without regard to case, searched by bisection.
class TopicKindRegistry {
 public:
  std::int32_t Register(const std::string& kind, tTopicClass topicClass) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = LowerBound(kind);
    if (it != kinds_.end() && CompareText(it->first, kind) == 0) return -1;
    kinds_.insert(it, {kind, topicClass});
    return 0;
  }

  tTopicClass Find(const std::string& kind) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = LowerBound(kind);
    return it != kinds_.end() && CompareText(it->first, kind) == 0 ? it->second : nullptr;
  }

  std::vector<std::string> Names() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> names;
    for (const Entry& e : kinds_) names.push_back(e.first);
    return names;
  }

  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    kinds_.clear();
  }

 private:
  using Entry = std::pair<std::string, tTopicClass>;
  std::vector<Entry>::iterator LowerBound(const std::string& kind) {
    return std::lower_bound(kinds_.begin(), kinds_.end(), kind,
                            [](const Entry& e, const std::string& k) { return CompareText(e.first, k) < 0; });
  }

  std::mutex lock_;
  std::vector<Entry> kinds_;
};

TopicKindRegistry& TopicKinds() {
  static TopicKindRegistry registry;
  return registry;
}
tCustomTopic* g_defaultTopic = nullptr;

constexpr const char* kTopicMarker = ".dsc";
constexpr const char* kBaseTypeKey = "BaseType";

}  // namespace

void tCustomTopic::Log(const std::string& text) {
  LogMessage("Topic: " + name_ + "\r\n" + std::string(15, ' ') + text);
}

std::int32_t RegisterTopicKind(const std::string& kind, tTopicClass topicClass) {
  return TopicKinds().Register(kind, topicClass);
}

tTopicClass FindTopicKind(const std::string& kind) { return kind.empty() ? nullptr : TopicKinds().Find(kind); }

std::vector<std::string> RegisteredTopicKinds() { return TopicKinds().Names(); }

tCustomTopic* DefaultTopic() { return g_defaultTopic; }
void SetDefaultTopic(tCustomTopic* topic) { g_defaultTopic = topic; }

// --- tVindraEngine ----------------------------------------------------------------------

tVindraEngine::tVindraEngine(std::string fileName) : fileName_(std::move(fileName)) { LoadTopics(); }

// The topics go before the windows: a topic that refers to its view or window never meets
// a destroyed one.
tVindraEngine::~tVindraEngine() {
  ClearTopics();
  NotifyDestroy();
}

std::string tVindraEngine::ReadDescriptionFile() const {
  try {
    return IniFileText(ReadWholeFile(fileName_));
  } catch (const FileError&) {
    return {};  // a missing or unreadable file reads as an empty one
  }
}

void tVindraEngine::ReadSection(const std::string& section, TextList* values) const {
  if (!values) return;
  values->Lines() = ReadIniSection(ReadDescriptionFile(), section);
}

IniText tVindraEngine::ReadDescription() const { return IniText::Parse(ReadDescriptionFile()); }

void tVindraEngine::WriteSection(const std::string& section,
                                 const std::vector<std::pair<std::string, std::string>>& values) const {
  // A file that exists but cannot be read is left alone: writing would lose its contents.
  const std::string bytes = FileExists(fileName_) ? ReadWholeFile(fileName_) : std::string();
  const std::optional<std::string> written = WriteIniValues(bytes, section, values);
  if (!written)
    throw FileError("the description file " + fileName_ + " is UTF-16 text, which is read but never written back");
  if (*written != bytes) ReplaceFileContents(fileName_, *written);
}

bool tVindraEngine::IsTopicSection(const std::string& name) const {
  return name.find(kTopicMarker) != std::string::npos;
}

void tVindraEngine::LoadTopics() {
  ClearTopics();
  ListTopics();
}

void tVindraEngine::ListTopics() {
  topics_.clear();
  // A name given twice is listed once, where it first stands: one look-up per section.
  std::unordered_set<std::string> listed;
  for (std::string& name : ReadIniSectionNames(ReadDescriptionFile())) {
    if (IsTopicSection(name) && listed.insert(AnsiUpperCase(name)).second) topics_.push_back(std::move(name));
  }
}

void tVindraEngine::ClearTopics() {
  topics_.clear();
  DropCurrentTopic();
}

void tVindraEngine::DropCurrentTopic() {
  currentTopic_.reset();
  closedTopic_.reset();
}

std::unique_ptr<tCustomTopic> tVindraEngine::CreateTopic(const std::string& section) const {
  TextList lines;
  ReadSection(section, &lines);
  tTopicClass topicClass = FindTopicKind(lines.Value(kBaseTypeKey));
  return topicClass ? topicClass(section) : nullptr;
}

void tVindraEngine::ShowTopic(const std::string& name) {
  if (!name.empty() && currentTopic_ && currentTopic_->Name() != name) CloseTopic(closeRelease);
  if (currentTopic_) {
    currentTopic_->Show(*this, kRestoreParam);
    return;
  }
  bool isTopic = std::any_of(topics_.begin(), topics_.end(), [&](const std::string& t) { return SameText(t, name); });
  if (isTopic && !name.empty()) {
    currentTopic_ = CreateTopic(name);
    if (currentTopic_) currentTopic_->Show(*this, "");
    return;
  }
  if (name.empty() && g_defaultTopic) {
    try {
      g_defaultTopic->Show(*this, "");
    } catch (...) {
      // The menu's own failures never reach the host.
      ReportDroppedFailure("Showing the menu");
    }
  }
}

void tVindraEngine::OpenAddress(const std::string& address) {
  tTopicClass html = FindTopicKind("HTML");
  if (!html) return;
  std::unique_ptr<tCustomTopic> topic = html("");
  topic->ShowAddress(*this, address);
}

void tVindraEngine::CloseTopic(tCloseReason reason) {
  if (!currentTopic_) return;
  // The engine lets go of the topic; it stays alive until the next topic replaces it, so a
  // closed topic is never released while its own Close or a view still refers to it.
  std::unique_ptr<tCustomTopic> closing = std::move(currentTopic_);
  closing->Close(reason);
  closedTopic_ = std::move(closing);
}

void tVindraEngine::NotifyDestroy() {
  if (OnDestroy) OnDestroy(*this);
}

namespace vdrEngine {
void Initialize() {
  g_defaultTopic = nullptr;
  TopicKinds();
  TopicKinds().Clear();
}
void Finalize() { TopicKinds().Clear(); }
}  // namespace vdrEngine

}  // namespace vindra
