#pragma once
// The message table: every fixed text the system composes at run time. Entry n (1..50) can be
// replaced from the language file; readers take the current text at the moment of use.
#include <string>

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

namespace uTranslatorStrings {
void Initialize();
void Finalize();
}  // namespace uTranslatorStrings

}  // namespace vindra
