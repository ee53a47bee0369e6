#include "search/vdrTreePreview.h"

#include <cstdint>
#include <string_view>

#include "base/AnsiText.h"
#include "base/CommaText.h"
#include "description/ReadingRules.h"
#include "dbaccess/FilterExpression.h"

namespace vindra {
namespace {

// The code page's upper case as a table at hand: hashing folds every byte of every value.
struct tUpperTable {
  unsigned char upper[256];
  tUpperTable() {
    for (int c = 0; c < 256; ++c) upper[c] = static_cast<unsigned char>(AnsiUpperChar(static_cast<char>(c)));
  }
};

const tUpperTable& Upper() {
  static const tUpperTable table;
  return table;
}

// FNV-1a over the folded bytes, mixed with the parent node: texts that differ only in letter
// case hash alike, the same text under two parents apart.
std::uint64_t GroupHash(const ui::TreeNode* parent, std::string_view text) {
  const unsigned char* upper = Upper().upper;
  std::uint64_t h = 14695981039346656037ull ^ (reinterpret_cast<std::uintptr_t>(parent) * 0x9E3779B97F4A7C15ull);
  for (char c : text) h = (h ^ upper[static_cast<unsigned char>(c)]) * 1099511628211ull;
  return h ^ (h >> 29);
}

// The groups made so far, found by parent and text without regard to letter case: an open
// addressing table of the nodes themselves, so a group costs no more than its node.
class tGroupTable {
 public:
  tGroupTable() : slots_(1024) {}

  ui::TreeNode* Find(const ui::TreeNode* parent, std::string_view text, std::uint64_t hash) const {
    for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const tSlot& slot = slots_[i];
      if (!slot.node) return nullptr;
      if (slot.hash == hash && slot.node->Parent() == parent && SameText(slot.node->Text(), text)) return slot.node;
    }
  }

  void Add(ui::TreeNode* node, std::uint64_t hash) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    Place({node, hash});
    ++used_;
  }

 private:
  struct tSlot {
    ui::TreeNode* node = nullptr;
    std::uint64_t hash = 0;
  };

  void Place(const tSlot& entry) {
    size_t i = entry.hash & (slots_.size() - 1);
    while (slots_[i].node) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = entry;
  }

  void Grow() {
    std::vector<tSlot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const tSlot& slot : old)
      if (slot.node) Place(slot);
  }

  std::vector<tSlot> slots_;  // a power of two, at most half used
  size_t used_ = 0;
};

// A cell's text as the user reads it: texts straight from the column, other types composed in
// `scratch`; null reads as the empty text.
std::string_view CellText(const tColumn& column, std::uint32_t row, std::string& scratch) {
  if (IsTextType(column.Type())) return column.Text(row);  // a null cell is empty there
  scratch.clear();
  column.AppendCellText(row, scratch);
  return scratch;
}

}  // namespace

std::vector<std::string> ReadTreeLevels(const std::string& filterOn, const tDataSet& result) {
  std::vector<std::string> levels = ReadFilterLevels(filterOn);
  for (auto level = levels.rbegin(); level != levels.rend(); ++level)
    if (!result.FindField(*level)) return {};
  return levels;
}

int BuildTreeGroups(ui::TreeView& tree, const tDataSet& result, const std::vector<std::string>& levels) {
  if (levels.empty() || !result.Active()) return 0;
  std::vector<const tColumn*> columns;
  for (const std::string& level : levels) columns.push_back(&result.FindField(level)->Column());
  std::vector<std::string> scratch(levels.size());
  const size_t last = levels.size() - 1;
  tGroupTable groups;
  int topCount = 0;
  for (size_t position = 0, rows = result.RecordCount(); position < rows; ++position) {
    const std::uint32_t row = result.RowAt(position);
    ui::TreeNode* parent = nullptr;
    for (size_t i = 0; i <= last; ++i) {
      const std::string_view text = CellText(*columns[i], row, scratch[i]);
      const std::uint64_t hash = GroupHash(parent, text);
      ui::TreeNode* node = groups.Find(parent, text, hash);
      if (!node) {
        if (!parent) ++topCount;
        node = &tree.AddChild(parent, std::string(text));
        const int image = i == last ? kTreeLeafImage : kTreeGroupImage;
        node->SetImageIndex(image);
        if (i == last) node->SetSelectedIndex(image);
        groups.Add(node, hash);
      }
      parent = node;
    }
  }
  return topCount;
}

std::string TreeNodeFilter(const ui::TreeNode* node, const std::vector<std::string>& levels) {
  std::string filter;
  for (const ui::TreeNode* n = node; n; n = n->Parent()) {
    const size_t level = static_cast<size_t>(n->Level());
    if (level >= levels.size()) continue;  // a tree of another result: no level to name
    const std::string field = FilterFieldName(levels[level]);
    std::string condition = "(" + field + " = " + FilterQuotedText(n->Text()) + ")";
    // A null value was grouped as the empty text.
    if (n->Text().empty()) condition = "(" + condition + " or (" + field + " is NULL))";
    filter = filter.empty() ? condition : filter + " and " + condition;
  }
  return filter;
}

}  // namespace vindra
