// Peers of the system's standard window classes: edit, list box, combo box, status bar,
// list view, rich edit.
#include "ui/win32/Win32WindowPeer.h"

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <windowsx.h>

#include <algorithm>
#include <functional>
#include <string>

#include "base/AnsiText.h"
#include "base/Failure.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/Menus.h"
#include "ui/win32/GdiCanvas.h"
#include "ui/win32/Win32Backend.h"

namespace vindra::ui::win32 {
namespace {

class EditPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;
  void OnCommand(WORD code) override {
    if (code != EN_CHANGE || syncing_ > 0) return;
    DWORD caret = 0;
    SendMessageW(Hwnd(), EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    TheEdit().TextFromUser(Narrow(WindowText(Hwnd())), static_cast<int>(caret));
  }

 protected:
  Edit& TheEdit() const { return static_cast<Edit&>(model_); }
  // A one-line edit has nothing to scroll: the model passes the wheel to the parent (the
  // system's edit would keep it under some versions, and a field would not scroll its box).
  bool TakesWheel() const override { return true; }
  Style WindowStyle() const override {
    const Edit& e = TheEdit();
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | ES_AUTOHSCROLL | CaseStyle() | FrameStyle(e.HasBorder(), e.Flat());
    if (e.ReadOnly()) style |= ES_READONLY;
    return {L"EDIT", style, FrameExStyle(e.HasBorder(), e.Flat())};
  }
  DWORD CaseStyle() const {
    switch (TheEdit().GetCharCase()) {
      case CharCase::Upper: return ES_UPPERCASE;
      case CharCase::Lower: return ES_LOWERCASE;
      default: return 0;
    }
  }
  void SyncKind(Change what) override {
    if (what == Change::Selection) {
      ++syncing_;
      SendMessageW(Hwnd(), EM_SETSEL, TheEdit().SelStart(), TheEdit().SelStart() + TheEdit().SelLength());
      --syncing_;
    } else if (what == Change::Style) {
      // Border, letter case and bevel (the frame, below) reach the window as it is.
      Restyle(kFrameStyles | ES_UPPERCASE | ES_LOWERCASE, kFrameExStyles);
      SendMessageW(Hwnd(), EM_SETREADONLY, TheEdit().ReadOnly(), 0);
    }
  }
  // The bevel lies inside the border, outside the client area: the system lays out and draws
  // the border, the peer takes the bevel's room from what is left and draws it there.
  LRESULT OnMessage(UINT message, WPARAM& wParam, LPARAM& lParam, bool& handled) override {
    if (message == WM_NCCALCSIZE && HasBevel()) {
      LRESULT result = CallClassProc(message, wParam, lParam);
      // Both forms of the message start with the proposed client rectangle.
      RECT& client = *reinterpret_cast<RECT*>(lParam);
      Margins bevel = TheEdit().BevelMargins();
      client.left += bevel.left;
      client.top += bevel.top;
      client.right = std::max(client.left, client.right - bevel.right);
      client.bottom = std::max(client.top, client.bottom - bevel.bottom);
      handled = true;
      return result;
    }
    if (message == WM_NCPAINT && HasBevel()) {
      LRESULT result = CallClassProc(message, wParam, lParam);
      PaintBevel();
      handled = true;
      return result;
    }
    if (message != WM_LBUTTONDOWN) return WindowPeer::OnMessage(message, wParam, lParam, handled);
    // The model's handlers see the press first and may destroy the control with its window.
    const HWND window = Hwnd();
    const WNDPROC classProc = classProc_;
    WinControl& model = model_;
    LRESULT result = WindowPeer::OnMessage(message, wParam, lParam, handled);
    if (handled || !IsWindow(window)) return result;
    // The edit's own handling of the press takes the focus and places the caret: the focus
    // that comes so must not select the whole text, as entering from the keyboard does.
    MousePressScope press(model);
    handled = true;
    return CallWindowProcW(classProc, window, message, wParam, lParam);
  }
  bool HasBevel() const {
    Margins m = TheEdit().BevelMargins();
    return m.left || m.top || m.right || m.bottom;
  }
  void PaintBevel() {
    RECT window;
    GetWindowRect(Hwnd(), &window);
    const int frame = WindowFrameWidth(TheEdit().HasBorder(), TheEdit().Flat());
    Rect inside{frame, frame, window.right - window.left - frame, window.bottom - window.top - frame};
    WindowDc dc(Hwnd(), true);
    GdiCanvas canvas(dc.Get(), inside);
    canvas.GetBrush() = {ColorToRgb(model_.GetColor()), BrushStyle::Solid};
    // The ring between the border and the client area.
    Point origin = TheEdit().ClientOrigin();
    Rect client = TheEdit().ClientRect().Offset(origin.x, origin.y);
    canvas.FillRect({inside.left, inside.top, inside.right, client.top});
    canvas.FillRect({inside.left, client.bottom, inside.right, inside.bottom});
    canvas.FillRect({inside.left, client.top, client.left, client.bottom});
    canvas.FillRect({client.right, client.top, inside.right, client.bottom});
    TheEdit().PaintBevel(canvas, inside);
  }
};

class ListBoxPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;
  // A list that a press does not focus (one on a form that never activates) leaves presses to
  // the model, which chooses the item: the system's list would take the focus with them.
  LRESULT OnMessage(UINT message, WPARAM& wParam, LPARAM& lParam, bool& handled) override {
    if (message == WM_VSCROLL) return ScrolledByTheSystem(wParam, lParam, handled);
    const LRESULT result = WindowPeer::OnMessage(message, wParam, lParam, handled);
    const bool press = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
                       message == WM_MBUTTONDOWN;
    if (press && !model_.FocusedByPress()) handled = true;
    return result;
  }
  // The scroll bar is the system's: it moves the window's top row, which the model then takes,
  // so that the model's rows are the ones on screen (a click is placed by them).
  LRESULT ScrolledByTheSystem(WPARAM wParam, LPARAM lParam, bool& handled) {
    const LRESULT result = CallClassProc(WM_VSCROLL, wParam, lParam);
    handled = true;
    List().SetTopIndex(static_cast<int>(SendMessageW(Hwnd(), LB_GETTOPINDEX, 0, 0)));
    return result;
  }
  void OnCommand(WORD code) override {
    if (code != LBN_SELCHANGE || syncing_ > 0) return;
    int index = static_cast<int>(SendMessageW(Hwnd(), LB_GETCURSEL, 0, 0));
    ++syncing_;
    List().SelectFromUser(index);
    --syncing_;
  }
  bool OnDrawItem(DRAWITEMSTRUCT* d) override {
    Rect r{d->rcItem.left, d->rcItem.top, d->rcItem.right, d->rcItem.bottom};
    GdiCanvas canvas(d->hDC, r);
    if (static_cast<int>(d->itemID) < 0) {
      canvas.GetBrush() = {ColorToRgb(model_.GetColor()), BrushStyle::Solid};
      canvas.FillRect(r);
      return true;
    }
    unsigned state = ((d->itemState & ODS_SELECTED) ? isSelected : 0u) | ((d->itemState & ODS_FOCUS) ? isFocused : 0u);
    try {
      List().DrawItem(canvas, static_cast<int>(d->itemID), r, state);
    } catch (...) {
      // A failure while drawing goes no further.
      ReportDroppedFailure("Drawing a list item");
    }
    return true;
  }
  bool OnMeasureItem(MEASUREITEMSTRUCT* m) override {
    m->itemHeight = List().ItemHeight();
    return true;
  }

 protected:
  ListBox& List() const { return static_cast<ListBox&>(model_); }
  // The model keeps the top row: it scrolls, and the window follows.
  bool TakesWheel() const override { return true; }
  Style WindowStyle() const override {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    // The system list keeps no data for a virtual list, and then it must be owner-drawn.
    if (List().IsVirtual()) style |= LBS_NODATA | LBS_OWNERDRAWFIXED;
    else if (List().IsOwnerDrawn()) style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
    style |= FrameStyle(List().HasBorder(), List().Flat());
    return {L"LISTBOX", style, FrameExStyle(List().HasBorder(), List().Flat())};
  }
  void SyncKind(Change what) override {
    ++syncing_;
    switch (what) {
      case Change::Items:
        if (List().IsVirtual()) {
          SendMessageW(Hwnd(), LB_SETCOUNT, List().Count(), 0);
        } else {
          RedrawSuspension rebuilding(Hwnd());
          SendMessageW(Hwnd(), LB_RESETCONTENT, 0, 0);
          for (const std::string& s : List().Items().All())
            SendMessageW(Hwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(s).c_str()));
        }
        SendMessageW(Hwnd(), LB_SETCURSEL, List().ItemIndex(), 0);
        InvalidateRect(Hwnd(), nullptr, TRUE);
        break;
      case Change::Selection: SendMessageW(Hwnd(), LB_SETCURSEL, List().ItemIndex(), 0); break;
      case Change::Scroll: SendMessageW(Hwnd(), LB_SETTOPINDEX, List().TopIndex(), 0); break;
      case Change::Style:
        Restyle(kFrameStyles, kFrameExStyles);
        SendMessageW(Hwnd(), LB_SETITEMHEIGHT, 0, List().ItemHeight());
        InvalidateRect(Hwnd(), nullptr, TRUE);
        break;
      default: break;
    }
    --syncing_;
  }
};

class ComboBoxPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;
  void OnCommand(WORD code) override {
    if (code != CBN_SELCHANGE || syncing_ > 0) return;
    Combo().ItemIndexFromUser(static_cast<int>(SendMessageW(Hwnd(), CB_GETCURSEL, 0, 0)));
  }

 protected:
  ComboBox& Combo() const { return static_cast<ComboBox&>(model_); }
  Style WindowStyle() const override {
    return {L"COMBOBOX", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0};
  }
  void SyncBounds() override {
    const Rect& b = model_.BoundsRect();
    // The height of a combo box's window includes its dropped-down list.
    ++syncing_;
    SetWindowPos(Hwnd(), nullptr, b.left, b.top, b.Width(), b.Height() + 200, SWP_NOZORDER | SWP_NOACTIVATE);
    --syncing_;
  }
  void SyncText() override {}
  void SyncKind(Change what) override {
    ++syncing_;
    if (what == Change::Items) {
      SendMessageW(Hwnd(), CB_RESETCONTENT, 0, 0);
      for (const std::string& s : Combo().Items().All())
        SendMessageW(Hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(s).c_str()));
    }
    if (what == Change::Items || what == Change::Selection) SendMessageW(Hwnd(), CB_SETCURSEL, Combo().ItemIndex(), 0);
    --syncing_;
  }
};

// Drawn by the model on the own window class: the system's bar ignores its colour under
// visual styles, and the panels' font and colour are the bar's own.
class StatusBarPeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;

 protected:
  void SyncText() override {}
  void SyncBounds() override {
    ContainerPeer::SyncBounds();
    InvalidateRect(Hwnd(), nullptr, FALSE);
  }
  void SyncKind(Change what) override {
    if (what == Change::Items) InvalidateRect(Hwnd(), nullptr, FALSE);
  }
};

class ListViewPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

 protected:
  ListView& View() const { return static_cast<ListView&>(model_); }
  Style WindowStyle() const override {
    return {WC_LISTVIEWW, WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE};
  }
  void SyncText() override {}
  void SyncKind(Change what) override {
    if (what != Change::Items) return;
    SendMessageW(Hwnd(), LVM_DELETEALLITEMS, 0, 0);
    while (SendMessageW(Hwnd(), LVM_DELETECOLUMN, 0, 0)) {
    }
    for (int c = 0; c < View().ColumnCount(); ++c) {
      std::wstring caption = Wide(View().Column(c).caption);
      LVCOLUMNW col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.cx = View().Column(c).width;
      col.pszText = caption.data();
      SendMessageW(Hwnd(), LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
    }
    int row = 0;
    for (const auto& cells : View().Rows()) {
      for (size_t c = 0; c < cells.size(); ++c) {
        std::wstring text = Wide(cells[c]);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.iSubItem = static_cast<int>(c);
        item.pszText = text.data();
        SendMessageW(Hwnd(), c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      }
      ++row;
    }
  }
};

// The rich edit library is loaded once and never freed: windows of its class may live until
// the process ends, and freeing a library while the plug-in itself unloads is not safe.
const wchar_t* RichEditClass() {
  static const wchar_t* name = [] {
    if (LoadLibraryW(L"Msftedit.dll")) return MSFTEDIT_CLASS;
    if (LoadLibraryW(L"Riched20.dll")) return RICHEDIT_CLASSW;
    return static_cast<const wchar_t*>(nullptr);
  }();
  if (!name) throw UiError("The rich edit control is not available");
  return name;
}

class RichEditPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

 protected:
  RichEdit& Rich() const { return static_cast<RichEdit&>(model_); }
  Style WindowStyle() const override {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL | ES_SAVESEL;
    ScrollBars bars = Rich().GetScrollBars();
    if (bars == ScrollBars::Vertical || bars == ScrollBars::Both) style |= WS_VSCROLL;
    if (bars == ScrollBars::Horizontal || bars == ScrollBars::Both) style |= WS_HSCROLL | ES_AUTOHSCROLL;
    if (Rich().ReadOnly()) style |= ES_READONLY;
    return {RichEditClass(), style, WS_EX_CLIENTEDGE};
  }
  void SyncColor() override { SendMessageW(Hwnd(), EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ColorToRgb(model_.GetColor()))); }
  struct StreamSource {
    const std::string* bytes;
    size_t at;
  };
  static DWORD CALLBACK ReadChunk(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    size_t n = std::min(static_cast<size_t>(wanted), source->bytes->size() - source->at);
    std::copy_n(source->bytes->data() + source->at, n, buffer);
    source->at += n;
    *given = static_cast<LONG>(n);
    return 0;
  }
  bool StreamIn(UINT format) {
    StreamSource source{&Rich().Document(), 0};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, ReadChunk};
    SendMessageW(Hwnd(), EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
    return stream.dwError == 0;
  }
  // Whatever decides the layout is in place before the text arrives, and the window shows
  // after it: a large document is laid out once.
  void SyncAll() override {
    barsOfWindow_ = Rich().GetScrollBars();
    SyncFont();
    SyncColor();
    SyncKind(Change::Style);
    EnableWindow(Hwnd(), model_.Enabled());
    SyncBounds();
    SyncText();
    SyncVisible();
  }
  void SyncText() override {
    if (holdsDocument_) {
      Renew();
      return;
    }
    ++syncing_;
    // A loaded document is not undoable: recording it would only cost time and memory.
    SendMessageW(Hwnd(), EM_SETUNDOLIMIT, 0, 0);
    // Rich text that the control refuses is shown as plain text.
    if (!Rich().IsRichText() || !StreamIn(SF_RTF)) StreamIn(SF_TEXT);
    holdsDocument_ = !Rich().Document().empty();
    --syncing_;
  }
  // A new document gets a new, empty window in place of the old one: emptying the control
  // costs it far more than loading (under wine, seconds for 1 MB, however it is emptied),
  // while destroying a window with its document is cheap. Its place among its siblings
  // and the focus stay as they were.
  void Renew() {
    HWND above = GetWindow(Hwnd(), GW_HWNDPREV);
    const bool focused = GetFocus() == Hwnd();
    // Meanwhile the focus is on no window: had the system passed it to another window of the
    // form, the form would see this control left and entered again.
    if (focused) SetFocus(nullptr);
    holdsDocument_ = false;
    Recreate();
    SetWindowPos(Hwnd(), above ? above : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (focused) SetFocus(Hwnd());
  }
  void SyncKind(Change what) override {
    if (what != Change::Style) return;
    // The control takes its scroll bars from the styles it was made with, and the system
    // changes those style bits as it shows and hides the bars: other bars take a new window.
    if (Rich().GetScrollBars() != barsOfWindow_) {
      Renew();
      return;
    }
    SendMessageW(Hwnd(), EM_SETREADONLY, Rich().ReadOnly(), 0);
    SendMessageW(Hwnd(), EM_SETTARGETDEVICE, 0, Rich().WordWrap() ? 0 : 1);
  }

 private:
  bool holdsDocument_ = false;  // the window has a document that a new one must replace
  ScrollBars barsOfWindow_ = ScrollBars::None;  // the scroll bars the window was made with
};

}  // namespace

std::unique_ptr<WindowPeer> MakeEditPeer(WinControl& c) { return std::make_unique<EditPeer>(c); }
std::unique_ptr<WindowPeer> MakeListBoxPeer(WinControl& c) { return std::make_unique<ListBoxPeer>(c); }
std::unique_ptr<WindowPeer> MakeComboBoxPeer(WinControl& c) { return std::make_unique<ComboBoxPeer>(c); }
std::unique_ptr<WindowPeer> MakeStatusBarPeer(WinControl& c) { return std::make_unique<StatusBarPeer>(c); }
std::unique_ptr<WindowPeer> MakeListViewPeer(WinControl& c) { return std::make_unique<ListViewPeer>(c); }
std::unique_ptr<WindowPeer> MakeRichEditPeer(WinControl& c) { return std::make_unique<RichEditPeer>(c); }

}  // namespace vindra::ui::win32
