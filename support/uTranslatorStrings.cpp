#include "support/uTranslatorStrings.h"

#include "base/AnsiText.h"

namespace vindra {
namespace {

struct DefaultText {
  MessageId id;
  const char* utf8;
};

// The designed texts; the table holds them in code page 1251.
constexpr DefaultText kDefaults[] = {
    {msgQueryAborted, "Запрос прерван!"},
    {msgSearching, "Поиск..."},
    {msgRecordsFound, "Найдено записей: "},
    {msgSearchTime, "Время поиска: %s"},
    {msgError, "Ошибка: "},
    {msgUnknownError, "Неизвестная ошибка."},
    {msgQueryFailed, "Ошибка при выполнении запроса."},
    {msgNoDataTarget, "Внутренняя ошибка. Некуда складывать данные!"},
    {msgFetchFailed, "Ошибка при извлечении данных."},
    {msgParamsFailed, "Ошибка при заполнении параметров."},
    {msgLoading, "Загрузка..."},
    {msgTitleLower, "виндра"},
    {msgTitle, "Виндра"},
    {msgFileNotFound, "Файл: %s не найден!"},
    {msgDisplayName, "Виндра"},
};

tMessageTable g_table;
const std::string kNoText;

}  // namespace

const std::string& tMessageTable::operator[](int n) const {
  return n >= 1 && n <= kMessageCount ? entries_[n - 1] : kNoText;
}

void tMessageTable::Set(int n, std::string text) {
  if (n >= 1 && n <= kMessageCount) entries_[n - 1] = std::move(text);
}

void tMessageTable::ResetToDefaults() {
  for (std::string& e : entries_) e.clear();
  for (const DefaultText& d : kDefaults) Set(d.id, Utf8ToCp1251(d.utf8));
}

tMessageTable& MessageTable() { return g_table; }

namespace uTranslatorStrings {
void Initialize() { g_table.ResetToDefaults(); }
void Finalize() {
  for (int n = 1; n <= kMessageCount; ++n) g_table.Set(n, {});
}
}  // namespace uTranslatorStrings

}  // namespace vindra
