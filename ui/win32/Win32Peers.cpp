/*
 * Turns a control's kind into the peer that mirrors it, handing that peer back with its window
 * made and filled from the model. Building the factory registers the toolkit's window classes
 * first, since creating a window of an unregistered class fails.
 */
#include "ui/win32/Win32Peers.h"

#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32WindowPeer.h"

namespace vindra::ui::win32 {
namespace {

void RegisterOwnClass(const wchar_t* name, UINT style) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // A later factory finds the class here; registering the same name twice would fail and throw.
  if (GetClassInfoExW(OwnModule(), name, &wc)) return;
  wc.style = style;
  wc.lpfnWndProc = WindowPeer::OwnWindowProc;
  wc.hInstance = OwnModule();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  if (!RegisterClassExW(&wc)) throw UiError("Cannot register a window class");
}

class Factory : public PeerFactory {
 public:
  Factory() {
    // Without CS_DBLCLKS a double click would arrive as two plain presses.
    RegisterOwnClass(kFormClass, CS_DBLCLKS);
    RegisterOwnClass(kPanelClass, CS_DBLCLKS);
    RegisterOwnClass(kGridClass, CS_DBLCLKS);
    RegisterOwnClass(kTreeClass, CS_DBLCLKS);
  }
  std::unique_ptr<Peer> Make(WinControl& control) override {
    std::unique_ptr<WindowPeer> peer = MakeFor(control);
    // Called after construction because Create uses virtual methods such as WindowStyle, which
    // need the complete derived peer; if it throws, the pointer frees the peer.
    peer->Create();
    return peer;
  }

 private:
  static std::unique_ptr<WindowPeer> MakeFor(WinControl& c) {
    switch (c.Kind()) {
      case WindowKind::Form: return MakeFormPeer(c);
      case WindowKind::ScrollBox: return MakeScrollBoxPeer(c);
      case WindowKind::Edit: return MakeEditPeer(c);
      case WindowKind::ListBox: return MakeListBoxPeer(c);
      case WindowKind::ComboBox: return MakeComboBoxPeer(c);
      case WindowKind::StatusBar: return MakeStatusBarPeer(c);
      case WindowKind::TreeView: return MakeTreeViewPeer(c);
      case WindowKind::ListView: return MakeListViewPeer(c);
      case WindowKind::DataGrid: return MakeGridPeer(c);
      case WindowKind::RichEdit: return MakeRichEditPeer(c);
      case WindowKind::WebBrowser: return MakeBrowserPeer(c);
      case WindowKind::Panel:
      case WindowKind::PageControl:
      case WindowKind::TabSheet: return std::make_unique<ContainerPeer>(c);
    }
    // A kind without a case above gets a plain container.
    return std::make_unique<ContainerPeer>(c);
  }
};

}  // namespace

std::unique_ptr<PeerFactory> MakePeerFactory() { return std::make_unique<Factory>(); }

}  // namespace vindra::ui::win32
