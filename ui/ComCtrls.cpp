#include "ui/ComCtrls.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "base/AnsiText.h"
#include "base/Files.h"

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

void StatusBar::SetPanelWidth(int i, int width) {
  panels_.at(i).width = width;
  Notify(Change::Items);
}

Rect StatusBar::PanelRect(int i) const {
  int x = 0;
  for (int k = 0; k < i; ++k) x += panels_[k].width;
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
  expanded_ = on;
  owner_.NodeChanged();
}

int TreeNode::Index() const {
  const auto& siblings = parent_ ? parent_->children_ : owner_.TopNodes();
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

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
  level.push_back(std::make_unique<TreeNode>(*this, parent, std::move(text)));
  ++count_;
  NodeChanged();
  return *level.back();
}

void TreeView::NodeChanged() {
  if (updating_ > 0) changedWhileUpdating_ = true;
  else Notify(Change::Items);
}

void TreeView::EndUpdate() {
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
  NodeChanged();
  if (hadSelection) ScheduleChange();
}

void TreeView::Delete(TreeNode& node) {
  bool lostSelection = Contains(&node, selected_);
  if (lostSelection) selected_ = nullptr;
  std::function<int(const TreeNode&)> size = [&](const TreeNode& n) {
    int s = 1;
    for (const auto& c : n.children_) s += size(*c);
    return s;
  };
  count_ -= size(node);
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
  for (TreeNode* p = node ? node->Parent() : nullptr; p; p = p->Parent()) p->expanded_ = true;
  Notify(Change::Selection);
  ScheduleChange();
}

void TreeView::SelectedFromUser(TreeNode* node) {
  if (node == selected_) return;
  selected_ = node;
  ScheduleChange();
}

void TreeView::ScheduleChange() {
  if (changeDelay_ == 0 || !HasBackend()) {
    FireChange();
    return;
  }
  // Every change within the delay restarts it: only the last selection is reported.
  changeTimer_ = CurrentBackend().StartTimer(changeDelay_, [this] {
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
  int h = GetFont().PixelHeight() + 3;
  return images_ ? std::max(h, images_->Height() + 1) : h;
}

std::vector<TreeNode*> TreeView::VisibleNodes() const {
  std::vector<TreeNode*> out;
  std::function<void(const std::vector<std::unique_ptr<TreeNode>>&)> walk = [&](const auto& level) {
    for (const auto& n : level) {
      out.push_back(n.get());
      if (n->expanded_) walk(n->children_);
    }
  };
  walk(roots_);
  return out;
}

void TreeView::Paint(Canvas& canvas) {
  canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
  canvas.FillRect(ClientRect());
  canvas.SetFont(GetFont());
  int y = 0;
  int rows = ClientHeight() / RowHeight() + 1;
  for (TreeNode* n : VisibleNodes()) {
    if (rows-- <= 0) break;
    int x = n->Level() * indent_ + indent_;
    if (images_ && n->ImageIndex() >= 0) x += images_->Width() + 2;
    bool selected = n == selected_;
    canvas.GetBrush().color = ColorToRgb(selected ? clHighlight : GetColor());
    canvas.GetFont().SetColor(selected ? clHighlightText : GetFont().GetColor());
    canvas.TextAt(x, y, n->Text());
    y += RowHeight();
  }
}

void TreeView::DefaultKeyDown(int& key, ShiftState shift) {
  std::vector<TreeNode*> rows = VisibleNodes();
  if (rows.empty()) return;
  auto at = std::find(rows.begin(), rows.end(), selected_);
  int i = at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
  switch (key) {
    case vk::Up: i = std::max(0, i - 1); break;
    case vk::Down: i = std::min(static_cast<int>(rows.size()) - 1, i + 1); break;
    case vk::Home: i = 0; break;
    case vk::End: i = static_cast<int>(rows.size()) - 1; break;
    case vk::Right:
      if (selected_ && !selected_->expanded_ && !selected_->children_.empty()) selected_->SetExpanded(true);
      key = 0;
      return;
    case vk::Left:
      if (selected_ && selected_->expanded_) selected_->SetExpanded(false);
      else if (selected_ && selected_->Parent()) SetSelected(selected_->Parent());
      key = 0;
      return;
    default: return;
  }
  key = 0;
  SetSelected(rows[i]);
}

void TreeView::ForgetReference(Component& gone) {
  WinControl::ForgetReference(gone);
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
      if (c < static_cast<int>(row.size())) canvas.TextAt(x + 2, y, row[c]);
      y += rowHeight;
    }
    x += columns_[c].width;
  }
}

// ---------------------------------------------------------------- RichEdit

namespace {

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
  SetTextSilently(rich_ ? RichTextToPlain(document_) : document_);
  Notify(Change::Text);
}

std::vector<std::string> RichEdit::Lines() const { return SplitLines(Text()); }

bool RichEdit::SetLine(int i, std::string text) {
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

std::string RichTextToPlain(std::string_view rtf) {
  std::string out;
  // Per open group: whether its text is skipped.
  std::vector<bool> skip{false};
  size_t i = 0;
  auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1; };
  while (i < rtf.size()) {
    char c = rtf[i];
    if (c == '{') {
      skip.push_back(skip.back());
      ++i;
    } else if (c == '}') {
      if (skip.size() > 1) skip.pop_back();
      ++i;
    } else if (c == '\\' && i + 1 < rtf.size()) {
      char n = rtf[i + 1];
      if (n == '\\' || n == '{' || n == '}') {
        if (!skip.back()) out += n;
        i += 2;
      } else if (n == '\'' && i + 3 < rtf.size() && hex(rtf[i + 2]) >= 0 && hex(rtf[i + 3]) >= 0) {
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
  pending_ = std::move(url);
  Notify(Change::Text);
}

void WebBrowser::DocumentCompleted(const std::string& url) {
  url_ = url;
  if (OnDocumentComplete) OnDocumentComplete(*this, url);
}

}  // namespace vindra::ui
