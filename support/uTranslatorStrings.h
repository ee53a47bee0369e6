#pragma once
// The message table: every fixed text the system composes at run time. Entry n (1..50) can be
// replaced from the language file; readers take the current text at the moment of use.
#include <string>
#include <string_view>

namespace vindra {

enum MessageId : int {
  msgQueryAborted = 1,
  msgSearching = 2,
  msgRecordsFound = 3,
  msgSearchTime = 4,
  msgError = 5,
  msgUnknownError = 6,
  msgQueryFailed = 7,
  msgNoDataTarget = 8,
  msgFetchFailed = 9,
  msgParamsFailed = 10,
  msgLoading = 11,
  msgTitleLower = 12,
  msgTitle = 13,
  msgFileNotFound = 14,
  msgDisplayName = 15,
  // The units of a search's duration. They start empty, like every entry past 15, and the
  // duration then uses the designed Russian units; a language file gives its own.
  msgUnitMilliseconds = 16,
  msgUnitSeconds = 17,
  msgUnitMinutes = 18,
  msgUnitHours = 19,
  // Why a search could not reach its database, after msgError on the status line; told by the
  // failure's SQLSTATE class, the driver's own words going to the log. Empty at the start too.
  msgNoServerConnection = 20,
  msgLoginRefused = 21,
  msgConnectionLost = 22,
  // The result grid's popup menu, the save dialog's filter and a failed save's message (its
  // reason in place of %s). Empty at the start too.
  msgMenuCopyCell = 23,
  msgMenuCopyRow = 24,
  msgMenuCopyAll = 25,
  msgMenuSaveCsv = 26,
  msgMenuFitColumns = 27,
  msgCsvFiles = 28,
  msgSaveFailed = 29,
};

inline constexpr int kMessageCount = 50;

class tMessageTable {
 public:
  // Entry n, 1..kMessageCount; the empty text for any other n.
  const std::string& operator[](int n) const;
  void Set(int n, std::string text);
  void ResetToDefaults();

 private:
  std::string entries_[kMessageCount];
};

tMessageTable& MessageTable();

// Entry `id` as it shows: the language file's text, or for an entry that starts empty and was
// given none, its designed Russian text.
std::string ShownMessage(MessageId id);
// The same with `value` in place of its "%s"; as it is when it has none.
std::string ShownMessageWith(MessageId id, std::string_view value);

namespace uTranslatorStrings {
void Initialize();
void Finalize();
}  // namespace uTranslatorStrings

}  // namespace vindra
