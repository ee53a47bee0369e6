// Peers of own window classes: forms, the scroll box, the data grid, the tree view, the web
// browser host.
#include "ui/win32/Win32WindowPeer.h"

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <windowsx.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/AnsiText.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/Menus.h"
#include "ui/win32/GdiCanvas.h"
#include "ui/win32/Win32Backend.h"
#include "ui/Dump.h"
#include "ui/win32/Win32Browser.h"

namespace vindra::ui::win32 {
namespace {

// What one scroll bar of a window shows: `count` units (pixels, rows or columns), `page` of
// them on show, the first at `position`.
struct ScrollBarState {
  int count = 0;
  int page = 0;
  int position = 0;
  bool shown = false;
  friend bool operator==(const ScrollBarState&, const ScrollBarState&) = default;
};

// Tells bar `which` of `window` what it shows. It is shown or hidden as the model decides,
// after the range, which may show or hide it by itself; a bar on show with nothing to scroll
// stays, disabled.
void SetScrollBar(HWND window, int which, const ScrollBarState& bar) {
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, bar.count - 1),
                static_cast<UINT>(std::max(1, bar.page)), bar.position, 0};
  if (bar.shown) si.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(window, which, &si, TRUE);
  ShowScrollBar(window, which, bar.shown);
}

// The 32-bit position of the thumb being dragged (the message carries only 16 bits).
int ThumbTrackPosition(HWND window, int which) {
  SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
  GetScrollInfo(window, which, &si);
  return si.nTrackPos;
}

// Where a scroll bar's request leaves a position that moves one unit or `page` units at a time
// between 0 and `last`; a request that moves nothing (the end of a drag) leaves it as it is.
int ScrolledTo(HWND window, int which, WORD code, int position, int page, int last) {
  switch (code) {
    case SB_LINEUP: return position - 1;
    case SB_LINEDOWN: return position + 1;
    case SB_PAGEUP: return position - page;
    case SB_PAGEDOWN: return position + page;
    case SB_TOP: return 0;
    case SB_BOTTOM: return last;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return ThumbTrackPosition(window, which);
    default: return position;
  }
}

class ScrollBoxPeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;

 protected:
  ScrollBox& Box() const { return static_cast<ScrollBox&>(model_); }
  Style WindowStyle() const override {
    Style s = ContainerPeer::WindowStyle();
    s.style |= WS_VSCROLL | FrameStyle(Box().HasBorder(), Box().Flat());
    s.exStyle |= FrameExStyle(Box().HasBorder(), Box().Flat());
    return s;
  }
  void SyncKind(Change what) override {
    if (what == Change::Style) Restyle(kFrameStyles, kFrameExStyles);
    UpdateScrollBar();
  }
  void SyncBounds() override {
    ContainerPeer::SyncBounds();
    UpdateScrollBar();
  }
  // The bar as the model has it; the window is told only what changed. While the box holds its
  // drawing, its children come and go by the thousand: the bar follows once, at the end.
  void UpdateScrollBar() {
    if (Box().Updating()) return;
    const ScrollBarState wanted{Box().VertRange(), Box().ClientHeight(), Box().VertPosition(),
                                Box().VertScrollBarShown()};
    if (wanted == bar_) return;
    SetScrollBar(Hwnd(), SB_VERT, wanted);
    bar_ = wanted;
  }
  LRESULT OnMessage(UINT message, WPARAM& wParam, LPARAM& lParam, bool& handled) override {
    if (message != WM_VSCROLL) return ContainerPeer::OnMessage(message, wParam, lParam, handled);
    switch (LOWORD(wParam)) {
      case SB_LINEUP: Box().ScrollLine(-1); break;
      case SB_LINEDOWN: Box().ScrollLine(1); break;
      case SB_PAGEUP: Box().ScrollPage(-1); break;
      case SB_PAGEDOWN: Box().ScrollPage(1); break;
      case SB_TOP: Box().SetVertPosition(0); break;
      case SB_BOTTOM: Box().SetVertPosition(Box().VertRange()); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: Box().SetVertPosition(ThumbTrackPosition(Hwnd(), SB_VERT)); break;
      default: break;
    }
    handled = true;
    return 0;
  }

 private:
  std::optional<ScrollBarState> bar_;  // what the window shows; none before the first update
};

class FormPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

  void BeginSystemMove() override {
    ReleaseCapture();
    SendMessageW(Hwnd(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  }

 protected:
  Form& TheForm() const { return static_cast<Form&>(model_); }
  bool OwnClass() const override { return true; }
  HWND ParentWindow() const override {
    // A form docked inside a control is its child window.
    if (model_.Parent()) return static_cast<HWND>(model_.Parent()->Handle());
    // The owner: the form this one stays above, or the host's window.
    Form* above = TheForm().PopupParent();
    return above ? static_cast<HWND>(above->Handle()) : static_cast<HWND>(ApplicationHandle());
  }
  Style WindowStyle() const override {
    DWORD style = (model_.Parent() ? WS_CHILD | WS_CLIPSIBLINGS : WS_POPUP) | WS_CLIPCHILDREN;
    switch (TheForm().GetBorderStyle()) {
      case BorderStyle::None: break;
      case BorderStyle::Single: style |= WS_CAPTION | WS_SYSMENU; break;
      case BorderStyle::Sizeable: style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME; break;
    }
    return {kFormClass, style, ExStyle()};
  }
  // A form that never activates is a tool window of its owner: no taskbar button, never
  // the foreground window.
  static constexpr DWORD kNoActivateExStyles = WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
  DWORD ExStyle() const { return TheForm().NeverActivates() && !model_.Parent() ? kNoActivateExStyles : 0; }
  void SyncText() override { SetText(model_.Caption()); }
  void SyncVisible() override {
    if (!model_.Visible()) {
      ShowWindow(Hwnd(), SW_HIDE);
      return;
    }
    if (TheForm().ShownWithoutActivation()) {
      ShowWindow(Hwnd(), SW_SHOWNOACTIVATE);
      SetWindowPos(Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return;
    }
    ShowWindow(Hwnd(), SW_SHOW);
    SetForegroundWindow(Hwnd());
    FocusActiveControl();
  }
  void SyncKind(Change what) override {
    if (what != Change::Style) return;
    SetWindowLongPtrW(Hwnd(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ParentWindow()));
    LONG_PTR style = GetWindowLongPtrW(Hwnd(), GWL_STYLE) & ~(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
    SetWindowLongPtrW(Hwnd(), GWL_STYLE, style | (WindowStyle().style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME)));
    const LONG_PTR exStyle = GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE) & ~static_cast<LONG_PTR>(kNoActivateExStyles);
    SetWindowLongPtrW(Hwnd(), GWL_EXSTYLE, exStyle | ExStyle());
    if (model_.Visible() && !TheForm().ShownWithoutActivation())
      SetWindowPos(Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
  }
  void FocusActiveControl() {
    if (WinControl* active = TheForm().ActiveControl())
      if (HWND w = static_cast<HWND>(active->Handle())) SetFocus(w);
  }
  void BoundsFromWindow() {
    RECT r;
    GetWindowRect(Hwnd(), &r);
    ++syncing_;
    model_.SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    --syncing_;
  }
  LRESULT OnMessage(UINT message, WPARAM& wParam, LPARAM& lParam, bool& handled) override {
    if (message == Win32Backend::DumpMessage()) {
      handled = true;
      return Dump(static_cast<ATOM>(lParam)) ? 1 : 0;
    }
    switch (message) {
      case WM_SETFOCUS:
        FocusActiveControl();
        return 0;
      case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) FocusActiveControl();
        return 0;
      case WM_MOVE:
      case WM_SIZE:
        if (syncing_ == 0) BoundsFromWindow();
        return 0;
      case WM_CLOSE:
        model_.Hide();
        handled = true;
        return 0;
      case WM_MOUSEACTIVATE:
        // A click into a form that never activates leaves the focus where it is.
        if (!TheForm().NeverActivates()) return 0;
        handled = true;
        return MA_NOACTIVATE;
      default: return WindowPeer::OnMessage(message, wParam, lParam, handled);
    }
  }
  bool Dump(ATOM atom) {
    wchar_t path[MAX_PATH + 1] = {};
    if (!GlobalGetAtomNameW(atom, path, MAX_PATH)) return false;
    try {
      WriteComponentDump(TheForm(), Narrow(path));
      return true;
    } catch (const std::exception&) {
      return false;  // the caller sees 0 and no file
    }
  }
};

// The grid draws itself from its model; the window adds the system's scroll bars as the model
// lays them out (rows by records, columns by whole columns) and hands their use to the model.
class GridPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

 protected:
  DataGrid& Grid() const { return static_cast<DataGrid&>(model_); }
  bool OwnClass() const override { return true; }
  Style WindowStyle() const override {
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL |
                        FrameStyle(Grid().HasBorder(), Grid().Flat());
    return {kGridClass, style, FrameExStyle(Grid().HasBorder(), Grid().Flat())};
  }
  void SyncKind(Change what) override {
    if (what == Change::Style) Restyle(kFrameStyles, kFrameExStyles);
    UpdateScrollBars();
  }
  void SyncBounds() override {
    WindowPeer::SyncBounds();
    UpdateScrollBars();
  }
  // The window is told only what changed: the model reports a change with every painting.
  void UpdateScrollBars() {
    const GridLayout layout = Grid().Layout();
    const int columns = Grid().ColumnCount();
    const Bars wanted{{Grid().DataSet() ? Grid().DataSet()->RecordCount() : 0, layout.wholeRows, layout.topRecord,
                       layout.vertBar},
                      {columns, columns - layout.maxLeftColumn, layout.leftColumn, layout.horzBar}};
    if (bars_ && *bars_ == wanted) return;
    ++syncing_;
    SetScrollBar(Hwnd(), SB_VERT, wanted.rows);
    SetScrollBar(Hwnd(), SB_HORZ, wanted.columns);
    --syncing_;
    bars_ = wanted;
  }
  LRESULT OnMessage(UINT message, WPARAM& wParam, LPARAM& lParam, bool& handled) override {
    switch (message) {
      case WM_GETDLGCODE:
        handled = true;
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_VSCROLL:
      case WM_HSCROLL:
        handled = true;
        if (message == WM_VSCROLL) ScrollRows(LOWORD(wParam));
        else ScrollColumns(LOWORD(wParam));
        return 0;
      default: return WindowPeer::OnMessage(message, wParam, lParam, handled);
    }
  }

 private:
  struct Bars {
    ScrollBarState rows, columns;  // by records, by whole columns
    friend bool operator==(const Bars&, const Bars&) = default;
  };
  void ScrollRows(WORD code) {
    DataGrid& grid = Grid();
    const int top = grid.TopRecord();
    const int to = ScrolledTo(Hwnd(), SB_VERT, code, top, grid.VisibleRowCount(), grid.Layout().maxTopRecord);
    if (to != top) grid.SetTopRecord(to);
  }
  void ScrollColumns(WORD code) {
    DataGrid& grid = Grid();
    const int left = grid.LeftColumn();
    const int to = ScrolledTo(Hwnd(), SB_HORZ, code, left, grid.WholeColumnsShown(), grid.Layout().maxLeftColumn);
    if (to != left) grid.SetLeftColumn(to);
  }
  std::optional<Bars> bars_;  // what the window shows; none before the first update
};

// The tree draws itself from its model; the window adds the vertical scroll bar over its rows.
class TreeViewPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

 protected:
  TreeView& Tree() const { return static_cast<TreeView&>(model_); }
  bool OwnClass() const override { return true; }
  Style WindowStyle() const override {
    const DWORD style =
        WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | FrameStyle(Tree().HasBorder(), Tree().Flat());
    return {kTreeClass, style, FrameExStyle(Tree().HasBorder(), Tree().Flat())};
  }
  void SyncKind(Change what) override {
    if (what == Change::Style) Restyle(kFrameStyles, kFrameExStyles);
    UpdateScrollBar();
    InvalidateRect(Hwnd(), nullptr, TRUE);
  }
  void SyncBounds() override {
    WindowPeer::SyncBounds();
    UpdateScrollBar();
  }
  // Rows are the scroll bar's units; the bar shows exactly when the model says it does.
  void UpdateScrollBar() {
    const ScrollBarState bar{static_cast<int>(Tree().VisibleNodes().size()), Tree().PageRows(), Tree().TopRow(),
                             Tree().VertScrollBarShown()};
    ++syncing_;
    SetScrollBar(Hwnd(), SB_VERT, bar);
    --syncing_;
  }
  LRESULT OnMessage(UINT message, WPARAM& wParam, LPARAM& lParam, bool& handled) override {
    switch (message) {
      case WM_GETDLGCODE:
        handled = true;
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_VSCROLL:
        Scroll(LOWORD(wParam));
        handled = true;
        return 0;
      case WM_LBUTTONDBLCLK:
        // A double click opens or closes a node, as in the system's trees.
        if (!model_.InputLockingForm()) {
          TreeNode* node = Tree().NodeAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
          if (node) Tree().ToggleExpanded(*node);
          handled = true;
          return 0;
        }
        break;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        InvalidateRect(Hwnd(), nullptr, TRUE);  // the selection's colour follows the focus
        break;
      default: break;
    }
    return WindowPeer::OnMessage(message, wParam, lParam, handled);
  }
  void Scroll(WORD code) {
    TreeView& tree = Tree();
    const int top = tree.TopRow();
    const int to = ScrolledTo(Hwnd(), SB_VERT, code, top, tree.PageRows(), static_cast<int>(tree.VisibleNodes().size()));
    if (to != top) tree.SetTopRow(to);
  }
};

class BrowserPeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;
  ~BrowserPeer() override { browser_.reset(); }

 protected:
  WebBrowser& Browser() const { return static_cast<WebBrowser&>(model_); }
  void SyncAll() override {
    ContainerPeer::SyncAll();
    browser_ = EmbeddedBrowser::Create(Hwnd(), [this](const std::string& url) { Browser().DocumentCompleted(url); });
    Browser().SetAvailable(browser_ != nullptr);
    SyncText();
  }
  void SyncText() override {
    if (browser_ && !Browser().PendingUrl().empty()) browser_->Navigate(Browser().PendingUrl());
  }
  void SyncBounds() override {
    ContainerPeer::SyncBounds();
    if (browser_) browser_->Resize(model_.Width(), model_.Height());
  }
  LRESULT OnMessage(UINT message, WPARAM& wParam, LPARAM& lParam, bool& handled) override {
    if (message == WM_SETFOCUS && browser_) browser_->Focus();
    return ContainerPeer::OnMessage(message, wParam, lParam, handled);
  }
  std::unique_ptr<EmbeddedBrowser> browser_;
};

}  // namespace

std::unique_ptr<WindowPeer> MakeFormPeer(WinControl& c) { return std::make_unique<FormPeer>(c); }
std::unique_ptr<WindowPeer> MakeScrollBoxPeer(WinControl& c) { return std::make_unique<ScrollBoxPeer>(c); }
std::unique_ptr<WindowPeer> MakeGridPeer(WinControl& c) { return std::make_unique<GridPeer>(c); }
std::unique_ptr<WindowPeer> MakeTreeViewPeer(WinControl& c) { return std::make_unique<TreeViewPeer>(c); }
std::unique_ptr<WindowPeer> MakeBrowserPeer(WinControl& c) { return std::make_unique<BrowserPeer>(c); }

}  // namespace vindra::ui::win32
