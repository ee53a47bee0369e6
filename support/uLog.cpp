/*
 * Keeps one log for the whole module and sends each record either to a log server's client library
 * or to an hourly file. Initialize routes dropped failures to LogMessage, StartLog creates the
 * log, and Finalize undoes both. LogMessage holds the lifetime lock shared while it writes;
 * starting and stopping hold it alone. A record is offered to the server first and goes to the
 * file when the server is absent or declines it.
 */
#include "support/uLog.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "base/Failure.h"
#include "base/Files.h"
#include "base/Paths.h"
#include "base/Profile.h"

namespace vindra {
namespace {

// Created by the unit's initialisation, so it outlives the unit's finalisation.
struct LogState {
  // Writers (a search on a worker thread among them) hold it shared while they use the log;
  // starting and stopping hold it alone, so the log never goes while a record is written.
  std::shared_mutex lifetime;
  // Null while the log is stopped; LogMessage then returns false.
  std::unique_ptr<tUniLog> globalLog;
  // StartLog fills both names before it creates the log, which sends them to the server with every
  // record offered.
  std::string hostExeName;
  std::string moduleFileName;
};

LogState& State() {
  static LogState state;
  return state;
}

std::string TwoDigits(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// The settings file is the host's path with .ini for its extension. moduleFileName must be set
// before this call; the text returned becomes the log's serverInit.
std::string ReadDebugSetting() {
  return ReadProfileString(ChangeFileExt(HostExecutablePath(), ".ini"), "Debug", State().moduleFileName);
}

// The path template of the hourly files: "<host dir>Logs\" YYYY "_" MM "_" DD "\" HH "_<module>.log".
std::string BuildNameTemplate(const std::string& hostDir, const std::string& module) {
  // Fixed parts are quoted so that letters such as MM or HH in a directory name are not read as
  // fields. hostDir must end with a separator.
  const std::string sep(1, kPathDelim);
  return "\"" + hostDir + "Logs" + sep + "\"YYYY\"_\"MM\"_\"DD\"" + sep + "\"HH\"_" + module + ".log\"";
}

}  // namespace

// --- tFileLog ---------------------------------------------------------------------------

tFileLog::tFileLog(std::string fileName) : FileName(std::move(fileName)) {}

std::string tFileLog::GetFileName() { return FileName; }

bool tFileLog::WriteStamped(const std::string& text) { return WriteRecord(text, true, {}); }
bool tFileLog::WriteStampedTo(const std::string& text, const std::string& channel) { return WriteRecord(text, true, channel); }
bool tFileLog::WritePlain(const std::string& text) { return WriteRecord(text, false, {}); }
bool tFileLog::WritePlainTo(const std::string& text, const std::string& channel) { return WriteRecord(text, false, channel); }

bool tFileLog::WriteRecord(const std::string& text, bool stamped, const std::string& channel) {
  // The mutex is recursive because the hourly log's GetFileName locks it again.
  std::lock_guard<std::recursive_mutex> guard(Lock);
  std::string name = GetFileName();
  // A channel gets a file of its own beside the main one: 07_a.log with channel sql becomes
  // sql_07_a.log. An empty name stays empty, or the record would land in a file called "sql_" in
  // the working directory.
  if (!channel.empty() && !name.empty()) name = ExtractFilePath(name) + channel + "_" + ExtractFileName(name);
  if (name.empty()) return false;
  AppendOnlyFile file(name);
  if (!file.IsOpen()) return false;
  std::string record = stamped ? FormatTimeStamp(NowLocal()) : std::string();
  record += text;
  // A long record is cut before its line end, so the next record still starts a line of its own.
  constexpr std::string_view kLineEnd = "\r\n";
  if (record.size() > kMaxRecordBytes - kLineEnd.size()) record.resize(kMaxRecordBytes - kLineEnd.size());
  record += kLineEnd;
  return file.Write(record);
}

// --- tTimeSeparatedFileLog --------------------------------------------------------------

tTimeSeparatedFileLog::tTimeSeparatedFileLog(std::string nameTemplate)
    : tFileLog(std::string()), NameTemplate(std::move(nameTemplate)) {}

std::string tTimeSeparatedFileLog::GetFileName() {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  std::string name = FormatNameTemplate(NameTemplate, NowLocal());
  // The name is worked out afresh for each record, so a new hour starts a new file. If the
  // directory cannot be made, the empty name makes WriteRecord return false.
  FileName = ForceDirectories(ExtractFilePath(name)) ? name : std::string();
  return FileName;
}

// --- tUniLog ----------------------------------------------------------------------------

tUniLog::tUniLog(std::string nameTemplate, const std::string& serverInit)
    : tTimeSeparatedFileLog(std::move(nameTemplate)) {
  if (!serverInit.empty()) ConnectLogServer(serverInit);
}

tUniLog::~tUniLog() {
  // DLL_Finalize is set only after a complete connection, so it also tells whether there is one.
  // It must run before its library is released.
  if (DLL_Finalize) {
    DLL_Finalize();
    ClientLibrary.Release();
  }
}

void tUniLog::ConnectLogServer(const std::string& initText) {
  ClientLibrary = LoadLibraryNearHost("LogClient.dll");
  if (!ClientLibrary) return;
  auto initialize = ClientLibrary.Function<InitializeFn>("DLL_Initialize");
  auto finalize = ClientLibrary.Function<FinalizeFn>("DLL_Finalize");
  auto message = ClientLibrary.Function<MessageFn>("DLL_MessageToLogServer");
  // All three functions or none: the members are assigned after this test, so a partial library
  // leaves the log writing to files.
  if (!initialize || !finalize || !message) {
    ClientLibrary.Release();
    return;
  }
  DLL_Initialize = initialize;
  DLL_Finalize = finalize;
  DLL_MessageToLogServer = message;
  DLL_Initialize(initText.c_str(), 500);  // its answer does not decide anything
}

bool tUniLog::OfferToServer(const std::string& text, const std::string& channel, bool stamped) {
  if (!DLL_MessageToLogServer) return false;
  double time = stamped ? ToDateTimeValue(NowLocal()) : 0.0;
  // Only the low byte of the answer counts: 0x101 means taken, 0x100 does not.
  return (DLL_MessageToLogServer(time, State().hostExeName.c_str(), State().moduleFileName.c_str(), channel.c_str(),
                                 text.c_str()) &
          0xFF) != 0;
}

bool tUniLog::WriteStamped(const std::string& text) {
  // The file is written only when the server has not taken the record. The three writers below
  // follow the same order.
  return OfferToServer(text, {}, true) || tTimeSeparatedFileLog::WriteStamped(text);
}
bool tUniLog::WriteStampedTo(const std::string& text, const std::string& channel) {
  return OfferToServer(text, channel, true) || tTimeSeparatedFileLog::WriteStampedTo(text, channel);
}
bool tUniLog::WritePlain(const std::string& text) {
  return OfferToServer(text, {}, false) || tTimeSeparatedFileLog::WritePlain(text);
}
bool tUniLog::WritePlainTo(const std::string& text, const std::string& channel) {
  return OfferToServer(text, channel, false) || tTimeSeparatedFileLog::WritePlainTo(text, channel);
}

// --- free functions ---------------------------------------------------------------------

std::string FormatNameTemplate(const std::string& nameTemplate, const LocalDateTime& t) {
  std::string out;
  const size_t n = nameTemplate.size();
  for (size_t i = 0; i < n;) {
    char c = nameTemplate[i];
    if (c == '"') {
      size_t close = nameTemplate.find('"', i + 1);
      // An unclosed quote runs to the end of the template. Closed quotes are dropped and their
      // text is copied as it is: "a_"HH at hour 7 gives a_07.
      if (close == std::string::npos) close = n;
      out.append(nameTemplate, i + 1, close - i - 1);
      i = close + 1;
    } else if (nameTemplate.compare(i, 4, "YYYY") == 0) {
      char b[8];
      std::snprintf(b, sizeof b, "%04d", t.year);
      out += b;
      i += 4;
    } else if (nameTemplate.compare(i, 2, "MM") == 0) {
      out += TwoDigits(t.month), i += 2;
    } else if (nameTemplate.compare(i, 2, "DD") == 0) {
      out += TwoDigits(t.day), i += 2;
    } else if (nameTemplate.compare(i, 2, "HH") == 0) {
      out += TwoDigits(t.hour), i += 2;
    } else {
      out += c, ++i;
    }
  }
  return out;
}

std::string FormatTimeStamp(const LocalDateTime& t) {
  char b[32];
  // Time of day with a trailing space, such as 09:05:03.007; the day is in the log file's
  // directory name.
  std::snprintf(b, sizeof b, "%02d:%02d:%02d.%03d ", t.hour, t.minute, t.second, t.millisecond);
  return b;
}

DynamicLibrary LoadLibraryNearHost(const std::string& name) {
  DynamicLibrary library = DynamicLibrary::Load(name);
  // The second try looks beside the host program, and only for a name given without a path.
  if (!library && ExtractFilePath(name).empty())
    library = DynamicLibrary::Load(ExtractFilePath(HostExecutablePath()) + name);
  return library;
}

bool LogMessage(const std::string& text) {
  std::shared_lock lock(State().lifetime);
  tUniLog* log = State().globalLog.get();
  if (!log) return false;
  try {
    // The writer's own answer is not passed on: true means that a log was running and nothing was
    // thrown.
    log->WriteStamped(text);
    return true;
  } catch (...) {
    return false;
  }
}

void StartLog() {
  // Nothing that starting does writes to the log, which would wait for this lock forever.
  std::unique_lock lock(State().lifetime);
  // A second start keeps the running log.
  if (State().globalLog) return;
  try {
    const std::string hostExe = HostExecutablePath();
    State().hostExeName = ExtractFileName(hostExe);
    State().moduleFileName = ExtractFileName(OwnModulePath());
    if (State().moduleFileName.empty()) return;
    std::string nameTemplate = BuildNameTemplate(ExtractFilePath(hostExe), State().moduleFileName);
    State().globalLog = std::make_unique<tUniLog>(std::move(nameTemplate), ReadDebugSetting());
  } catch (...) {
    // After a failure there is no log, and a later StartLog may try again.
    State().globalLog.reset();
  }
}

void StopLog() {
  std::unique_lock lock(State().lifetime);
  // Destroying the log calls DLL_Finalize under the exclusive lock, so nothing on that path may
  // call LogMessage on this thread.
  State().globalLog.reset();
}

// Takes no lock, and the log keeps ownership: the caller must not use the pointer once StopLog may
// run.
tUniLog* GlobalLog() { return State().globalLog.get(); }

namespace uLog {
void Initialize() {
  State();
  SetDroppedFailureSink([](const std::string& text) { LogMessage(text); });
}
void Finalize() {
  // The sink goes first, so a failure dropped while the log stops cannot come back to LogMessage
  // and wait for the lock StopLog holds.
  SetDroppedFailureSink(nullptr);
  StopLog();  // a host that never called PluginDone still gets DLL_Finalize and its library released
  // Taken only after StopLog has released it, since the mutex is not recursive.
  std::unique_lock lock(State().lifetime);
  State().hostExeName.clear();
  State().moduleFileName.clear();
}
}  // namespace uLog

}  // namespace vindra
