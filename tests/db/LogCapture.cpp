/*
 * Sends the log into a scratch directory for as long as an instance lives, and rebuilds the
 * records by joining the files under Logs and cutting the text at the time stamps.
 */
#include "tests/db/LogCapture.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include "base/Paths.h"
#include "support/uLog.h"

namespace vindra::test {

LogCapture::LogCapture() {
  OverrideHostExecutablePath(dir_.File("host.exe"));
  OverrideOwnModulePath(dir_.File("Vindra.dll"));
  StartLog();
}

LogCapture::~LogCapture() {
  // The log stops while the overrides and the directory still stand; dir_ is removed after this
  // body.
  StopLog();
  ClearPathOverrides();
}

std::vector<std::string> LogCapture::Records() const {
  std::vector<std::string> files;
  if (!std::filesystem::exists(dir_.Path() + "Logs")) return {};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.Path() + "Logs"))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  // Directory iteration has no set order; sorting by path makes the joined text repeatable.
  std::sort(files.begin(), files.end());
  std::string text;
  for (const auto& file : files) text += Slurp(file);
  // A record starts with "HH:NN:SS.ZZZ " at the start of the text or after a CR LF.
  static const std::regex stamp("(^|\r\n)[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} ");
  std::vector<std::string> records;
  std::vector<std::pair<size_t, size_t>> starts;  // (match position, text start)
  for (auto it = std::sregex_iterator(text.begin(), text.end(), stamp); it != std::sregex_iterator(); ++it)
    starts.emplace_back(static_cast<size_t>(it->position()), static_cast<size_t>(it->position() + it->length()));
  for (size_t i = 0; i < starts.size(); ++i) {
    // A match includes the CR LF before its stamp: in "10:00:00.000 a\r\n10:00:00.001 b\r\n" the
    // first record ends at 14, giving "a"; the last keeps its CR LF until stripped.
    size_t end = i + 1 < starts.size() ? starts[i + 1].first : text.size();
    std::string record = text.substr(starts[i].second, end - starts[i].second);
    if (record.size() >= 2 && record.compare(record.size() - 2, 2, "\r\n") == 0) record.resize(record.size() - 2);
    records.push_back(record);
  }
  return records;
}

std::string LogCapture::All() const {
  std::string all;
  for (const auto& r : Records()) all += r + "\n";
  return all;
}

}  // namespace vindra::test
