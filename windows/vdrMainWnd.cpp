#include "windows/vdrMainWnd.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/AnsiText.h"
#include "base/Failure.h"
#include "host/pgnMSGs.h"
#include "host/vdrPGNCallback.h"
#include "support/uLog.h"
#include "support/uTranslatorStrings.h"
#include "support/uTranslatorWorks.h"
#include "ui/Scaling.h"
#include "windows/vdrClientSite.h"

namespace vindra {
namespace {

constexpr ui::Color kPaleYellow = 14745599;  // #FFFFE0
constexpr ui::Color kYellow = 0x00FFFF;      // #FFFF00
constexpr ui::Color kRed = 0x0000FF;         // #FF0000
constexpr int kMinWidth = 200, kMinHeight = 150;
constexpr int kMaxSavedCoordinate = 1'000'000;

struct MainWndState {
  std::unique_ptr<tMainWndList> mainWindows;
  std::unique_ptr<tMenuTopic> menuTopic;
};

MainWndState& State() {
  static MainWndState state;
  return state;
}

ui::Font MakeFont(const char* name, int height, bool bold, ui::Color color, int charSet) {
  ui::Font f;
  f.SetName(name);
  f.SetHeight(height);
  f.SetBold(bold);
  f.SetColor(color);
  f.SetCharSet(charSet);
  return f;
}

// A whole decimal number, or nothing.
std::optional<int> WholeNumber(const std::string& text) {
  int value = 0;
  const char* begin = text.data() + (text.size() > 1 && text[0] == '+' ? 1 : 0);
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || begin == end) return std::nullopt;
  return value;
}

// The menu sections of one description file by name (letter case ignored; of a name given
// twice the last section counts, as for ReadSection).
class MenuSections {
 public:
  explicit MenuSections(const IniText& file) {
    for (const IniSection& section : file.Sections()) byName_[AnsiUpperCase(section.name)] = &section;
  }
  // The section's lines; empty when there is none.
  TextList Lines(const std::string& upperName) const {
    auto it = byName_.find(upperName);
    return it == byName_.end() ? TextList() : TextList(it->second->lines);
  }

 private:
  std::unordered_map<std::string, const IniSection*> byName_;
};

// A sub-menu waiting for its items: the item that opens it, its section as written and in
// upper case, its level and the sub-menu above it (an index into the list of them, -1 for
// the root).
struct PendingMenu {
  ui::MenuItem* item;
  std::string section;
  std::string key;
  int level;
  int above;
};

bool OnPath(const std::vector<PendingMenu>& menus, int from, const std::string& key) {
  for (int at = from; at >= 0; at = menus[at].above)
    if (menus[at].key == key) return true;
  return false;
}

}  // namespace

std::string MenuPrefix(int position) {
  if (position < 9) return std::string{'&', static_cast<char>('1' + position), ' ', ' '};
  if (position == 9) return "&0  ";
  return {};
}

// --- TMainVdrWindow ---------------------------------------------------------------------

TMainVdrWindow::TMainVdrWindow()
    : pnlBorder(Make<ui::Panel>("pnlBorder")),
      StatusBar(Make<ui::StatusBar>("StatusBar")),
      pnlCaption(Make<ui::Panel>("pnlCaption")),
      pnlClientSite(Make<ui::Panel>("pnlClientSite")),
      FPopupMenu(Make<ui::PopupMenu>("FPopupMenu")),
      lblCount(Make<ui::Label>("lblCount")),
      ilFakeMenuItemHeight(Make<ui::ImageList>("ilFakeMenuItemHeight", ui::Scaled(24), ui::Scaled(18))) {
  SetName("MainVdrWindow");
  SetVisible(false);
  SetBorderStyle(ui::BorderStyle::None);
  const std::string title = Utf8ToCp1251("Виндра");
  SetCaption(title);
  SetColor(ui::clBtnFace);
  SetFont(MakeFont("MS Sans Serif", -16, true, ui::clWindowText, ui::kDefaultCharSet));
  SetKeyPreview(true);
  SetBounds(220, 158, 750, 525);

  pnlBorder.SetParent(this);
  pnlBorder.SetAlign(ui::Align::Client);
  pnlBorder.SetBevels(ui::Bevel::None, ui::Bevel::None);
  pnlBorder.SetBevelWidth(1);
  pnlBorder.SetBorderWidth(2);

  StatusBar.SetParent(&pnlBorder);
  StatusBar.SetAlign(ui::Align::Bottom);
  StatusBar.SetHeight(29);
  StatusBar.SetColor(kPaleYellow);
  StatusBar.SetUseSystemFont(false);
  StatusBar.SetFont(MakeFont("Verdana", -13, true, ui::clBlack, ui::kRussianCharSet));
  StatusBar.AddPanel(250);
  StatusBar.AddPanel(50);

  pnlCaption.SetParent(&pnlBorder);
  pnlCaption.SetAlign(ui::Align::Top);
  pnlCaption.SetHeight(25);
  pnlCaption.SetBevels(ui::Bevel::Lowered, ui::Bevel::None);
  pnlCaption.SetCaption(title);
  pnlCaption.SetColor(ui::clActiveCaption);
  pnlCaption.SetFont(MakeFont("Tahoma", -15, true, ui::clCaptionText, ui::kRussianCharSet));

  lblCount.SetParent(&pnlCaption);
  lblCount.SetAlign(ui::Align::Right);
  lblCount.SetLayout(ui::TextLayout::Center);

  pnlClientSite.SetParent(&pnlBorder);
  pnlClientSite.SetAlign(ui::Align::Client);
  pnlClientSite.SetBevels(ui::Bevel::None, ui::Bevel::None);
  pnlClientSite.SetColor(kPaleYellow);

  FPopupMenu.SetOwnerDraw(true);
  FPopupMenu.SetAutoHotkeys(false);
  FPopupMenu.SetAutoLineReduction(false);
  FPopupMenu.SetAutoPopup(false);
  FPopupMenu.SetImages(&ilFakeMenuItemHeight);

  pnlCaption.OnMouseDown = [this](ui::Control& s, ui::MouseButton b, ui::ShiftState sh, int x, int y) {
    pnlCaptionMouseDown(s, b, sh, x, y);
  };
  pnlBorder.OnMouseDown = [this](ui::Control& s, ui::MouseButton b, ui::ShiftState sh, int x, int y) {
    pnlBorderMouseDown(s, b, sh, x, y);
  };
  pnlBorder.OnMouseMove = [this](ui::Control& s, ui::ShiftState sh, int x, int y) { pnlBorderMouseMove(s, sh, x, y); };
  pnlBorder.OnMouseUp = [this](ui::Control& s, ui::MouseButton b, ui::ShiftState sh, int x, int y) {
    pnlBorderMouseUp(s, b, sh, x, y);
  };
  OnKeyDown = [this](ui::Control& s, int& key, ui::ShiftState sh) { FormKeyDown(s, key, sh); };
  OnShow = [this](ui::Control&) { FormShow(); };
  OnHide = [this](ui::Control&) { FormHide(); };

  ScaleDesign();
  // The creation handler: the language file may replace texts of this form.
  TranslateForm(this);
}

TMainVdrWindow::~TMainVdrWindow() {
  // A window that goes while shown gives the host its windows and message 4 back first.
  if (Visible()) Hide();
  SetClientForm(nullptr);
  try {
    SavePosition();
  } catch (...) {
    LogMessage("The window position cannot be saved: " + CurrentFailureMessage());
  }
  DropClientWindows(this);
}

void TMainVdrWindow::AttachEngine(tVindraEngine* engine) {
  FEngine = engine;
  if (!engine) return;
  TextList form;
  engine->ReadSection("Form", &form);
  const ui::Size screen = ui::ScreenSize();
  // Clamped before any sum: a saved value near the limits of int (a damaged file) would
  // overflow "top + height" and "2 * top" below. Far beyond any screen, the limit changes
  // nothing for a position a window can have.
  auto value = [&](const char* key, int fallback) {
    return std::clamp(WholeNumber(form.Value(key)).value_or(fallback), -kMaxSavedCoordinate, kMaxSavedCoordinate);
  };
  int top = value("Top", screen.cy / 4);
  int left = value("Left", screen.cx / 4);
  int height = value("Height", screen.cy / 2);
  int width = value("Width", screen.cx / 2);
  if (top + height > screen.cy - ui::Scaled(60)) height = screen.cy - 2 * top;
  if (left + width > screen.cx) width = screen.cx - 2 * left;
  // A saved position far down or right (or a screen smaller than before) must still give a
  // usable window on the screen.
  const int minWidth = ui::Scaled(kMinWidth), minHeight = ui::Scaled(kMinHeight);
  width = std::clamp(width, minWidth, std::max(minWidth, screen.cx));
  height = std::clamp(height, minHeight, std::max(minHeight, screen.cy));
  top = std::clamp(top, 0, std::max(0, screen.cy - height));
  left = std::clamp(left, 0, std::max(0, screen.cx - width));
  SetBounds(left, top, width, height);
}

void TMainVdrWindow::SavePosition() {
  if (!FEngine) return;
  FEngine->WriteSection("Form", {{"Top", std::to_string(Top())},
                                 {"Left", std::to_string(Left())},
                                 {"Height", std::to_string(Height())},
                                 {"Width", std::to_string(Width())}});
}

void TMainVdrWindow::SetStatusText(int index, const std::string& text) {
  if (index == 0 || index == 1) StatusBar.SetPanelText(index, text);
}

void TMainVdrWindow::SetStatusBarVisible(bool visible) { StatusBar.SetVisible(visible); }

void TMainVdrWindow::SetClientForm(TCustomClientSite* form) {
  if (form != FClientForm) {
    if (FClientForm) FClientForm->Hide();
    while (!pnlClientSite.Children().empty()) pnlClientSite.Children().front()->SetParent(nullptr);
    if (form) form->SetParent(&pnlClientSite);
    FClientForm = form;
  }
  if (FClientForm) {
    // Hidden and shown again on every call: the view's handlers rely on it.
    FClientForm->Hide();
    FClientForm->Show();
    FocusClient();
  }
}

void TMainVdrWindow::FocusClient() {
  if (pnlClientSite.Children().empty()) return;
  if (ui::WinControl* next = FindNextControl(&pnlClientSite, true)) SetActiveControl(next);
}

void TMainVdrWindow::ShowTitle() { pnlCaption.SetCaption(MessageTable()[msgTitle]); }

// --- mouse --------------------------------------------------------------------------------

void TMainVdrWindow::pnlCaptionMouseDown(ui::Control&, ui::MouseButton, ui::ShiftState, int, int) {
  BeginSystemMove();
}

int TMainVdrWindow::ResizeZone(int x, int y) const {
  const int b = pnlBorder.BevelWidth() + pnlBorder.BorderWidth();
  const int dx = pnlBorder.Width() - x, dy = pnlBorder.Height() - y;
  if (dx >= 0 && dx < 5 * b && dy >= 0 && dy < 5 * b) return 3;
  if (dx >= 0 && dx < b) return 1;
  if (dy >= 0 && dy < b) return 2;
  return 0;
}

void TMainVdrWindow::pnlBorderMouseDown(ui::Control&, ui::MouseButton button, ui::ShiftState, int x, int y) {
  if (button != ui::MouseButton::Left) return;
  FResizeMode = ResizeZone(x, y);
  FLastX = x;
  FLastY = y;
}

void TMainVdrWindow::pnlBorderMouseMove(ui::Control&, ui::ShiftState, int x, int y) {
  if (FResizeMode == 0) {
    static constexpr ui::Cursor kCursors[] = {ui::Cursor::Default, ui::Cursor::SizeWE, ui::Cursor::SizeNS,
                                              ui::Cursor::SizeNWSE};
    pnlBorder.SetCursor(kCursors[ResizeZone(x, y)]);
    return;
  }
  const int ddx = (FResizeMode & 1) ? x - FLastX : 0;
  const int ddy = (FResizeMode & 2) ? y - FLastY : 0;
  if (std::abs(ddx) <= 1 && std::abs(ddy) <= 1) return;  // small steps add up until a larger one
  SetBounds(Left(), Top(), Width() + ddx, Height() + ddy);
  FLastX = x;
  FLastY = y;
  ui::ProcessMessages();
}

void TMainVdrWindow::pnlBorderMouseUp(ui::Control&, ui::MouseButton button, ui::ShiftState, int, int) {
  if (button == ui::MouseButton::Left) FResizeMode = 0;
}

// --- keys, show, hide -----------------------------------------------------------------------

void TMainVdrWindow::FormKeyDown(ui::Control&, int& key, ui::ShiftState) {
  switch (key) {
    case ui::vk::Pause:
    case ui::vk::Apps: {
      key = 0;
      const std::string shown = pnlCaption.Caption();
      ShowTitle();
      // A menu closed without a choice leaves the topic on show, and its caption with it.
      if (!ShowMenu()) pnlCaption.SetCaption(shown);
      break;
    }
    case ui::vk::Escape:
      key = 0;
      if (FEngine) FEngine->CloseTopic(closeHide);
      ShowTitle();
      Hide();
      break;
    case ui::vk::F10:
      key = 0;
      if (FEngine && !FLastTopic.empty()) FEngine->ShowTopic(FLastTopic);
      break;
    default:
      break;
  }
}

void TMainVdrWindow::FormShow() {
  CallHost(pgnMsgWindowShown, nullptr, 0);
  FTaskWindows = ui::DisableTaskWindows(this);
}

void TMainVdrWindow::FormHide() {
  // A docked view is not hidden with its host window: it is told here.
  if (FClientForm && FClientForm->OnHide) FClientForm->OnHide(*FClientForm);
  FTaskWindows.reset();
  CallHost(pgnMsgWindowHidden, nullptr, 0);
}

// --- the topic menu -------------------------------------------------------------------------

bool TMainVdrWindow::ShowMenu() {
  BuildMenu();
  ui::MenuItem& root = FPopupMenu.Items();
  if (root.Count() == 1) {
    // Choosing the only item may lead back here (a line without a section asks for the menu
    // again): the second time it is not chosen again, so this cannot loop.
    if (FChoosingSingleItem) {
      LogMessage("The topic menu's only item leads back to the menu: " + root.Item(0).Caption());
      return false;
    }
    FChoosingSingleItem = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{FChoosingSingleItem};
    DropCurrentTopic();
    TopicItemClick(root.Item(0));
    return true;
  }
  if (root.Count() == 0) return false;
  ui::Point at = pnlClientSite.ClientToScreen({0, 0});
  ui::MenuItem* chosen = ui::CurrentBackend().TrackPopupMenu(FPopupMenu, at);
  if (!chosen || !chosen->Enabled() || !chosen->OnClick) return false;
  // The handler may rebuild this menu, destroying the item: it runs from a copy.
  auto handler = chosen->OnClick;
  DropCurrentTopic();
  handler(*chosen);
  return true;
}

void TMainVdrWindow::DropCurrentTopic() {
  if (FEngine) FEngine->DropCurrentTopic();
}

void TMainVdrWindow::BuildMenu() {
  if (!FEngine) return;
  // The topic on show stays while the menu is open: a menu closed without a choice shows it
  // again as it was. A choice drops it first (ShowMenu), so a chosen topic opens anew.
  FEngine->ListTopics();
  FPopupMenu.Items().Clear();
  AddMenuItems(FPopupMenu.Items(), "Main");
}

void TMainVdrWindow::AddMenuItems(ui::MenuItem& parent, const std::string& section) {
  const IniText file = FEngine->ReadDescription();
  const MenuSections sections(file);
  // Level by level, without recursion: a file of any depth costs no stack.
  std::vector<PendingMenu> menus{{&parent, section, AnsiUpperCase(section), 1, -1}};
  int itemCount = 0;
  bool depthLogged = false;
  for (size_t n = 0; n < menus.size(); ++n) {
    ui::MenuItem& menu = *menus[n].item;
    const int level = menus[n].level;
    const std::string menuSection = menus[n].section;
    const TextList lines = sections.Lines(menus[n].key);
    for (size_t i = 0; i < lines.Count(); ++i) {
      if (itemCount == kMaxMenuItems) {
        LogMessage("Menu section " + menuSection + " goes past the menu's " + std::to_string(kMaxMenuItems) +
                   " items; the rest of the menu is left out");
        return;
      }
      ++itemCount;
      const std::string name = lines.NameAt(i);
      ui::MenuItem& item = menu.Add(MenuPrefix(static_cast<int>(i)) + name);
      item.SetHint(lines.Value(name));
      item.SetImageIndex(-1);
      item.OnMeasureItem = [this](ui::MenuItem& s, ui::Canvas& c, int& w, int& h) { MeasureMenuItem(s, c, w, h); };
      item.OnDrawItem = [this](ui::MenuItem& s, ui::Canvas& c, const ui::Rect& r, bool sel) { DrawMenuItem(s, c, r, sel); };
      if (item.Hint().find(".menu") == std::string::npos) {
        item.OnClick = [this](ui::MenuItem& s) { TopicItemClick(s); };
        continue;
      }
      // A sub-menu: its item stays, without sub-items, when its section cannot be entered.
      std::string sub = AnsiUpperCase(item.Hint());
      if (OnPath(menus, static_cast<int>(n), sub)) {
        LogMessage("Menu section " + item.Hint() + " contains itself; its items are left out there");
      } else if (level == kMaxMenuDepth) {
        if (!depthLogged)
          LogMessage("Menu section " + item.Hint() + " lies deeper than the menu's " + std::to_string(kMaxMenuDepth) +
                     " levels; its items are left out");
        depthLogged = true;
      } else {
        menus.push_back({&item, item.Hint(), std::move(sub), level + 1, static_cast<int>(n)});
      }
    }
  }
}

void TMainVdrWindow::TopicItemClick(ui::MenuItem& sender) {
  if (!FEngine) return;
  FLastTopic = sender.Hint();
  const std::string& caption = sender.Caption();
  if (AnsiLowerCase(caption).find(AnsiLowerCase(MessageTable()[msgTitleLower])) == std::string::npos)
    pnlCaption.SetCaption(MessageTable()[msgTitle] + " - " + caption);
  else
    pnlCaption.SetCaption(caption);
  // The item may be gone once the topic shows (showing can rebuild the menu): not used below.
  FEngine->ShowTopic(FLastTopic);
}

void TMainVdrWindow::MeasureMenuItem(ui::MenuItem& sender, ui::Canvas& canvas, int& width, int& height) {
  ui::Font font = MakeFont("Verdana", 0, true, canvas.GetFont().GetColor(), canvas.GetFont().CharSet());
  font.SetSize(10);
  canvas.SetFont(font);
  width = canvas.TextWidth(sender.Caption());
  height = canvas.TextHeight(sender.Caption()) + ui::Scaled(4);
}

void TMainVdrWindow::DrawMenuItem(ui::MenuItem& sender, ui::Canvas& canvas, const ui::Rect& rect, bool selected) {
  ui::Font font = canvas.GetFont();
  font.SetName("Verdana");
  font.SetSize(10);
  font.SetColor(selected ? ui::clHighlightText : ui::clWindowText);
  canvas.SetFont(font);
  canvas.GetBrush() = {ui::ColorToRgb(selected ? ui::clHighlight : ui::clWindow), ui::BrushStyle::Solid};
  canvas.FillRect(rect);
  canvas.SetTransparentText(true);
  canvas.GetFont().SetBold(true);

  std::string text = sender.Caption();
  std::string hot;
  if (size_t amp = text.find('&'); amp != std::string::npos) {
    if (amp + 1 < text.size()) hot = text.substr(amp + 1, 1);
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  }
  int x = rect.left + ui::Scaled(8);
  const int y = rect.top + ui::Scaled(2);
  size_t p = hot.empty() ? std::string::npos : AnsiUpperCase(text).find(AnsiUpperCase(hot));
  if (p == std::string::npos) {
    canvas.TextAt(x, y, text);
    return;
  }
  if (p > 0) {
    canvas.TextAt(x, y, text.substr(0, p));
    x += canvas.TextWidth(text.substr(0, p));
  }
  const ui::Color previous = canvas.GetFont().GetColor();
  canvas.GetFont().SetColor(selected ? kYellow : kRed);
  const std::string hotChar = text.substr(p, 1);
  canvas.TextAt(x, y, hotChar);
  const int hotWidth = canvas.TextWidth(hotChar);
  canvas.GetFont().SetColor(previous);
  canvas.TextAt(x + hotWidth, y, text.substr(p + 1));
}

// --- the menu topic and the registry --------------------------------------------------------

std::int32_t tMenuTopic::Show(tVindraEngine& engine, const std::string&) {
  TMainVdrWindow* window = MainWindowOf(&engine);
  if (!window) return 0;
  window->Show();
  window->ShowMenu();
  return 0;
}

tMainWndList::~tMainWndList() {
  // At unload the engines may outlive their windows: their topics go first, while the
  // windows they refer to still stand, and the engines no longer call this list.
  while (!windows_.empty()) {
    auto node = windows_.extract(windows_.begin());
    tVindraEngine* engine = node.key();
    engine->ClearTopics();
    engine->OnDestroy = nullptr;
    node.mapped().reset();
  }
}

TMainVdrWindow* tMainWndList::getMainWindow(tVindraEngine* engine) {
  if (!engine) return nullptr;
  if (auto it = windows_.find(engine); it != windows_.end()) return it->second.get();
  auto window = std::make_unique<TMainVdrWindow>();
  window->AttachEngine(engine);
  TMainVdrWindow* result = window.get();
  windows_.emplace(engine, std::move(window));
  engine->OnDestroy = [this](tVindraEngine& sender) { onEngineDestroy(sender); };
  return result;
}

void tMainWndList::delMainWindow(tVindraEngine* engine) {
  if (!engine) return;
  auto it = windows_.find(engine);
  if (it == windows_.end()) return;
  std::unique_ptr<TMainVdrWindow> window = std::move(it->second);
  windows_.erase(it);
  window.reset();
}

tMainWndList* MainWindows() { return State().mainWindows.get(); }

TMainVdrWindow* MainWindowOf(tVindraEngine* engine) {
  if (!engine) return nullptr;
  auto& list = State().mainWindows;
  if (!list) list = std::make_unique<tMainWndList>();
  return list->getMainWindow(engine);
}

namespace vdrMainWnd {
void Initialize() {
  State().mainWindows.reset();
  State().menuTopic = std::make_unique<tMenuTopic>("");
  SetDefaultTopic(State().menuTopic.get());
}
void Finalize() {
  if (DefaultTopic() == State().menuTopic.get()) SetDefaultTopic(nullptr);
  State().menuTopic.reset();
  State().mainWindows.reset();
}
}  // namespace vdrMainWnd

}  // namespace vindra
