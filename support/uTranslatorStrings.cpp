/*
 * Keeps the numbered texts in one table of code page 1251 strings and picks the text to show for
 * an entry. Initialize empties the table and fills in the designed defaults, after which Set may
 * replace entries one at a time. ShownMessage reads the table first and turns to a second list of
 * designed texts only when the entry is empty, so those fallbacks never enter the table itself.
 */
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

// The designed texts of the entries that start empty, shown while the language file gives none.
constexpr DefaultText kDesignedWhenEmpty[] = {
    {msgUnitMilliseconds, "мсек"},
    {msgUnitSeconds, "сек"},
    {msgUnitMinutes, "мин"},
    {msgUnitHours, "ч"},
    {msgNoServerConnection, "нет связи с сервером базы данных"},
    {msgLoginRefused, "неверное имя пользователя или пароль"},
    {msgConnectionLost, "связь с сервером базы данных потеряна"},
    {msgMenuCopyCell, "Копировать ячейку\tCtrl+C"},
    {msgMenuCopyRow, "Копировать строку"},
    {msgMenuCopyAll, "Копировать всё с заголовками\tCtrl+Shift+C"},
    {msgMenuSaveCsv, "Сохранить как CSV...\tCtrl+S"},
    {msgMenuFitColumns, "Подогнать ширину столбцов\tCtrl+Num *"},
    {msgCsvFiles, "Файлы CSV"},
    {msgSaveFailed, "Не удалось сохранить файл: %s"},
};

// Function-local: the table must exist before the library's load sequence runs, whatever
// order the runtime constructs globals in.
tMessageTable& Table() {
  static tMessageTable table;
  return table;
}
// Gives operator[] something to refer to when the number is out of range.
const std::string& NoText() {
  static const std::string none;
  return none;
}

}  // namespace

// Entries count from 1, so entry 50 is entries_[49], while 0 and 51 give the empty text. The
// reference is to the stored string, so a later Set shows through it.
const std::string& tMessageTable::operator[](int n) const {
  return n >= 1 && n <= kMessageCount ? entries_[n - 1] : NoText();
}

void tMessageTable::Set(int n, std::string text) {
  if (n >= 1 && n <= kMessageCount) entries_[n - 1] = std::move(text);
}

// Clearing comes first because kDefaults covers only entries 1 to 15; a replaced entry 16 would
// otherwise survive the reset.
void tMessageTable::ResetToDefaults() {
  for (std::string& e : entries_) e.clear();
  for (const DefaultText& d : kDefaults) Set(d.id, Utf8ToCp1251(d.utf8));
}

tMessageTable& MessageTable() { return Table(); }

std::string ShownMessage(MessageId id) {
  const std::string& text = Table()[id];
  if (!text.empty()) return text;
  for (const DefaultText& d : kDesignedWhenEmpty)
    if (d.id == id) return Utf8ToCp1251(d.utf8);
  return text;
}

// Only the first "%s" is replaced and the inserted value is not scanned again, so percent signs
// within it stay as they are.
std::string ShownMessageWith(MessageId id, std::string_view value) {
  std::string text = ShownMessage(id);
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

namespace uTranslatorStrings {
void Initialize() { Table().ResetToDefaults(); }
void Finalize() {
  for (int n = 1; n <= kMessageCount; ++n) Table().Set(n, {});
}
}  // namespace uTranslatorStrings

}  // namespace vindra
