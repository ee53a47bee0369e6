/*
 * Creates views on demand and hands out plain pointers to them, while the list keeps ownership.
 * ClientWindowOf makes the shared registry if needed and passes the request to getClientWindow,
 * which searches the entries and calls the factory only on a miss. The main window's destructor
 * calls DropClientWindows, after which pointers to its views are dangling.
 */
#include "windows/vdrClientSite.h"

namespace vindra {
namespace {

struct ClientSiteState {
  std::unique_ptr<tClientWndList> clientWindows;
};

ClientSiteState& State() {
  static ClientSiteState state;
  return state;
}

}  // namespace

TCustomClientSite::TCustomClientSite() {
  SetBorderStyle(ui::BorderStyle::None);
  SetColor(ui::clBtnFace);
  ui::Font font;
  font.SetName("MS Sans Serif");
  font.SetHeight(-11);
  SetFont(font);
  SetClientSize(623, 462);
  SetAlign(ui::Align::Client);  // fills the client area once docked
  SetVisible(false);
}

tClientWndList::~tClientWndList() {
  while (!entries_.empty()) {
    // Out of its entry before it goes, so the list never holds a view being destroyed.
    std::unique_ptr<TCustomClientSite> view = std::move(entries_.front().view);
    entries_.erase(entries_.begin());
  }
}

TCustomClientSite* tClientWndList::getClientWindow(tViewClass viewClass, TMainVdrWindow* mainWindow) {
  if (!viewClass || !mainWindow) return nullptr;
  // The factory's address serves as the key, so each CreateViewOf instantiation counts as its own
  // view class.
  for (const Entry& e : entries_)
    if (e.mainWindow == mainWindow && e.viewClass == viewClass) return e.view.get();
  std::unique_ptr<TCustomClientSite> view = viewClass();
  // Set after construction, so a view's constructor still sees a null FMainWindow.
  view->FMainWindow = mainWindow;
  entries_.push_back({mainWindow, viewClass, std::move(view)});
  return entries_.back().view.get();
}

void tClientWndList::delClientWindow(TMainVdrWindow* mainWindow) {
  if (!mainWindow) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->mainWindow != mainWindow) {
      ++it;
      continue;
    }
    // Destroyed at the end of this pass, after the erase; `it` is held meanwhile, so a view's
    // destructor must not change the list.
    std::unique_ptr<TCustomClientSite> view = std::move(it->view);
    it = entries_.erase(it);
  }
}

tClientWndList* ClientWindows() { return State().clientWindows.get(); }

TCustomClientSite* ClientWindowOf(tViewClass viewClass, TMainVdrWindow* mainWindow) {
  if (!mainWindow) return nullptr;
  auto& list = State().clientWindows;
  if (!list) list = std::make_unique<tClientWndList>();
  return list->getClientWindow(viewClass, mainWindow);
}

void DropClientWindows(TMainVdrWindow* mainWindow) {
  auto& list = State().clientWindows;
  if (!list) return;
  list->delClientWindow(mainWindow);
  // Views of other main windows keep the registry alive.
  if (list->Empty()) list.reset();
}

namespace vdrClientSite {
void Initialize() { State(); }
// The registry goes with its last view; nothing is left to do here.
void Finalize() {}
}  // namespace vdrClientSite

}  // namespace vindra
