/*
 * Implements the model side of the status bar, tabbed pages, tree, list, rich text and browser
 * controls, which hold the state and call Notify so that a peer can mirror it. Tree edits go
 * through NodeChanged, which drops the cached list of visible rows that painting, hit testing and
 * scrolling read; a new selection reaches OnChange through a restartable delay. A page control
 * lists its sheets by plain pointer, so a sheet must leave that list before it goes. Rich text is
 * held twice, as the loaded bytes and as plain text.
 */
#include "ui/ComCtrls.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "base/AnsiText.h"
#include "base/Files.h"
#include "ui/Scaling.h"

namespace vindra::ui {

// ---------------------------------------------------------------- StatusBar

StatusBar::StatusBar() {
  SetBounds(0, 0, 200, 19);
  SetAlign(Align::Bottom);
}

int StatusBar::AddPanel(int width, std::string text) {
  panels_.push_back({std::move(text), width});
  Notify(Change::Items);
  return PanelCount() - 1;
}

bool StatusBar::SetPanelText(int i, std::string text) {
  if (i < 0 || i >= PanelCount()) return false;
  if (panels_[i].text == text) return true;
  panels_[i].text = std::move(text);
  Notify(Change::Items);
  return true;
}

void StatusBar::ChangeScale(int multiplier, int divisor) {
  WinControl::ChangeScale(multiplier, divisor);
  for (int i = 0; i < PanelCount(); ++i) SetPanelWidth(i, MulDivRounded(panels_[i].width, multiplier, divisor));
}

void StatusBar::SetPanelWidth(int i, int width) {
  panels_.at(i).width = width;
  Notify(Change::Items);
}

Rect StatusBar::PanelRect(int i) const {
  int x = 0;
  for (int k = 0; k < i; ++k) x += panels_[k].width;
  // The last panel ignores its own width and runs to the bar's right edge: widths 50, 80 and 30 in
  // a 200-pixel bar put the third at 130 to 200. In a bar narrower than x, the std::max below
  // leaves it empty.
  int right = i == PanelCount() - 1 ? Width() : x + panels_.at(i).width;
  return {x, 0, std::max(x, right), Height()};
}

void StatusBar::SetUseSystemFont(bool on) {
  useSystemFont_ = on;
  Notify(Change::Font);
}

void StatusBar::Paint(Canvas& canvas) {
  canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
  canvas.FillRect(ClientRect());
  canvas.SetFont(GetFont());
  canvas.SetTransparentText(true);
  for (int i = 0; i < PanelCount(); ++i) {
    Rect r = PanelRect(i);
    canvas.DrawEdge(r, Edge::SunkenOuter, kSidesAll);
    Size ext = canvas.TextExtent(panels_[i].text);
    canvas.TextRect(r.Inflated(-2, -1), r.left + 3, (r.Height() - ext.cy) / 2, panels_[i].text);
  }
  canvas.SetTransparentText(false);
}

// ---------------------------------------------------------------- TabSheet, PageControl

TabSheet::~TabSheet() {
  if (PageControl* pages = Pages()) pages->RemovePage(*this);
}

PageControl* TabSheet::Pages() const { return dynamic_cast<PageControl*>(Parent()); }

void TabSheet::SetPageControl(PageControl* pages) {
  // Pages() reads the parent, so the old control must be left before SetParent changes it.
  // InsertPage comes last because SetActivePage throws UiError for a sheet whose parent is not yet
  // this page control.
  if (PageControl* old = Pages()) old->RemovePage(*this);
  SetParent(pages);
  if (pages) pages->InsertPage(*this);
}

void TabSheet::SetTabVisible(bool on) {
  tabVisible_ = on;
  if (PageControl* p = Pages()) p->Realign();
}

int TabSheet::PageIndex() const {
  PageControl* p = Pages();
  if (!p) return -1;
  return static_cast<int>(std::find(p->pages_.begin(), p->pages_.end(), this) - p->pages_.begin());
}

void TabSheet::PublishProperties(std::vector<Property>& out) {
  WinControl::PublishProperties(out);
  out.push_back(StringProperty("Caption", [this] { return Caption(); }, [this](const std::string& v) { SetCaption(v); }));
}

PageControl::PageControl() {
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

PageControl::~PageControl() {
  // Emptying the list directly, not through RemovePage, keeps SetActivePage and its OnChange from
  // running while the control is being destroyed.
  for (TabSheet* p : pages_) p->SetVisible(false);
  pages_.clear();
  active_ = nullptr;
}

void PageControl::InsertPage(TabSheet& page) {
  pages_.push_back(&page);
  page.SetAlign(Align::Client);
  if (!active_) SetActivePage(&page);
  else page.SetVisible(false);
}

void PageControl::RemovePage(TabSheet& page) {
  pages_.erase(std::remove(pages_.begin(), pages_.end(), &page), pages_.end());
  if (active_ == &page) {
    // Cleared first so that SetActivePage does not treat the leaving sheet, which may be in its
    // destructor, as the old page and hide it. When no page is left, null equals active_ and
    // SetActivePage returns at once, without OnChange.
    active_ = nullptr;
    SetActivePage(pages_.empty() ? nullptr : pages_.front());
  }
}

void PageControl::SetActivePage(TabSheet* page) {
  if (page && page->Pages() != this) throw UiError("The page does not belong to this page control");
  if (page == active_) return;
  TabSheet* old = active_;
  active_ = page;
  if (page) page->SetVisible(true);
  if (old) old->SetVisible(false);
  Realign();
  if (OnChange) OnChange(*this);
}

void PageControl::SetStyle(TabStyle s) {
  style_ = s;
  Realign();
  Notify(Change::Style);
}

bool PageControl::ShowsTabs() const {
  return std::any_of(pages_.begin(), pages_.end(), [](const TabSheet* p) { return p->TabVisible(); });
}

Rect PageControl::AlignRect() const {
  Rect r = ClientRect();
  if (!ShowsTabs()) return r;
  // A row of tabs above the pages, and a frame around them when styled as tabs.
  constexpr int kTabHeight = 20;
  // With one visible tab or more, a 289 by 193 client area leaves pages the rows 20 to 193; the
  // Tabs style also takes 4 pixels off each side, giving 4, 24, 285, 189.
  r.top += kTabHeight;
  if (style_ == TabStyle::Tabs) r = r.Inflated(-4, -4);
  return r;
}

// ---------------------------------------------------------------- TreeNode, TreeView

void TreeNode::SetText(std::string text) {
  text_ = std::move(text);
  owner_.NodeChanged();
}

int TreeNode::Level() const {
  int level = 0;
  for (TreeNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

void TreeNode::SetExpanded(bool on) {
  if (on == expanded_) return;
  expanded_ = on;
  owner_.NodeChanged();
}

int TreeNode::Index() const {
  const auto& siblings = parent_ ? parent_->children_ : owner_.TopNodes();
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

namespace {
// The expand button: a small square left of the image, centred in the indent.
constexpr int kButtonSize = 9;
}  // namespace

TreeView::TreeView() {
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  SetTabStop(true);
}

TreeView::~TreeView() {
  changeTimer_.reset();
  selected_ = nullptr;
}

TreeNode& TreeView::AddChild(TreeNode* parent, std::string text) {
  auto& level = parent ? parent->children_ : roots_;
  // Nodes are held by pointer, so growing or sorting a level does not move them: the reference
  // returned below stays valid until the node is deleted or the tree cleared.
  level.push_back(std::make_unique<TreeNode>(*this, parent, std::move(text)));
  ++count_;
  NodeChanged();
  return *level.back();
}

void TreeView::NodeChanged() {
  // The row cache is dropped even during an update, so lookups in between see the current rows.
  // Only the notification waits: adding 1000 nodes then sends one from the outermost EndUpdate.
  rowsValid_ = false;
  if (updating_ > 0) changedWhileUpdating_ = true;
  else Notify(Change::Items);
}

void TreeView::EndUpdate() {
  // A call without a matching start is ignored, and an update that changed nothing sends nothing.
  if (updating_ > 0 && --updating_ == 0 && changedWhileUpdating_) {
    changedWhileUpdating_ = false;
    Notify(Change::Items);
  }
}

bool TreeView::Contains(const TreeNode* within, const TreeNode* node) const {
  for (const TreeNode* n = node; n; n = n->Parent())
    if (n == within) return true;
  return false;
}

void TreeView::Clear() {
  bool hadSelection = selected_ != nullptr;
  selected_ = nullptr;
  roots_.clear();
  count_ = 0;
  topRow_ = 0;
  NodeChanged();
  if (hadSelection) ScheduleChange();
}

void TreeView::Delete(TreeNode& node) {
  // The selection test and the count below both walk living nodes, so they must precede the erase,
  // after which node is a dangling reference. A lost selection becomes null; it does not move to a
  // neighbour.
  bool lostSelection = Contains(&node, selected_);
  if (lostSelection) selected_ = nullptr;
  // Counted without recursion: a tree may be as deep as it is large.
  int size = 0;
  for (std::vector<const TreeNode*> open{&node}; !open.empty();) {
    const TreeNode* n = open.back();
    open.pop_back();
    ++size;
    for (const auto& c : n->children_) open.push_back(c.get());
  }
  count_ -= size;
  auto& level = node.parent_ ? node.parent_->children_ : roots_;
  level.erase(std::find_if(level.begin(), level.end(), [&](const auto& p) { return p.get() == &node; }));
  NodeChanged();
  if (lostSelection) ScheduleChange();
}

void TreeView::SortLevel(std::vector<std::unique_ptr<TreeNode>>& level) {
  std::stable_sort(level.begin(), level.end(),
                   [](const auto& a, const auto& b) { return CompareText(a->text_, b->text_) < 0; });
  for (auto& n : level)
    if (!n->children_.empty()) SortLevel(n->children_);
}

void TreeView::Sort() {
  SortLevel(roots_);
  NodeChanged();
}

void TreeView::SetSelected(TreeNode* node) {
  if (node == selected_) return;
  selected_ = node;
  bool expanded = false;
  for (TreeNode* p = node ? node->Parent() : nullptr; p; p = p->Parent())
    if (!p->expanded_) p->expanded_ = expanded = true;
  // The ancestors' flags were set directly, so opening a whole chain sends one notification. This
  // must come before RowOf: with the old row cache the node would still count as hidden, RowOf
  // would give -1 and nothing would scroll.
  if (expanded) NodeChanged();
  if (node) ScrollIntoView(RowOf(node));
  Notify(Change::Selection);
  ScheduleChange();
}

void TreeView::ToggleExpanded(TreeNode& node) {
  if (node.expanded_) {
    // Collapsing moves a selection inside the branch up to the collapsed node, so the selected
    // node keeps a row. SetSelected opens only the ancestors of its node, so this one stays
    // collapsed.
    const bool hidesSelection = selected_ && selected_ != &node && Contains(&node, selected_);
    node.SetExpanded(false);
    if (hidesSelection) SetSelected(&node);
  } else if (!node.children_.empty()) {
    node.SetExpanded(true);
  }
}

void TreeView::ScheduleChange() {
  // Without a delay or a backend, OnChange runs before the call that changed the selection
  // returns.
  if (changeDelay_ == 0 || !HasBackend()) {
    FireChange();
    return;
  }
  // Every change within the delay restarts it: only the last selection is reported.
  changeTimer_ = CurrentBackend().StartTimer(changeDelay_, [this] {
    // The timer is periodic, so it is stopped at its first tick. Doing so before FireChange means
    // that a timer started by the handler, by selecting another node, is not cancelled here.
    changeTimer_.reset();
    FireChange();
  });
}

void TreeView::FireChange() {
  if (OnChange) OnChange(*this, selected_);
}

void TreeView::SetImages(ImageList* images) {
  images_ = images;
  Notify(Change::Style);
}

void TreeView::ChangeScale(int multiplier, int divisor) {
  WinControl::ChangeScale(multiplier, divisor);
  SetIndent(MulDivRounded(indent_, multiplier, divisor));
}

void TreeView::SetIndent(int px) {
  indent_ = px;
  Notify(Change::Style);
}

void TreeView::SetBorder(bool on) {
  if (on == border_) return;
  border_ = on;
  Notify(Change::Style);
}

void TreeView::SetFlat(bool on) {
  if (on == flat_) return;
  flat_ = on;
  Notify(Change::Style);
}

int TreeView::RowHeight() const {
  int h = GetFont().PixelHeight() + Scaled(3);
  return images_ ? std::max(h, images_->Height() + 1) : h;
}

Rect TreeView::ClientRect() const {
  Rect r = InsideFrame(Width(), Height(), FrameWidth());
  if (VertScrollBarShown()) r.right = std::max(r.left, r.right - ScrollBarWidth());
  return r;
}

int TreeView::PageRows() const {
  // Measured from the frame, not from ClientRect: that one asks VertScrollBarShown, which asks
  // PageRows again, and the calls would not end. Only whole rows count, so 93 pixels of 16-pixel
  // rows give 5.
  const Rect inside = InsideFrame(Width(), Height(), FrameWidth());
  return std::max(1, inside.Height() / RowHeight());
}

bool TreeView::VertScrollBarShown() const { return static_cast<int>(VisibleNodes().size()) > PageRows(); }

int TreeView::MaxTopRow() const { return std::max(0, static_cast<int>(VisibleNodes().size()) - PageRows()); }

void TreeView::SetTopRow(int row) {
  // The last page stays full: with 20 visible rows and 5 to a page, asking for row 30 gives 15.
  row = std::clamp(row, 0, MaxTopRow());
  if (row == TopRow()) return;
  topRow_ = row;
  Notify(Change::Scroll);
}

void TreeView::ScrollIntoView(int row) {
  if (row < 0) return;
  // Scrolls no further than needed: with 5 rows to a page and row 0 on top, row 7 brings row 3 to
  // the top.
  if (row < TopRow()) SetTopRow(row);
  else if (row >= TopRow() + PageRows()) SetTopRow(row - PageRows() + 1);
}

const std::vector<TreeNode*>& TreeView::VisibleNodes() const {
  if (rowsValid_) return rows_;
  rows_.clear();
  // Depth first without recursion, children in order: a stack of the levels still open.
  std::vector<std::pair<const std::vector<std::unique_ptr<TreeNode>>*, size_t>> open{{&roots_, 0}};
  while (!open.empty()) {
    auto& [level, next] = open.back();
    if (next == level->size()) {
      open.pop_back();
      continue;
    }
    // level and next refer into the stack, so the position must advance before the push_back
    // below, which may move the stack's storage and leave both dangling. An expanded A with
    // children B and C, then D, gives A, B, C, D.
    TreeNode* n = (*level)[next++].get();
    rows_.push_back(n);
    if (n->expanded_ && !n->children_.empty()) open.push_back({&n->children_, 0});
  }
  rowsValid_ = true;
  return rows_;
}

int TreeView::RowOf(const TreeNode* node) const {
  const auto& rows = VisibleNodes();
  auto at = std::find(rows.begin(), rows.end(), node);
  return node && at != rows.end() ? static_cast<int>(at - rows.begin()) : -1;
}

TreeNode* TreeView::NodeAt(Point p) const {
  // A negative y must be turned away before the division, which rounds towards zero: -5 / 16 is 0
  // and would hit the top row.
  if (p.y < 0 || p.x < 0 || p.x >= ClientWidth()) return nullptr;
  const auto& rows = VisibleNodes();
  const size_t row = static_cast<size_t>(TopRow() + p.y / RowHeight());
  return row < rows.size() ? rows[row] : nullptr;
}

void TreeView::Paint(Canvas& canvas) {
  canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
  canvas.FillRect(ClientRect());
  canvas.SetFont(GetFont());
  const auto& rows = VisibleNodes();
  const int top = TopRow();
  // The extra row covers the one cut off at the bottom: 93 pixels of 16-pixel rows hold 5 whole
  // rows, so 6 are drawn.
  const int last = std::min(static_cast<int>(rows.size()), top + ClientHeight() / RowHeight() + 1);
  for (int row = top; row < last; ++row) PaintRow(canvas, *rows[row], (row - top) * RowHeight());
}

void TreeView::PaintRow(Canvas& canvas, const TreeNode& node, int y) {
  const int rowHeight = RowHeight();
  const int left = node.Level() * indent_;
  if (!node.children_.empty()) {
    const Rect box = MakeRect(left + (indent_ - kButtonSize) / 2, y + (rowHeight - kButtonSize) / 2, kButtonSize,
                              kButtonSize);
    canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
    canvas.GetPen() = {ColorToRgb(clBtnShadow), 1, PenStyle::Solid};
    canvas.Rectangle(box);
    canvas.GetPen().color = ColorToRgb(clWindowText);
    const int midX = box.left + kButtonSize / 2, midY = box.top + kButtonSize / 2;
    canvas.MoveTo(box.left + 2, midY);
    canvas.LineTo(box.right - 2, midY);
    if (!node.expanded_) {
      canvas.MoveTo(midX, box.top + 2);
      canvas.LineTo(midX, box.bottom - 2);
    }
  }
  int x = left + indent_;
  const bool selected = &node == selected_;
  if (images_) {
    // A negative selected index falls back to the normal image. A node with no image draws none
    // but keeps the space, so its text lines up with its siblings'.
    const int image = selected && node.SelectedIndex() >= 0 ? node.SelectedIndex() : node.ImageIndex();
    if (image >= 0) canvas.DrawImage(x, y + (rowHeight - images_->Height()) / 2, *images_, image);
    x += images_->Width() + 2;
  }
  // The selection shows when the tree has not the focus as well, in grey.
  const Color back = !selected ? GetColor() : Focused() ? clHighlight : clBtnFace;
  const Color ink = selected && Focused() ? clHighlightText : GetFont().GetColor();
  const int textWidth = canvas.TextWidth(node.Text());
  canvas.GetBrush() = {ColorToRgb(back), BrushStyle::Solid};
  canvas.GetFont().SetColor(ink);
  const int textHeight = GetFont().PixelHeight();
  canvas.TextRect(MakeRect(x, y, textWidth + 4, rowHeight), x + 2, y + (rowHeight - textHeight) / 2, node.Text());
  canvas.GetFont().SetColor(GetFont().GetColor());
}

void TreeView::DefaultKeyDown(int& key, ShiftState shift) {
  const auto& rows = VisibleNodes();
  if (rows.empty()) return;
  // This is -1 when nothing is selected; Up and Down then both land on row 0.
  const int current = RowOf(selected_);
  const int lastRow = static_cast<int>(rows.size()) - 1;
  int row = current;
  switch (key) {
    case vk::Up: row = std::max(0, current - 1); break;
    case vk::Down: row = std::min(lastRow, current + 1); break;
    case vk::Home: row = 0; break;
    case vk::End: row = lastRow; break;
    // Paging moves one row less than a page, so one row stays in view: with 5 to a page, row 10
    // goes to 6, or to 14 with Next.
    case vk::Prior: row = std::max(0, current - PageRows() + 1); break;
    case vk::Next: row = std::min(lastRow, std::max(0, current) + PageRows() - 1); break;
    case vk::Right:
    case vk::Add:
      // The first press opens a collapsed node; on an open one, Right goes to the first child,
      // which is the next visible row. A leaf stays put, since ToggleExpanded opens only nodes
      // with children.
      if (selected_ && !selected_->expanded_) ToggleExpanded(*selected_);
      else if (key == vk::Right && selected_ && !selected_->children_.empty()) row = current + 1;
      break;
    case vk::Left:
      if (selected_ && selected_->expanded_) ToggleExpanded(*selected_);
      else if (selected_ && selected_->Parent()) row = RowOf(selected_->Parent());
      break;
    case vk::Subtract:
      if (selected_ && selected_->expanded_) ToggleExpanded(*selected_);
      break;
    default: return;
  }
  key = 0;
  // After a toggle row still equals current, so rows, which no longer matches the tree, is not
  // indexed. Zeroing key above marks the listed keys as handled even when the selection stays.
  if (row >= 0 && row != current) SetSelected(rows[row]);
}

void TreeView::MouseDown(MouseButton button, ShiftState shift, int x, int y) {
  WinControl::MouseDown(button, shift, x, y);
  if (button != MouseButton::Left) return;
  TreeNode* node = NodeAt({x, y});
  if (!node) return;
  const int left = node->Level() * indent_;
  // The button answers over the whole indent column and leaves the selection alone unless the
  // collapse hides it. At level 2 with an indent of 19, x from 38 to 56 toggles and x from 57 on
  // selects; on a leaf the first range does nothing.
  if (x >= left && x < left + indent_ && !node->children_.empty()) ToggleExpanded(*node);
  else if (x >= left + indent_) SetSelected(node);
}

void TreeView::MouseWheel(int delta, ShiftState shift, Point p) {
  if (int rows = WheelRows(delta, wheelRest_)) SetTopRow(TopRow() - rows);
}

void TreeView::ForgetReference(Component& gone) {
  WinControl::ForgetReference(gone);
  // The image list is only borrowed; row height and painting both test this pointer for null.
  if (images_ == &gone) images_ = nullptr;
}

// ---------------------------------------------------------------- ListView

ListView::ListView() {
  SetBounds(0, 0, 250, 150);
  SetColor(clWindow);
  SetTabStop(true);
}

int ListView::AddColumn(std::string caption, int width) {
  columns_.push_back({std::move(caption), width});
  Notify(Change::Items);
  return ColumnCount() - 1;
}

bool ListView::SetColumnCaption(int i, std::string caption) {
  if (i < 0 || i >= ColumnCount()) return false;
  columns_[i].caption = std::move(caption);
  Notify(Change::Items);
  return true;
}

void ListView::AddRow(std::vector<std::string> cells) {
  rows_.push_back(std::move(cells));
  Notify(Change::Items);
}

void ListView::Paint(Canvas& canvas) {
  canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
  canvas.FillRect(ClientRect());
  canvas.SetFont(GetFont());
  int rowHeight = GetFont().PixelHeight() + 4;
  int x = 0;
  for (int c = 0; c < ColumnCount(); ++c) {
    canvas.TextAt(x + 2, 2, columns_[c].caption);
    int y = rowHeight + 2;
    for (const auto& row : rows_) {
      // A row may be shorter than the columns, leaving blanks, or longer, in which case the extra
      // cells are not drawn.
      if (c < static_cast<int>(row.size())) canvas.TextAt(x + 2, y, row[c]);
      y += rowHeight;
    }
    x += columns_[c].width;
  }
}

// ---------------------------------------------------------------- RichEdit

namespace {

// A CR LF pair is one break, and a lone CR or LF is one too. Empty lines inside are kept, but a
// final break adds none: "a\r\n\r\nb\r\n" gives "a", "" and "b", and empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

bool LooksLikeRichText(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

}  // namespace

RichEdit::RichEdit() {
  SetBounds(0, 0, 185, 89);
  SetColor(clWindow);
  SetTabStop(true);
}

void RichEdit::LoadFromFile(const std::string& path) {
  std::string bytes = ReadRegularFile(path, kMaxFileBytes);
  rich_ = LooksLikeRichText(bytes);
  document_ = std::move(bytes);
  // SetText would clear rich_ and overwrite document_ with the plain text, so the text goes in
  // silently and the peer is told once, when the three members agree.
  SetTextSilently(rich_ ? RichTextToPlain(document_) : document_);
  Notify(Change::Text);
}

std::vector<std::string> RichEdit::Lines() const { return SplitLines(Text()); }

bool RichEdit::SetLine(int i, std::string text) {
  // Editing a line goes through SetText and so turns a rich document into plain text. The rejoined
  // text uses CR LF throughout and loses a final break: "a\nb\n" becomes "a\r\nb".
  std::vector<std::string> lines = Lines();
  if (i < 0 || i >= static_cast<int>(lines.size())) return false;
  lines[i] = std::move(text);
  std::string joined;
  for (size_t k = 0; k < lines.size(); ++k) joined += (k ? "\r\n" : "") + lines[k];
  SetText(std::move(joined));
  return true;
}

void RichEdit::SetText(std::string text) {
  rich_ = false;
  document_ = text;
  WinControl::SetText(std::move(text));
}

void RichEdit::SetReadOnly(bool on) {
  if (readOnly_ == on) return;  // every change makes the control lay its whole text out again
  readOnly_ = on;
  Notify(Change::Style);
}

void RichEdit::SetWordWrap(bool on) {
  if (wordWrap_ == on) return;  // every change makes the control lay its whole text out again
  wordWrap_ = on;
  Notify(Change::Style);
}

void RichEdit::SetScrollBars(ScrollBars s) {
  scrollBars_ = s;
  Notify(Change::Style);
}

void RichEdit::Paint(Canvas& canvas) {
  canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
  canvas.FillRect(ClientRect());
  canvas.SetFont(GetFont());
  int y = 1;
  for (const std::string& line : Lines()) {
    if (y > ClientHeight()) break;
    canvas.TextAt(1, y, line);
    y += canvas.TextHeight(line);
  }
}

void RichEdit::PublishProperties(std::vector<Property>& out) {
  WinControl::PublishProperties(out);
  out.push_back(StringListProperty("Lines", [this] {
    std::string joined;
    for (const std::string& l : Lines()) joined += l + "\n";
    return joined;
  }));
}

// Walks the bytes once, with a stack that tells for each open group whether its text is dropped;
// formatting words vanish and paragraph marks become CR LF. For "{\rtf1{\fonttbl Arial;}Hi\par}"
// the font group is skipped and the final break trimmed, leaving "Hi".
std::string RichTextToPlain(std::string_view rtf) {
  std::string out;
  // Per open group: whether its text is skipped.
  std::vector<bool> skip{false};
  size_t i = 0;
  auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1; };
  while (i < rtf.size()) {
    char c = rtf[i];
    if (c == '{') {
      // A group inside a skipped one is skipped as well.
      skip.push_back(skip.back());
      ++i;
    } else if (c == '}') {
      // The bottom entry stays, so surplus closing braces cannot empty the stack that skip.back()
      // reads.
      if (skip.size() > 1) skip.pop_back();
      ++i;
    } else if (c == '\\' && i + 1 < rtf.size()) {
      char n = rtf[i + 1];
      if (n == '\\' || n == '{' || n == '}') {
        if (!skip.back()) out += n;
        i += 2;
      } else if (n == '\'' && i + 3 < rtf.size() && hex(rtf[i + 2]) >= 0 && hex(rtf[i + 3]) >= 0) {
        // The escape \'e9 yields byte 14 * 16 + 9 = 233, passed on without any code page
        // conversion.
        if (!skip.back()) out += static_cast<char>(hex(rtf[i + 2]) * 16 + hex(rtf[i + 3]));
        i += 4;
      } else if (n == '*') {
        skip.back() = true;
        i += 2;
      } else if (std::isalpha(static_cast<unsigned char>(n))) {
        size_t j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        std::string word(rtf.substr(i + 1, j - i - 1));
        if (j < rtf.size() && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) {
          ++j;
          while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) ++j;
        }
        // One space ends the control word and is not text; a second one would be.
        if (j < rtf.size() && rtf[j] == ' ') ++j;
        static const char* const kSkipped[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "footer"};
        for (const char* s : kSkipped)
          if (word == s) skip.back() = true;
        if (!skip.back()) {
          if (word == "par" || word == "line") out += "\r\n";
          else if (word == "tab") out += '\t';
        }
        i = j;
      } else {
        i += 2;
      }
    } else {
      // Raw line breaks in the file are only layout; breaks in the text come from \par and \line.
      if (!skip.back() && c != '\r' && c != '\n') out += c;
      ++i;
    }
  }
  // The closing paragraph mark ends the document rather than adding an empty line.
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

// ---------------------------------------------------------------- WebBrowser

WebBrowser::WebBrowser() {
  SetBounds(0, 0, 300, 150);
  SetTabStop(true);
}

void WebBrowser::Navigate(std::string url) {
  // Only records the request for the peer; url_ keeps the previous address until
  // DocumentCompleted.
  pending_ = std::move(url);
  Notify(Change::Text);
}

void WebBrowser::DocumentCompleted(const std::string& url) {
  // Set before the event, so a handler that asks the control sees the new address.
  url_ = url;
  if (OnDocumentComplete) OnDocumentComplete(*this, url);
}

}  // namespace vindra::ui
