#include "db/vdrSearchOutcome.h"

#include <string_view>

#include "db/vdrDataAccess.h"
#include "support/uTranslatorStrings.h"

namespace vindra {
namespace {

// The first line of a driver's text, without the "[state] " that the ODBC binding writes
// before each of its records: the state is for the log, the words are for the user.
std::string FirstLine(const tSearchFailure& failure) {
  std::string_view text = failure.Text;
  text = text.substr(0, text.find_first_of("\r\n"));
  const std::string statePrefix = "[" + failure.SqlState + "] ";
  if (!failure.SqlState.empty() && text.starts_with(statePrefix)) text.remove_prefix(statePrefix.size());
  return std::string(text);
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
    case tSearchEnd::Cancelled: return messages[msgQueryAborted];
    case tSearchEnd::Failed: break;
  }
  const std::string line = FirstLine(outcome.Failure);
  return messages[msgError] + (line.empty() ? DataAccessErrorText(outcome.Code) : line);
}

}  // namespace vindra
