#include "db/vdrSearchOutcome.h"

#include <optional>
#include <string_view>
#include <vector>

#include "base/AnsiText.h"
#include "db/vdrDataAccess.h"
#include "support/uTranslatorStrings.h"

namespace vindra {
namespace {

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    if (end != 0) lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Firebird opens a statement's failure with heads that say only that SQL failed ("Dynamic
// SQL Error", "SQL error code = -204"); the words come after them.
bool IsGenericHead(std::string_view line) {
  line = TrimView(line);
  return SameText(line, "Dynamic SQL Error") || SameText(line.substr(0, 14), "SQL error code");
}

// A line without a blank after the telling one is the name it speaks of (Firebird writes
// "Table unknown", then "NOWHERE").
bool IsName(std::string_view line) { return !line.empty() && line.find(' ') == std::string_view::npos; }

// The first telling line of a driver's text: generic heads skipped, the name it speaks of
// joined to it, and without the "[state] " that the ODBC binding writes before each of its
// records: the state is for the log, the words are for the user.
std::string TellingLine(const tSearchFailure& failure) {
  const std::vector<std::string_view> lines = Lines(failure.Text);
  size_t at = 0;
  while (at + 1 < lines.size() && IsGenericHead(lines[at])) ++at;
  if (at == lines.size()) return {};
  std::string_view text = lines[at];
  const std::string statePrefix = "[" + failure.SqlState + "] ";
  if (!failure.SqlState.empty() && text.starts_with(statePrefix)) text.remove_prefix(statePrefix.size());
  std::string line(text);
  if (at > 0 && at + 1 < lines.size() && IsName(lines[at + 1])) line += ": " + std::string(lines[at + 1]);
  return line;
}

// Codes of the MySQL and MariaDB client library, which reports them with the general state
// HY000: the server cannot be reached (2002, 2003, 2005), or was lost or has gone (2013, 2006).
bool IsMySqlNoServer(std::int64_t code) { return code == 2002 || code == 2003 || code == 2005; }
bool IsMySqlLost(std::int64_t code) { return code == 2013 || code == 2006; }

// psqlODBC reports every failed connect as 08001, a refused login too: the server's words tell.
bool SaysLoginRefused(std::string_view text) {
  return text.find("authentication failed") != std::string_view::npos ||
         text.find("no pg_hba.conf entry") != std::string_view::npos;
}

// A failure to reach the server, to log in or to stay connected, told in the user's words by
// the class of its SQLSTATE (28: authorization, 08: connection, 57P: the server going away) or
// the client's own code; the
// driver's text, which names hosts and users, goes to the log only. Any other failure: none.
std::optional<MessageId> ConnectionReason(const tSearchFailure& failure) {
  const std::string& state = failure.SqlState;
  const bool connecting = failure.Step == tSearchStep::Connect;
  if (state.starts_with("28") || (connecting && SaysLoginRefused(failure.Text))) return msgLoginRefused;
  // PostgreSQL's 57P01-57P03: the server is shutting down, went down, or is not up yet.
  const bool serverGoing = state.starts_with("57P");
  const bool connectionClass = state.starts_with("08") || serverGoing ||
                               (state == "HY000" && (IsMySqlNoServer(failure.NativeCode) ||
                                                     IsMySqlLost(failure.NativeCode)));
  if (connecting && (connectionClass || state == "HYT00")) return msgNoServerConnection;
  if (connectionClass) return msgConnectionLost;
  return std::nullopt;
}

}  // namespace

const char* SearchStepName(tSearchStep step) {
  switch (step) {
    case tSearchStep::Connect: return "connect";
    case tSearchStep::Prepare: return "prepare";
    case tSearchStep::Execute: return "execute";
    case tSearchStep::Fetch: return "fetch";
  }
  return "";
}

std::string SearchStatusText(const tSearchOutcome& outcome) {
  const auto& messages = MessageTable();
  switch (outcome.End) {
    case tSearchEnd::Rows: return messages[msgRecordsFound] + std::to_string(outcome.Code);
    case tSearchEnd::Cancelled:
      // A search the user stopped keeps the rows that came before: their number.
      if (outcome.Code <= 0) return messages[msgQueryAborted];
      return messages[msgQueryAborted] + " " + messages[msgRecordsFound] + std::to_string(outcome.Code);
    case tSearchEnd::Failed: break;
  }
  if (std::optional<MessageId> reason = ConnectionReason(outcome.Failure))
    return messages[msgError] + ShownMessage(*reason);
  const std::string line = TellingLine(outcome.Failure);
  return messages[msgError] + (line.empty() ? DataAccessErrorText(outcome.Code) : line);
}

}  // namespace vindra
