#pragma once
// Views: the forms that show a topic inside a main window. One view per main window and view
// class, kept by the client-window registry from its first use until its main window goes.
#include <memory>
#include <vector>

#include "ui/Forms.h"

namespace vindra {

class TMainVdrWindow;

// Base of every view: a borderless form that fills the main window's client area when docked.
class TCustomClientSite : public ui::Form {
 public:
  TCustomClientSite();

  TMainVdrWindow* FMainWindow = nullptr;
};

// A view class: makes a view of that class.
using tViewClass = std::unique_ptr<TCustomClientSite> (*)();

template <class View>
std::unique_ptr<TCustomClientSite> CreateViewOf() {
  return std::make_unique<View>();
}

class tClientWndList {
 public:
  ~tClientWndList();

  // The view of that class for the main window, created (undocked) on first request; null for
  // a null argument.
  TCustomClientSite* getClientWindow(tViewClass viewClass, TMainVdrWindow* mainWindow);
  // Destroys every view of the main window.
  void delClientWindow(TMainVdrWindow* mainWindow);
  bool Empty() const { return entries_.empty(); }
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  struct Entry {
    TMainVdrWindow* mainWindow;
    tViewClass viewClass;
    std::unique_ptr<TCustomClientSite> view;
  };
  std::vector<Entry> entries_;
};

// The registry, or null while no view exists.
tClientWndList* ClientWindows();

TCustomClientSite* ClientWindowOf(tViewClass viewClass, TMainVdrWindow* mainWindow);
template <class View>
View* ClientWindowOf(TMainVdrWindow* mainWindow) {
  return static_cast<View*>(ClientWindowOf(&CreateViewOf<View>, mainWindow));
}
// Destroys the main window's views, and the registry when it becomes empty.
void DropClientWindows(TMainVdrWindow* mainWindow);

namespace vdrClientSite {
void Initialize();
void Finalize();
}  // namespace vdrClientSite

}  // namespace vindra
