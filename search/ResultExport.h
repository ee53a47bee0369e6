#pragma once
// What leaves the plug-in of a search's result: the rows as the grid shows them (the tree's
// node and the sort applied, hidden columns left out, each cell as it is shown) written as
// tab-separated text and as an HTML table for the clipboard, or as a CSV file.
//
// The texts are built from the shown result alone and know nothing of windows; the clipboard
// and the save dialog are the form's. User-interface thread, like the grid they read, except
// that a CSV text may be built on a worker while the grid does not change.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vindra {

namespace ui {
class DataGrid;
class DataSetView;
}

// The result as a table of shown texts, in the system's code page.
class tShownResult {
 public:
  virtual ~tShownResult() = default;
  virtual int ColumnCount() const = 0;
  // The column's title without a sort mark.
  virtual std::string Title(int column) const = 0;
  virtual int RowCount() const = 0;
  // The cell as the grid shows it; a null cell is empty. `scratch` holds a text made for it.
  virtual std::string_view Cell(int row, int column, std::string& scratch) const = 0;
};

// The grid's columns as they are when it is made (their fields and titles), and the rows of
// its data set's view as they are when read. Reading it touches the data set alone, so it may
// be read on a worker while neither the data set nor its view change.
class tGridResult : public tShownResult {
 public:
  explicit tGridResult(const ui::DataGrid& grid);
  int ColumnCount() const override { return static_cast<int>(columns_.size()); }
  std::string Title(int column) const override { return columns_[static_cast<size_t>(column)].title; }
  int RowCount() const override;
  std::string_view Cell(int row, int column, std::string& scratch) const override;

 private:
  struct tColumnShown {
    int field = 0;
    std::string title;
  };
  const ui::DataSetView* data_;
  std::vector<tColumnShown> columns_;
};

// The cells of one row, separated and quoted as below, without titles or line end.
std::string TabSeparatedRow(const tShownResult& result, int row);

// A line of titles, then a line a row; cells separated by tabs, lines ended by CR LF. A cell
// holding a tab, a line break or a quote is put in quotes with its quotes doubled, as a
// spreadsheet reads pasted text back into one cell. In the system's code page.
std::string TabSeparatedText(const tShownResult& result);

// The same rows as an HTML table (UTF-8, titles in <th>, every text escaped), with the header
// that the clipboard's "HTML Format" asks for: the byte offsets of the document and of the
// fragment a program pastes.
std::string ClipboardHtml(const tShownResult& result);

// The rows as a CSV file's bytes: UTF-8 with a byte-order mark (a spreadsheet then reads
// Cyrillic right), a line of titles, `separator` between cells, CR LF after each line, and a
// cell quoted when it holds the separator, a quote, a line break or blanks at its ends
// (RFC 4180). `goOn` is asked every few thousand rows with the rows written so far; nothing
// when it said no.
using tGoOn = std::function<bool(int rowsWritten)>;
std::optional<std::string> CsvText(const tShownResult& result, char separator, const tGoOn& goOn);

// A file name for the saved result: the topic's title and the date (YYYY-MM-DD), with the
// characters a file name cannot hold replaced, and ".csv".
std::string CsvFileName(std::string_view title, std::string_view isoDate);

}  // namespace vindra
