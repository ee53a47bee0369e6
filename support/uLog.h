#pragma once
// The process-wide diagnostic log. A record goes to the log server through LogClient.dll when
// the host's configuration names one and the server takes it; otherwise it is appended as one
// line to an hourly file in a daily folder under "Logs" beside the host executable.
#include <mutex>
#include <string>

#include "base/Clock.h"
#include "base/DynamicLibrary.h"
#include "base/Platform.h"

namespace vindra {

class tCustomLog {
 public:
  tCustomLog() = default;
  virtual ~tCustomLog() = default;
  tCustomLog(const tCustomLog&) = delete;
  tCustomLog& operator=(const tCustomLog&) = delete;

  virtual bool WriteStamped(const std::string& text) = 0;

 protected:
  // Held from choosing the file until it is closed, so records never interleave.
  std::recursive_mutex Lock;
};

class tFileLog : public tCustomLog {
 public:
  explicit tFileLog(std::string fileName);

  bool WriteStamped(const std::string& text) override;
  virtual std::string GetFileName();
  virtual bool WriteStampedTo(const std::string& text, const std::string& channel);
  virtual bool WritePlain(const std::string& text);
  virtual bool WritePlainTo(const std::string& text, const std::string& channel);

  // A record is written in one call of at most this many bytes, its line end included: a
  // longer one loses the end of its text, never its CR LF.
  static constexpr size_t kMaxRecordBytes = 8191;

 protected:
  std::string FileName;

 private:
  bool WriteRecord(const std::string& text, bool stamped, const std::string& channel);
};

class tTimeSeparatedFileLog : public tFileLog {
 public:
  explicit tTimeSeparatedFileLog(std::string nameTemplate);
  // Formats the template with the clock, creates the directory and remembers the result.
  std::string GetFileName() override;

 protected:
  std::string NameTemplate;
};

class tUniLog : public tTimeSeparatedFileLog {
 public:
  tUniLog(std::string nameTemplate, const std::string& serverInit);
  ~tUniLog() override;

  bool WriteStamped(const std::string& text) override;
  bool WriteStampedTo(const std::string& text, const std::string& channel) override;
  bool WritePlain(const std::string& text) override;
  bool WritePlainTo(const std::string& text, const std::string& channel) override;

  bool ServerBound() const { return DLL_MessageToLogServer != nullptr; }

 private:
  using InitializeFn = ByteBool(VDR_STDCALL*)(const char* initText, std::int32_t reserved);
  using FinalizeFn = void(VDR_STDCALL*)();
  using MessageFn = ByteBool(VDR_STDCALL*)(double time, const char* hostExe, const char* module, const char* channel,
                                           const char* text);

  void ConnectLogServer(const std::string& initText);
  // True when the server took the record, so it needs no file line.
  bool OfferToServer(const std::string& text, const std::string& channel, bool stamped);

  DynamicLibrary ClientLibrary;
  InitializeFn DLL_Initialize = nullptr;
  FinalizeFn DLL_Finalize = nullptr;
  MessageFn DLL_MessageToLogServer = nullptr;
};

// Formats a file-name template: text between double quotes is literal; outside quotes YYYY,
// MM, DD and HH are the year, month, day and hour with leading zeros.
std::string FormatNameTemplate(const std::string& nameTemplate, const LocalDateTime& t);

// "HH:NN:SS.ZZZ " of the given moment.
std::string FormatTimeStamp(const LocalDateTime& t);

// Loads by the system's search order, then once more from the host executable's directory.
DynamicLibrary LoadLibraryNearHost(const std::string& name);

// The only way the rest of the system writes to the log. False when no log runs or the
// write raised a failure; never throws. Callable from any thread, also while another thread
// starts or stops the log: a record is written whole to the log that runs, or dropped.
bool LogMessage(const std::string& text);
// Starting and stopping wait for the records being written.
void StartLog();
void StopLog();
// The log itself, for the user-interface thread (tests, the log's own setup).
tUniLog* GlobalLog();

namespace uLog {
void Initialize();
void Finalize();
}  // namespace uLog

}  // namespace vindra
