#pragma once
// Common controls: status bar, page control with pages, tree view, list view, rich edit,
// web browser.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/StdCtrls.h"

namespace vindra::ui {

struct StatusPanel {
  std::string text;
  int width = 50;
};

class StatusBar : public WinControl {
 public:
  StatusBar();
  WindowKind Kind() const override { return WindowKind::StatusBar; }
  std::string ClassName() const override { return "StatusBar"; }

  int PanelCount() const { return static_cast<int>(panels_.size()); }
  const StatusPanel& GetPanel(int i) const { return panels_.at(i); }
  int AddPanel(int width, std::string text = {});
  // False when there is no panel i.
  bool SetPanelText(int i, std::string text);
  void SetPanelWidth(int i, int width);
  // Panel rectangles; the last one reaches the right end. The bar has no size grip: the
  // windows that hold one resize from their own borders.
  Rect PanelRect(int i) const;
  // Off: the bar's own font is used rather than the system's.
  bool UseSystemFont() const { return useSystemFont_; }
  void SetUseSystemFont(bool on);
  // The panels' widths scale too.
  void ChangeScale(int multiplier, int divisor) override;

  void Paint(Canvas& canvas) override;

 private:
  std::vector<StatusPanel> panels_;
  bool useSystemFont_ = true;
};

class PageControl;

class TabSheet : public WinControl {
 public:
  TabSheet() { SetVisible(false); }
  ~TabSheet() override;
  WindowKind Kind() const override { return WindowKind::TabSheet; }
  std::string ClassName() const override { return "TabSheet"; }
  PageControl* Pages() const;
  // The page joins a page control (its parent) as its last page.
  void SetPageControl(PageControl* pages);
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool on);
  int PageIndex() const;

 protected:
  void PublishProperties(std::vector<Property>& out) override;

 private:
  bool tabVisible_ = true;
};

enum class TabStyle { Tabs, Buttons, FlatButtons };

class PageControl : public WinControl {
 public:
  PageControl();
  ~PageControl() override;
  WindowKind Kind() const override { return WindowKind::PageControl; }
  std::string ClassName() const override { return "PageControl"; }

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TabSheet& Page(int i) const { return *pages_.at(i); }
  TabSheet* ActivePage() const { return active_; }
  void SetActivePage(TabSheet* page);
  TabStyle Style() const { return style_; }
  void SetStyle(TabStyle s);
  // Tabs take no room when no page shows one.
  bool ShowsTabs() const;
  Rect AlignRect() const override;
  NotifyEvent OnChange;

 private:
  friend class TabSheet;
  void InsertPage(TabSheet& page);
  void RemovePage(TabSheet& page);
  std::vector<TabSheet*> pages_;
  TabSheet* active_ = nullptr;
  TabStyle style_ = TabStyle::Tabs;
};

class TreeView;

class TreeNode {
 public:
  TreeNode(TreeView& owner, TreeNode* parent, std::string text) : owner_(owner), parent_(parent), text_(std::move(text)) {}
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  TreeNode* Parent() const { return parent_; }
  int Level() const;
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int i) { imageIndex_ = i; }
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int i) { selectedIndex_ = i; }
  std::intptr_t Data() const { return data_; }
  void SetData(std::intptr_t d) { data_ = d; }
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool on);
  int Count() const { return static_cast<int>(children_.size()); }
  TreeNode& Child(int i) const { return *children_.at(i); }
  const std::vector<std::unique_ptr<TreeNode>>& Children() const { return children_; }
  // Position among the parent's children.
  int Index() const;

 private:
  friend class TreeView;
  TreeView& owner_;
  TreeNode* parent_;
  std::string text_;
  int imageIndex_ = -1;
  int selectedIndex_ = -1;
  std::intptr_t data_ = 0;
  bool expanded_ = false;
  std::vector<std::unique_ptr<TreeNode>> children_;
};

// A tree of text nodes with images, drawn by the model itself (an own window class on Windows):
// the system's tree view takes its items one insertion at a time, which is far too slow for
// the hundreds of thousands of nodes a large result groups into. Only the rows on screen are
// drawn; the rows on show (the children of expanded nodes) are worked out once per change of
// the tree's shape.
class TreeView : public WinControl {
 public:
  TreeView();
  ~TreeView() override;
  WindowKind Kind() const override { return WindowKind::TreeView; }
  std::string ClassName() const override { return "TreeView"; }
  // The indent of each level scales too.
  void ChangeScale(int multiplier, int divisor) override;

  // Adds a node as the last child of `parent` (null: a top-level node).
  TreeNode& AddChild(TreeNode* parent, std::string text);
  void Clear();
  void Delete(TreeNode& node);
  const std::vector<std::unique_ptr<TreeNode>>& TopNodes() const { return roots_; }
  int NodeCount() const { return count_; }
  // Every level sorted by text without regard to case; equal texts keep their order.
  void Sort();
  // Changes while updating reach the window once, at EndUpdate.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

  TreeNode* Selected() const { return selected_; }
  // Selects a node (null: none), expanding its parents and scrolling it into view; OnChange
  // follows after the change delay.
  void SetSelected(TreeNode* node);
  // Milliseconds between a selection change and OnChange; 0 reports at once.
  int ChangeDelay() const { return changeDelay_; }
  void SetChangeDelay(int ms) { changeDelay_ = std::max(0, ms); }
  std::function<void(TreeView& sender, TreeNode* node)> OnChange;
  // Expands a collapsed node with children or collapses an expanded one. A collapse that hides
  // the selected node selects the collapsed node instead, as the selection must stay in view.
  void ToggleExpanded(TreeNode& node);

  ImageList* Images() const { return images_; }
  void SetImages(ImageList* images);
  int Indent() const { return indent_; }
  void SetIndent(int px);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  // The border: a sunken edge, or a flat line when Flat.
  bool HasBorder() const { return border_; }
  void SetBorder(bool on);
  bool Flat() const { return flat_; }
  void SetFlat(bool on);
  int FrameWidth() const { return WindowFrameWidth(border_, flat_); }
  // Inside the border, less the vertical scroll bar when it shows.
  Rect ClientRect() const override;
  Point ClientOrigin() const override { return {FrameWidth(), FrameWidth()}; }
  int RowHeight() const;

  // The nodes on show in display order, from the first row: the top nodes and the children
  // of every expanded node on show.
  const std::vector<TreeNode*>& VisibleNodes() const;
  // The row of a node on show, -1 for one that is not.
  int RowOf(const TreeNode* node) const;
  // Scrolling by whole rows: the first row drawn, kept so that the last page is full.
  int TopRow() const { return std::clamp(topRow_, 0, MaxTopRow()); }
  void SetTopRow(int row);
  // Whole rows that fit the client area (at least 1).
  int PageRows() const;
  bool VertScrollBarShown() const;
  // The node drawn on the row under a client point, or null.
  TreeNode* NodeAt(Point p) const;
  // Called by nodes when their text or expansion changes.
  void NodeChanged();

  void Paint(Canvas& canvas) override;
  // Up, Down, Home, End, Page Up, Page Down move the selection; Right and numeric-pad +
  // expand, Left collapses (or goes to the parent), numeric-pad − collapses.
  void DefaultKeyDown(int& key, ShiftState shift) override;
  // A press on a node's button (the area left of its image) expands or collapses it, a press
  // elsewhere on its row selects it.
  void MouseDown(MouseButton button, ShiftState shift, int x, int y) override;
  // Scrolls three rows a notch; the selection stays.
  void MouseWheel(int delta, ShiftState shift, Point p) override;

 protected:
  void ForgetReference(Component& gone) override;

 private:
  void ScheduleChange();
  void FireChange();
  void SortLevel(std::vector<std::unique_ptr<TreeNode>>& level);
  bool Contains(const TreeNode* within, const TreeNode* node) const;
  void ScrollIntoView(int row);
  int MaxTopRow() const;
  void PaintRow(Canvas& canvas, const TreeNode& node, int y);

  std::vector<std::unique_ptr<TreeNode>> roots_;
  int count_ = 0;
  int updating_ = 0;
  bool changedWhileUpdating_ = false;
  TreeNode* selected_ = nullptr;
  int changeDelay_ = 500;
  std::unique_ptr<TimerToken> changeTimer_;
  ImageList* images_ = nullptr;
  int indent_ = 19;
  bool readOnly_ = false;
  bool border_ = true;
  bool flat_ = false;
  int topRow_ = 0;
  int wheelRest_ = 0;
  mutable std::vector<TreeNode*> rows_;
  mutable bool rowsValid_ = true;
};

struct ListColumn {
  std::string caption;
  int width = 50;
};

// A report-style list: columns with captions, rows of texts.
class ListView : public WinControl {
 public:
  ListView();
  WindowKind Kind() const override { return WindowKind::ListView; }
  std::string ClassName() const override { return "ListView"; }
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  const ListColumn& Column(int i) const { return columns_.at(i); }
  int AddColumn(std::string caption, int width = 50);
  // False when there is no column i.
  bool SetColumnCaption(int i, std::string caption);
  const std::vector<std::vector<std::string>>& Rows() const { return rows_; }
  void AddRow(std::vector<std::string> cells);
  void Paint(Canvas& canvas) override;
  // The native window scrolls itself.
  void MouseWheel(int delta, ShiftState shift, Point p) override {}

 private:
  std::vector<ListColumn> columns_;
  std::vector<std::vector<std::string>> rows_;
};

enum class ScrollBars { None, Horizontal, Vertical, Both };

class RichEdit : public WinControl {
 public:
  RichEdit();
  WindowKind Kind() const override { return WindowKind::RichEdit; }
  std::string ClassName() const override { return "RichEdit"; }

  // Reads the file as rich text, or as plain text when it is not rich text. A file that
  // cannot be read throws FileError and leaves the content as it was; so does anything that
  // is not a regular file (a device, a pipe) and a file over kMaxFileBytes.
  void LoadFromFile(const std::string& path);
  // Far above any real document (its text, pictures included), well below what a 32-bit
  // process can hold several copies of.
  static constexpr std::uint64_t kMaxFileBytes = 256ull << 20;
  // The document as loaded (rich or plain) and whether it is rich text.
  const std::string& Document() const { return document_; }
  bool IsRichText() const { return rich_; }
  // The text lines shown (for a rich document: its plain text).
  std::vector<std::string> Lines() const;
  bool SetLine(int i, std::string text);
  void SetText(std::string text) override;

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool on);
  ScrollBars GetScrollBars() const { return scrollBars_; }
  void SetScrollBars(ScrollBars s);

  void Paint(Canvas& canvas) override;
  // The native window scrolls itself.
  void MouseWheel(int delta, ShiftState shift, Point p) override {}

 protected:
  void PublishProperties(std::vector<Property>& out) override;

 private:
  std::string document_;
  bool rich_ = false;
  bool readOnly_ = false;
  bool wordWrap_ = true;
  ScrollBars scrollBars_ = ScrollBars::None;
};

// The plain text of a rich-text document: groups of destinations and pictures skipped,
// paragraphs and line breaks as CR LF, escaped bytes decoded.
std::string RichTextToPlain(std::string_view rtf);

class WebBrowser : public WinControl {
 public:
  WebBrowser();
  WindowKind Kind() const override { return WindowKind::WebBrowser; }
  std::string ClassName() const override { return "WebBrowser"; }
  // The page keeps its keys: the form does not preview them; it scrolls itself.
  bool KeepsKeys() const override { return true; }
  void MouseWheel(int delta, ShiftState shift, Point p) override {}

  void Navigate(std::string url);
  const std::string& LocationUrl() const { return url_; }
  // The address asked for last; the backend loads it.
  const std::string& PendingUrl() const { return pending_; }
  // Set by the backend when the browser engine cannot be started.
  bool Available() const { return available_; }
  void SetAvailable(bool on) { available_ = on; }

  // Reported by the backend when a page has loaded.
  void DocumentCompleted(const std::string& url);
  std::function<void(WebBrowser& sender, const std::string& url)> OnDocumentComplete;

 private:
  std::string url_;
  std::string pending_;
  bool available_ = true;
};

}  // namespace vindra::ui
