#pragma once
// The plug-in's own top-level window: a borderless frame with a caption bar, a client area in
// which the current topic's view is docked, and a status bar; modal over the host while shown.
// Also the registry of main windows (one per engine) and the topic menu.
#include <map>
#include <memory>
#include <string>

#include "engine/vdrEngine.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace vindra {

class TCustomClientSite;

// Limits of the topic menu, far beyond a menu a person can use, so that no description file
// can exhaust the host's stack, memory or window-system objects: sub-menus open at most
// kMaxMenuDepth levels deep (the popup's own items are level 1), and the whole menu holds at
// most kMaxMenuItems items. Past either, one log record names the section and the rest is
// left out.
inline constexpr int kMaxMenuDepth = 16;
inline constexpr int kMaxMenuItems = 1000;

class TMainVdrWindow : public ui::Form {
 public:
  TMainVdrWindow();
  ~TMainVdrWindow() override;

  void AttachEngine(tVindraEngine* engine);
  void SavePosition();
  void SetStatusText(int index, const std::string& text);
  void SetStatusBarVisible(bool visible);
  void SetClientForm(TCustomClientSite* form);
  void FocusClient();
  // Builds the menu and chooses its only item or pops it up: true when an item was chosen.
  bool ShowMenu();

  void BuildMenu();
  // The items of `section` under `parent`, with their sub-menus level by level (the upper
  // levels first, so the limits leave out the deepest items). The description file is read
  // once; a section already on an item's path is not entered again (log record).
  void AddMenuItems(ui::MenuItem& parent, const std::string& section);
  void TopicItemClick(ui::MenuItem& sender);
  void MeasureMenuItem(ui::MenuItem& sender, ui::Canvas& canvas, int& width, int& height);
  void DrawMenuItem(ui::MenuItem& sender, ui::Canvas& canvas, const ui::Rect& rect, bool selected);

  void FormKeyDown(ui::Control& sender, int& key, ui::ShiftState shift);

  tVindraEngine* Engine() const { return FEngine; }
  TCustomClientSite* ClientForm() const { return FClientForm; }
  const std::string& LastTopic() const { return FLastTopic; }
  int ResizeMode() const { return FResizeMode; }

  // Components, in design order.
  ui::Panel& pnlBorder;
  ui::StatusBar& StatusBar;
  ui::Panel& pnlCaption;
  ui::Panel& pnlClientSite;
  ui::PopupMenu& FPopupMenu;
  ui::Label& lblCount;
  ui::ImageList& ilFakeMenuItemHeight;

 private:
  void pnlCaptionMouseDown(ui::Control&, ui::MouseButton, ui::ShiftState, int, int);
  void pnlBorderMouseDown(ui::Control&, ui::MouseButton button, ui::ShiftState, int x, int y);
  void pnlBorderMouseMove(ui::Control&, ui::ShiftState, int x, int y);
  void pnlBorderMouseUp(ui::Control&, ui::MouseButton button, ui::ShiftState, int, int);
  void FormShow();
  void FormHide();
  // 3 for the corner, 1 for the right edge, 2 for the bottom edge, 0 elsewhere.
  int ResizeZone(int x, int y) const;
  void ShowTitle();
  // The topic on show goes, without a Close, before a chosen item shows its topic.
  void DropCurrentTopic();

  tVindraEngine* FEngine = nullptr;
  int FResizeMode = 0;
  int FLastX = 0, FLastY = 0;
  TCustomClientSite* FClientForm = nullptr;
  std::string FLastTopic;
  std::unique_ptr<ui::TaskWindowLock> FTaskWindows;
  bool FChoosingSingleItem = false;
};

// The topic shown for an empty topic name: the engine's main window with the topic menu.
class tMenuTopic : public tCustomTopic {
 public:
  using tCustomTopic::tCustomTopic;
  std::int32_t Show(tVindraEngine& engine, const std::string& param) override;
};

// One main window per engine; the list owns them.
class tMainWndList {
 public:
  ~tMainWndList();
  TMainVdrWindow* getMainWindow(tVindraEngine* engine);
  void delMainWindow(tVindraEngine* engine);
  void onEngineDestroy(tVindraEngine& sender) { delMainWindow(&sender); }
  int Count() const { return static_cast<int>(windows_.size()); }

 private:
  std::map<tVindraEngine*, std::unique_ptr<TMainVdrWindow>> windows_;
};

tMainWndList* MainWindows();
TMainVdrWindow* MainWindowOf(tVindraEngine* engine);

// The numbering prefix of a menu line at `position` (0-based) within its section.
std::string MenuPrefix(int position);

namespace vdrMainWnd {
void Initialize();
void Finalize();
}  // namespace vdrMainWnd

}  // namespace vindra
