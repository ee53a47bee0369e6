/*
 * Builds the texts in which a shown result is copied or saved: tab-separated text, clipboard HTML
 * and CSV bytes, plus a name for the CSV file. The whole-result builders share one walker,
 * ForEachCell, and differ only in the callbacks that append each cell and line end to a string. A
 * cell arrives as a view that may point into a scratch string reused for the next cell, so a
 * callback has to use it up before returning. Cells come in the system's code page; tab-separated
 * text keeps it, while HTML and CSV are converted to UTF-8.
 */
#include "search/ResultExport.h"

#include <cstdio>

#include "base/AnsiText.h"
#include "ui/Grids.h"

namespace vindra {

// ---------------------------------------------------------------- the grid as a shown result

tGridResult::tGridResult(const ui::DataGrid& grid) : data_(grid.DataSet()) {
  for (const ui::GridColumn& column : grid.Columns()) columns_.push_back({column.field, column.title});
}

// Without a data set there are no rows, so the exports consist of the titles alone.
int tGridResult::RowCount() const { return data_ ? data_->RecordCount() : 0; }

// `column` is a position among the grid's columns and is mapped here to the data set's field. It
// is not range-checked, so it must be below ColumnCount().
std::string_view tGridResult::Cell(int row, int column, std::string& scratch) const {
  if (!data_) return {};
  return data_->CellTextView(row, columns_[static_cast<size_t>(column)].field, scratch);
}

namespace {

// Every cell of the result, titles first, handed to `cell` with its row (-1 for the titles)
// and column; `rowEnd` after each line. False when `goOn` stopped it.
template <class Cell, class RowEnd>
bool ForEachCell(const tShownResult& result, Cell cell, RowEnd rowEnd, const tGoOn& goOn = nullptr) {
  constexpr int kRowsBetweenAsking = 4096;
  const int columns = result.ColumnCount();
  for (int column = 0; column < columns; ++column) {
    const std::string title = result.Title(column);
    // The title is kept in a local string because the view handed to `cell` must not outlive its
    // text.
    cell(-1, column, std::string_view(title));
  }
  rowEnd(-1);
  std::string scratch;
  for (int row = 0, rows = result.RowCount(); row < rows; ++row) {
    // Asked before row 0 too, then at rows 4096, 8192 and so on, so a stop falls between whole
    // lines. An empty `goOn` is never called.
    if (goOn && row % kRowsBetweenAsking == 0 && !goOn(row)) return false;
    for (int column = 0; column < columns; ++column) cell(row, column, result.Cell(row, column, scratch));
    rowEnd(row);
  }
  return true;
}

// Doubles inner quotes: a"b becomes "a""b".
void AppendQuoted(std::string_view text, std::string& out) {
  out.push_back('"');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The system's code page to UTF-8, without a conversion where the text is ASCII (numbers,
// dates, codes: most cells).
void AppendAsUtf8(std::string_view text, std::string& out) {
  if (IsAscii(text)) out.append(text);
  else out += AnsiToUtf8(text);
}

// Working byte by byte is sound in UTF-8, since the bytes of a multi-byte character are all 0x80
// or above and match no case here. CR is dropped and LF makes the break, so CR LF gives one <br>,
// not two.
void AppendHtmlEscaped(std::string_view utf8, std::string& out) {
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "<br>"; break;
      case '\r': break;
      default: out.push_back(c);
    }
  }
}

// Pads with zeros, 105 giving 0000000105. The width stays fixed only up to 9999999999.
std::string TenDigits(size_t n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%010zu", n);
  return digits;
}

void AppendTabbedCell(int column, std::string_view cell, std::string& text) {
  // The tab goes before every cell but the first, so an empty cell keeps its place and no line
  // ends in a spare tab.
  if (column > 0) text.push_back('\t');
  if (cell.find_first_of("\t\r\n\"") == std::string_view::npos) text.append(cell);
  else AppendQuoted(cell, text);
}

}  // namespace

std::string TabSeparatedRow(const tShownResult& result, int row) {
  std::string text, scratch;
  for (int column = 0; column < result.ColumnCount(); ++column)
    AppendTabbedCell(column, result.Cell(row, column, scratch), text);
  return text;
}

std::string TabSeparatedText(const tShownResult& result) {
  std::string text;
  ForEachCell(
      result, [&](int, int column, std::string_view cell) { AppendTabbedCell(column, cell, text); },
      [&](int) { text += "\r\n"; });
  return text;
}

std::string ClipboardHtml(const tShownResult& result) {
  std::string table = "<table>";
  std::string utf8;
  ForEachCell(
      result,
      [&](int row, int column, std::string_view cell) {
        if (column == 0) table += "<tr>";
        table += row < 0 ? "<th>" : "<td>";
        // AppendAsUtf8 appends, so the reused buffer must be emptied for each cell.
        utf8.clear();
        AppendAsUtf8(cell, utf8);
        AppendHtmlEscaped(utf8, table);
        table += row < 0 ? "</th>" : "</td>";
      },
      [&](int) { table += "</tr>"; });
  table += "</table>";

  // The header's numbers have a fixed width, so its length is known before they are.
  const std::string head = "<html><head><meta charset=\"utf-8\"></head><body>\r\n<!--StartFragment-->";
  const std::string tail = "<!--EndFragment-->\r\n</body></html>";
  // Must keep the same labels and line ends as the header returned below, or every offset shifts.
  const std::string headerShape = "Version:0.9\r\nStartHTML:" + TenDigits(0) + "\r\nEndHTML:" + TenDigits(0) +
                                  "\r\nStartFragment:" + TenDigits(0) + "\r\nEndFragment:" + TenDigits(0) + "\r\n";
  // Offsets count bytes from the start of the header. The header takes 105 bytes, so StartHTML is
  // 105; `head` adds 69, so StartFragment is 174.
  const size_t startHtml = headerShape.size();
  const size_t startFragment = startHtml + head.size();
  const size_t endFragment = startFragment + table.size();
  const size_t endHtml = endFragment + tail.size();
  return "Version:0.9\r\nStartHTML:" + TenDigits(startHtml) + "\r\nEndHTML:" + TenDigits(endHtml) +
         "\r\nStartFragment:" + TenDigits(startFragment) + "\r\nEndFragment:" + TenDigits(endFragment) + "\r\n" +
         head + table + tail;
}

std::optional<std::string> CsvText(const tShownResult& result, char separator, const tGoOn& goOn) {
  std::string text = "\xEF\xBB\xBF";
  // Most cells are short numbers and codes: one look at each byte decides, and the text is
  // given room for them at once.
  text.reserve(static_cast<size_t>(result.RowCount() + 1) * static_cast<size_t>(result.ColumnCount()) * 8);
  std::string utf8;
  const bool complete = ForEachCell(
      result,
      [&](int, int column, std::string_view cell) {
        if (column > 0) text.push_back(separator);
        // The emptiness test guards front() and back(). With ';' as separator, 1;5 is written as
        // "1;5" in quotes and 15 as it is.
        bool ascii = true, quoted = !cell.empty() && (cell.front() == ' ' || cell.back() == ' ');
        for (char c : cell) {
          ascii = ascii && static_cast<unsigned char>(c) < 0x80;
          quoted = quoted || c == separator || c == '"' || c == '\r' || c == '\n';
        }
        if (!quoted) {
          if (ascii) text.append(cell);
          else text += AnsiToUtf8(cell);
          return;
        }
        utf8.clear();
        AppendAsUtf8(cell, utf8);
        AppendQuoted(utf8, text);
      },
      [&](int) { text += "\r\n"; }, goOn);
  // A stopped export drops the partial text.
  if (!complete) return std::nullopt;
  return text;
}

std::string CsvFileName(std::string_view title, std::string_view isoDate) {
  std::string name;
  for (char c : Trim(title)) {
    // The cast matters where char is signed: letters from 0x80 up would be negative, count as
    // below 32 and turn into underscores.
    const bool forbidden = static_cast<unsigned char>(c) < 32 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    name.push_back(forbidden ? '_' : c);
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (name.empty()) name = "result";
  return name + " " + std::string(isoDate) + ".csv";
}

}  // namespace vindra
