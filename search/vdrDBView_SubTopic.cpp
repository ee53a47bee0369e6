/*
 * Builds the form for a topic's search and steers it: search fields on top, then the result tree,
 * the grid and a status line. The constructor lays the components out at design size, scales them,
 * then makes the selector and the gauge. A search goes out through RunSearch to the topic. Its
 * progress comes back through SetSearching, ShowSearchStarted, AppendArrivingRows and
 * ShowSearchFinished. FSearching and the result pane's saving state decide which keys FormKeyDown
 * lets through. The badges F1 to F3 share one click handler with the keys of the same names.
 */
#include "search/vdrDBView_SubTopic.h"

#include <cstdio>

#include "base/AnsiText.h"
#include "base/Failure.h"
#include "ui/Scaling.h"
#include "support/uTranslatorStrings.h"
#include "support/uTranslatorWorks.h"

namespace vindra {
namespace {

// The numbers hold blue in the high byte and red in the low one: 14745599 is 0xE0FFFF, so red FF,
// green FF, blue E0. The tree images below write the same colour the other way round.
constexpr ui::Color kFormColor = 14745599;    // #FFFFE0
constexpr ui::Color kSeparatorColor = 11599871;  // #FFFFB0
// Both the side of a badge and the right margin of the tree and the grid. PlaceHintBadges puts a
// badge into that margin only if the margin is at least as wide as the badge.
constexpr int kBadgeSize = 20;

ui::Font MakeFont(const char* name, int pixels, bool bold, ui::Color color = ui::clWindowText) {
  ui::Font font;
  font.SetName(name);
  font.SetHeight(-pixels);
  font.SetBold(bold);
  font.SetCharSet(ui::kRussianCharSet);
  font.SetColor(color);
  return font;
}

// Ten 16×16 pictures: 0 a closed folder for group nodes, 2 a page for leaf nodes, the rest
// plain tiles. Images have no mask: their background is the tree's colour.
constexpr std::uint32_t kTreeImageBackground = 0xFFFFE0;  // the form's colour as 0xRRGGBB

void FillTreeImages(ui::ImageList& images) {
  auto picture = [](std::uint32_t ink, std::uint32_t paper, bool folder) {
    std::vector<std::uint32_t> pixels(16 * 16, kTreeImageBackground);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // A folder is a body in columns 1 to 14 and rows 4 to 13, with a tab above its left part
        // in row 3. A page is upright, columns 3 to 12 and rows 1 to 14.
        const bool inside = folder ? (y >= 4 && y <= 13 && x >= 1 && x <= 14) || (y == 3 && x >= 1 && x <= 6)
                                   : y >= 1 && y <= 14 && x >= 3 && x <= 12;
        const bool edge = inside && (x == 1 || x == 14 || y == 13 || y == 3 || (folder && y == 4) || x == 3 ||
                                     x == 12 || y == 1 || y == 14);
        if (inside) pixels[y * 16 + x] = edge ? ink : paper;
      }
    return pixels;
  };
  // Nodes refer to pictures by index, so the list starts empty and the order of the additions
  // below must stay.
  images.Clear();
  images.Add(picture(0x806000, 0xF0D070, true));
  images.Add(picture(0x806000, 0xFFE8A0, true));
  images.Add(picture(0x404040, 0xFFFFFF, false));
  for (int i = 3; i < 10; ++i) images.AddSolid(kTreeImageBackground);
}

}  // namespace

// --- The form ------------------------------------------------------------------------------------

TfrmDBSubTopic::TfrmDBSubTopic()
    : pSearch(Make<ui::Panel>("pSearch")),
      ScrollBox(Make<ui::ScrollBox>("ScrollBox")),
      p1(Make<ui::Panel>("p1")),
      tvPreview(Make<ui::TreeView>("tvPreview")),
      splTree(Make<ui::Splitter>("splTree")),
      grGrid(Make<ui::DataGrid>("grGrid")),
      pStatus(Make<ui::Panel>("pStatus")),
      p3(Make<ui::Panel>("p3")),
      lResult(Make<ui::Label>("lResult")),
      lSearchTime(Make<ui::Label>("lSearchTime")),
      pHintParams(Make<ui::Panel>("pHintParams")),
      pHintTree(Make<ui::Panel>("pHintTree")),
      pHintTable(Make<ui::Panel>("pHintTable")),
      TreeImageList(Make<ui::ImageList>("TreeImageList")),
      DataSource(Make<TDataSource>("DataSource")),
      FParamPanel(*this),
      FResultPane(*this) {
  SetName("frmDBSubTopic");
  SetCaption("frmDBSubTopic");
  SetBorderStyle(ui::BorderStyle::None);
  SetClientSize(750, 492);
  SetColor(kFormColor);
  SetFont(MakeFont("Verdana", 16, false));
  // With key preview the form gets a key before the focused control does, so FormKeyDown can
  // withhold it by setting it to 0.
  SetKeyPreview(true);
  OnKeyDown = [this](ui::Control&, int& key, ui::ShiftState shift) { FormKeyDown(key, shift); };
  OnResize = [this](ui::Control&) { FormResize(); };
  // The order counts: LayOutDesign gives unscaled pixels, which ScaleDesign converts once.
  // FormCreate comes after that and must scale its own measures with ui::Scaled.
  LayOutDesign();
  FillTreeImages(TreeImageList);
  ScaleDesign();
  FormCreate();
}

// Places everything in design pixels, with aligning suspended so that half-built neighbours don't
// push each other about. The heights must add up to the client height: 125 search, 173 tree, 4
// splitter, 167 grid and 23 status make 492.
void TfrmDBSubTopic::LayOutDesign() {
  ui::AlignSuspension designing(*this);
  pSearch.Place({.parent = this, .left = 0, .top = 0, .width = 750, .height = 125, .align = ui::Align::Top});
  pSearch.SetBevels(ui::Bevel::None, ui::Bevel::None);
  pSearch.SetColor(kFormColor);

  p1.Place({.parent = &pSearch, .left = 0, .top = 123, .width = 750, .height = 2, .align = ui::Align::Bottom});
  p1.SetBevels(ui::Bevel::None, ui::Bevel::Lowered);
  p1.SetColor(kSeparatorColor);

  ScrollBox.Place({.parent = &pSearch, .left = 0, .top = 0, .width = 750, .height = 123, .align = ui::Align::Client});
  ScrollBox.SetBorder(false);
  ScrollBox.SetColor(kFormColor);

  tvPreview.Place({.parent = this, .left = 0, .top = 125, .width = 750, .height = 173, .align = ui::Align::Top});
  tvPreview.SetBorder(false);
  tvPreview.SetColor(kFormColor);
  tvPreview.SetImages(&TreeImageList);
  tvPreview.SetIndent(20);
  tvPreview.SetReadOnly(true);
  tvPreview.SetChangeDelay(300);
  tvPreview.SetTabStop(true);
  // The tree and the grid leave a strip on their right for their badges (PlaceHintBadges).
  tvPreview.SetMargins({0, 0, kBadgeSize, 0});

  splTree.Place({.parent = this, .left = 0, .top = 298, .width = 750, .height = 4, .align = ui::Align::Top});
  splTree.SetColor(kSeparatorColor);
  splTree.SetCursor(ui::Cursor::VSplit);
  // Dragging the splitter changes the heights of the tree and the grid without resizing the form,
  // so FormResize would not move the badges.
  splTree.OnMoved = [this](ui::Control&) { PlaceHintBadges(); };

  pStatus.Place({.parent = this, .left = 0, .top = 469, .width = 750, .height = 23, .align = ui::Align::Bottom});
  pStatus.SetBevels(ui::Bevel::None, ui::Bevel::None);
  pStatus.SetColor(kFormColor);

  p3.Place({.parent = &pStatus, .left = 0, .top = 0, .width = 750, .height = 2, .align = ui::Align::Top});
  p3.SetBevels(ui::Bevel::None, ui::Bevel::Lowered);
  p3.SetColor(kSeparatorColor);

  for (ui::Label* label : {&lResult, &lSearchTime}) {
    label->SetParent(&pStatus);
    label->SetLayout(ui::TextLayout::Bottom);
    label->SetShowAccelChar(false);
    label->SetMargins({10, 0, 10, 0});
    // Stands only until FormCreate ends with ShowSearchFinished, which empties both labels.
    label->SetCaption("...");
  }
  lResult.SetFont(MakeFont("Verdana", 13, true));
  lResult.SetAlign(ui::Align::Left);
  lSearchTime.SetFont(MakeFont("Verdana", 13, false));
  lSearchTime.SetAlign(ui::Align::Right);

  grGrid.Place({.parent = this, .left = 0, .top = 302, .width = 750, .height = 167, .align = ui::Align::Client});
  grGrid.SetBorder(false);
  grGrid.SetColor(kFormColor);
  grGrid.SetFixedColor(kSeparatorColor);
  grGrid.SetFont(MakeFont("Verdana", 16, false));
  grGrid.SetTitleFont(MakeFont("Verdana", 13, true));
  grGrid.SetOptions(ui::dgTitles | ui::dgColumnResize | ui::dgColLines | ui::dgRowLines);
  grGrid.SetReadOnly(true);
  grGrid.SetTabStop(true);
  grGrid.SetMargins({0, 0, kBadgeSize, 0});
  // The grid reads dsGrid through DataSource; the destructor undoes the grid's end of this link.
  DataSource.SetDataSet(&dsGrid);
  grGrid.SetDataSet(&DataSource);

  int badge = 0;
  for (auto [panel, caption] : {std::pair{&pHintParams, "F1"}, {&pHintTree, "F2"}, {&pHintTable, "F3"}}) {
    panel->SetParent(this);
    panel->SetBounds(0, 0, kBadgeSize, kBadgeSize);
    panel->SetCaption(caption);
    panel->SetColor(ui::clSkyBlue);
    panel->SetFont(MakeFont("Verdana", 11, false, ui::clBlack));
    panel->SetBevels(ui::Bevel::Lowered, ui::Bevel::Raised);
    // No anchors: PlaceHintBadges alone decides where a badge stands. It also shows the badge,
    // which starts hidden.
    panel->SetAnchors(0);
    panel->SetVisible(false);
    panel->SetTag(++badge);
    panel->OnClick = [this](ui::Control& sender) { pHintParamsClick(sender); };
  }
}

TfrmDBSubTopic::~TfrmDBSubTopic() {
  // Set first, because taking the components apart can still resize or move things, and
  // PlaceHintBadges must then leave the controls alone.
  FDestroying = true;
  ExpireReferences();
  // The parts' handlers refer to the parts, which go before the components do.
  tvPreview.OnChange = nullptr;
  FParamPanel.Clear();
  // The grid lets go of its source while both still exist.
  grGrid.SetDataSet(nullptr);
}

void TfrmDBSubTopic::FormCreate() {
  TranslateForm(this, "");
  FSelector = std::make_unique<TfrmDDSelector>();
  // Each badge carries the control it stands for. PlaceHintBadges reads this link to find the
  // place, pHintParamsClick to find what gets the focus.
  pHintParams.SetTagComponent(&ScrollBox);
  pHintTree.SetTagComponent(&tvPreview);
  pHintTable.SetTagComponent(&grGrid);
  FGauge = &Make<TimGauge>("FGauge");
  FGauge->SetParent(&pStatus);
  FGauge->SetBorderStyle(TGaugeBorderStyle::bsNone);
  // A thin strip at the foot of the status line: at 96 PPI it is 100 wide and 2 high, and the
  // gauge size set below is a quarter of that, 25.
  FGauge->SetBounds(ui::Scaled(10), pStatus.ClientHeight() - ui::Scaled(3), ui::Scaled(100), ui::Scaled(2));
  FGauge->SetColor(pStatus.GetColor());
  FGauge->SetBackColor(pStatus.GetColor());
  FGauge->SetFrontColor(ui::clSkyBlue);
  FGauge->SetGaugeSize(FGauge->Width() / 4);
  FGauge->SetInterval(1);
  FGauge->SetVisible(false);
  // Must come after the gauge is made, since it hides the gauge and stops it.
  ShowSearchFinished("", -1);
}

void TfrmDBSubTopic::PlaceHintBadges() {
  if (FDestroying) return;
  for (ui::Panel* badge : {&pHintParams, &pHintTree, &pHintTable}) {
    try {
      auto* target = dynamic_cast<ui::Control*>(badge->TagComponent());
      if (!target) continue;
      // The form may be docked into another window, so its own client area is the reference.
      const ui::Point form = ClientOriginInForm();
      // All origins are taken in the outermost form's coordinates; subtracting this form's own
      // client origin turns them into positions for SetBounds.
      const ui::Point origin = target->OriginInForm(), client = target->ClientOriginInForm();
      // At the right end of the target's place, clear of its cells and scroll bars: in the strip
      // the tree and the grid leave beside them, and in the scroll box left of its scroll bar,
      // where the fields end short of the client area.
      const bool besideTarget = target->AlignWithMargins() && target->GetMargins().right >= badge->Width();
      // At design size the tree is 750 - 20 = 730 wide, so its badge starts at 730 and fills the
      // strip up to 750. Its top is 125 + (173 - 20) / 2 = 201, halfway down the tree.
      const int left = besideTarget ? origin.x + target->Width() : client.x + target->ClientWidth() - badge->Width();
      badge->SetBounds(left - form.x, origin.y - form.y + (target->Height() - badge->Height()) / 2, badge->Width(),
                       badge->Height());
      // A badge shows only along with its target, so a hidden tree has none.
      badge->SetVisible(target->Visible());
    } catch (...) {
      // A badge that cannot be placed stays where it was.
      ReportDroppedFailure("Placing a hint badge");
    }
  }
}

void TfrmDBSubTopic::FormResize() { PlaceHintBadges(); }

// Also serves the F1 to F3 keys, which pass the badge as the sender. Nothing happens when the
// target can't take the focus or has it already.
void TfrmDBSubTopic::pHintParamsClick(ui::Control& sender) {
  auto* target = dynamic_cast<ui::WinControl*>(sender.TagComponent());
  if (!target || !target->CanFocus() || target->Focused()) return;
  // The scroll box stands for its fields: the focus goes to its direct child named Param1, letter
  // case ignored, and nowhere when there is none.
  if (target == &ScrollBox) {
    for (ui::Control* child : ScrollBox.Children()) {
      auto* first = dynamic_cast<ui::WinControl*>(child);
      if (first && SameText(first->Name(), "Param1")) {
        if (first->CanFocus() && !first->Focused()) first->SetFocus();
        return;
      }
    }
    return;
  }
  target->SetFocus();
}

void TfrmDBSubTopic::FormKeyDown(int& key, ui::ShiftState) {
  // The states are asked in order of strictness: a save comes before a search, and only when
  // neither runs do the ordinary keys below apply. A key set to 0 goes no further.
  if (FResultPane.Saving()) {
    if (key == ui::vk::Escape) FResultPane.StopSave();
    key = 0;
    return;
  }
  if (FSearching) {
    // A running search takes only Escape, which stops it, F3 into the grid and the grid's
    // moves over the rows that came.
    if (key == ui::vk::Escape && FTopic) FTopic->StopSearch();
    else if (key == ui::vk::F3) pHintParamsClick(pHintTable);
    else if (grGrid.Focused() && tResultPane::IsReadingKey(key)) return;
    // The grid's reading keys have returned above with their value intact; whatever else was
    // pressed ends here.
    key = 0;
    return;
  }
  switch (key) {
    case ui::vk::Escape:
      // Escape is consumed even when nothing is left to close, and one press takes just one of the
      // steps below.
      key = 0;
      // An open list closes first, then the lists being read stop; the next Escape closes the
      // topic.
      if (TEditList* list = FSelector->Attached(); list && list->IsDroppedDown()) list->DropDown(false);
      else if (FParamPanel.LookupsRunning()) FParamPanel.StopLookups();
      else if (FTopic) FTopic->CloseTopic();
      break;
    case ui::vk::F1: key = 0; pHintParamsClick(pHintParams); break;
    case ui::vk::F2: key = 0; pHintParamsClick(pHintTree); break;
    case ui::vk::F3: key = 0; pHintParamsClick(pHintTable); break;
    default: break;
  }
}

// --- The search ----------------------------------------------------------------------------------

void TfrmDBSubTopic::RunSearch() {
  // A second start during a running search is ignored.
  if (FSearching || !FTopic) return;
  // The values of lists still being read are not known yet: the search follows them.
  if (FParamPanel.PutOffSearch()) return;
  // The old nodes go before the new search starts, without the grid being filtered by their
  // removal.
  if (tvPreview.Visible()) FResultPane.ClearTree();
  FTopic->RunSearch(CollectParamValues());
}

void TfrmDBSubTopic::SetSearching(bool on) {
  FSearching = on;
  SetInputLocked(on);
  FResultPane.SetSearching(on);
}

void TfrmDBSubTopic::ShowSaving(bool on) {
  // A save that ends while a search is running must not unlock the form, so the search's own lock
  // is kept.
  SetInputLocked(on || FSearching);
  FGauge->SetPercent(0);
  FGauge->SetVisible(on);
}

void TfrmDBSubTopic::AppendArrivingRows(tDataSet& rows, const std::string& viewFields) {
  // The first batch opens the result and sets up its columns; later ones are only appended. The
  // rows are moved out, so the caller can't use them afterwards.
  if (dsGrid.Active()) dsGrid.AppendRows(std::move(rows));
  else FResultPane.ShowFirstRows(rows, viewFields);
  // The count is that of all rows in the grid so far, not of this batch.
  if (FSearching) lResult.SetCaption(MessageTable()[msgSearching] + " " + std::to_string(dsGrid.RecordCount()));
}

void TfrmDBSubTopic::ShowSearchStarted(const std::string& text) {
  lResult.SetCaption(text);
  lSearchTime.SetCaption("");
  FGauge->SetPercent(0);
  FGauge->StartAnimation();
  FGauge->Show();
}

void TfrmDBSubTopic::ShowSearchFinished(const std::string& text, int milliseconds) {
  FGauge->Hide();
  FGauge->StopAnimation();
  lResult.SetCaption(text);
  // -1 means that no time is known and leaves the label empty; 0 is a real duration and is shown.
  if (milliseconds == -1) {
    lSearchTime.SetCaption("");
    return;
  }
  lSearchTime.SetCaption(ShownMessageWith(msgSearchTime, FormatDuration(static_cast<std::uint32_t>(milliseconds))));
}

// Builds the text from the smallest unit up, putting each larger one in front. Units that are 0
// are left out, except milliseconds: 3725042 gives 1 hour, 2 minutes, 5 seconds and 42
// milliseconds, while 3600005 gives just 1 hour and 5 milliseconds. Numbers are padded with
// blanks, and the text ends with a blank.
std::string TfrmDBSubTopic::FormatDuration(std::uint32_t milliseconds) {
  auto part = [](const char* format, std::uint32_t value, MessageId unit) {
    // Large enough for any value: 32 bits need at most 10 digits.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(value));
    return std::string(buffer) + ShownMessage(unit) + " ";
  };
  std::string text = part("%3u", milliseconds % 1000, msgUnitMilliseconds);
  if (std::uint32_t s = milliseconds / 1000 % 60; s > 0) text = part("%2u", s, msgUnitSeconds) + text;
  if (std::uint32_t m = milliseconds / 60000 % 60; m > 0) text = part("%2u", m, msgUnitMinutes) + text;
  // Whole hours, however many: the text has no larger unit.
  if (std::uint32_t h = milliseconds / 3600000; h > 0) text = part("%2u", h, msgUnitHours) + text;
  return text;
}

void TfrmDBSubTopic::FocusGrid() {
  if (grGrid.CanFocus() && !grGrid.Focused()) grGrid.SetFocus();
}

namespace {
// The first control inside `container`, in tab order, that can take the focus.
ui::WinControl* FirstFocusable(const ui::WinControl& container) {
  for (ui::WinControl* c : container.TabList()) {
    // A hidden or disabled control is passed over with everything inside it.
    if (!c->Visible() || !c->Enabled()) continue;
    // A control that is a tab stop itself is taken before anything it contains; otherwise the
    // search goes into it before moving on to its neighbour.
    if (c->TabStop() && c->CanFocus()) return c;
    if (ui::WinControl* inner = FirstFocusable(*c)) return inner;
  }
  return nullptr;
}
}  // namespace

void TfrmDBSubTopic::TakeFocus() {
  ui::Form* top = ParentForm();
  if (!top) return;
  // Climbs from the active control through its parents. If this form is among them, the focus is
  // already inside and stays where the user put it.
  for (ui::WinControl* c = top->ActiveControl(); c; c = c->Parent())
    if (c == this) return;
  if (ui::WinControl* first = FirstFocusable(*this)) first->SetFocus();
}

}  // namespace vindra
