#include "search/vdrDBView_SubTopic.h"

#include <algorithm>
#include <cstdio>

#include "base/AnsiText.h"
#include "base/IntegerText.h"
#include "base/CommaText.h"
#include "db/vdrDBTopic.h"
#include "dbaccess/FilterExpression.h"
#include "search/vdrTreePreview.h"
#include "support/uTranslatorStrings.h"
#include "support/uTranslatorWorks.h"

namespace vindra {
namespace {

constexpr ui::Color kFormColor = 14745599;    // #FFFFE0
constexpr ui::Color kSeparatorColor = 11599871;  // #FFFFB0
constexpr ui::Color kUnderlineColor = 5953752;   // #D8D85A
constexpr int kFieldHeight = 20;
constexpr int kBadgeSize = 20;
// FitColumnWidths converges in a few rounds; the bound only guards against a grid that keeps
// changing what it draws.
constexpr int kMaxFitRounds = 16;

ui::Font MakeFont(const char* name, int pixels, bool bold, ui::Color color = ui::clWindowText) {
  ui::Font font;
  font.SetName(name);
  font.SetHeight(-pixels);
  font.SetBold(bold);
  font.SetCharSet(ui::kRussianCharSet);
  font.SetColor(color);
  return font;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  return text;
}

std::string ParamName(int n) { return "Param" + std::to_string(n); }

// Ten 16×16 pictures: 0 a closed folder for group nodes, 2 a page for leaf nodes, the rest
// plain tiles. Images have no mask: their background is the tree's colour.
constexpr std::uint32_t kTreeImageBackground = 0xFFFFE0;  // the form's colour as 0xRRGGBB

void FillTreeImages(ui::ImageList& images) {
  auto picture = [](std::uint32_t ink, std::uint32_t paper, bool folder) {
    std::vector<std::uint32_t> pixels(16 * 16, kTreeImageBackground);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool inside = folder ? (y >= 4 && y <= 13 && x >= 1 && x <= 14) || (y == 3 && x >= 1 && x <= 6)
                                   : y >= 1 && y <= 14 && x >= 3 && x <= 12;
        const bool edge = inside && (x == 1 || x == 14 || y == 13 || y == 3 || (folder && y == 4) || x == 3 ||
                                     x == 12 || y == 1 || y == 14);
        if (inside) pixels[y * 16 + x] = edge ? ink : paper;
      }
    return pixels;
  };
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
      DataSource(Make<TDataSource>("DataSource")) {
  SetName("frmDBSubTopic");
  SetCaption("frmDBSubTopic");
  SetBorderStyle(ui::BorderStyle::None);
  SetClientSize(750, 492);
  SetColor(kFormColor);
  SetFont(MakeFont("Verdana", 16, false));
  SetKeyPreview(true);
  OnKeyDown = [this](ui::Control&, int& key, ui::ShiftState shift) { FormKeyDown(key, shift); };
  OnResize = [this](ui::Control&) { FormResize(); };
  LayOutDesign();
  FillTreeImages(TreeImageList);
  FormCreate();
}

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

  splTree.Place({.parent = this, .left = 0, .top = 298, .width = 750, .height = 4, .align = ui::Align::Top});
  splTree.SetColor(kSeparatorColor);
  splTree.SetCursor(ui::Cursor::VSplit);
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
  grGrid.OnDrawColumnCell = [this](ui::DataGrid&, ui::Canvas& canvas, const ui::Rect& rect, int column, unsigned state) {
    grGridDrawColumnCell(canvas, rect, column, state);
  };
  grGrid.OnKeyDown = [this](ui::Control&, int& key, ui::ShiftState shift) { grGridKeyDown(key, shift); };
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
    panel->SetAnchors(0);
    panel->SetVisible(false);
    panel->SetTag(++badge);
    panel->OnClick = [this](ui::Control& sender) { pHintParamsClick(sender); };
  }
}

TfrmDBSubTopic::~TfrmDBSubTopic() {
  FDestroying = true;
  ExpireReferences();
  grGrid.SetDataSet(nullptr);
}

void TfrmDBSubTopic::FormCreate() {
  TranslateForm(this, "");
  FSortField = 0;
  FSelector = std::make_unique<TfrmDDSelector>();
  pHintParams.SetTagComponent(&ScrollBox);
  pHintTree.SetTagComponent(&tvPreview);
  pHintTable.SetTagComponent(&grGrid);
  FGauge = &Make<TimGauge>("FGauge");
  FGauge->SetParent(&pStatus);
  FGauge->SetBorderStyle(TGaugeBorderStyle::bsNone);
  FGauge->SetBounds(10, pStatus.ClientHeight() - 3, 100, 2);
  FGauge->SetColor(pStatus.GetColor());
  FGauge->SetBackColor(pStatus.GetColor());
  FGauge->SetFrontColor(ui::clSkyBlue);
  FGauge->SetGaugeSize(FGauge->Width() / 4);
  FGauge->SetInterval(1);
  FGauge->SetVisible(false);
  ShowSearchFinished("", -1);
}

// --- Parameter panel ------------------------------------------------------------------------------

void TfrmDBSubTopic::BuildParamPanel(const std::vector<tParamDescription>& params, const TextList* values) {
  while (!ScrollBox.Children().empty()) {
    ui::Control* last = ScrollBox.Children().back();
    if (last->Owner()) last->Owner()->DestroyComponent(*last);
    else last->SetParent(nullptr);
  }
  FParamDescr = params;
  bool automatic = false;
  for (const tParamDescription& param : FParamDescr) {
    const int n = param.Number;
    const std::string name = param.Name();
    const int half = ScrollBox.ClientWidth() / 2;
    int left = half, top = 5, width = half;
    if (!automatic) {
      if (std::optional<tFieldPlace> place = param.Place()) {
        left = place->Left.value_or(half);
        top = place->Top.value_or(5);
        width = place->Width.value_or(-1);
      } else {
        automatic = true;
      }
    }
    const std::string initial = values ? values->Value(name) : std::string();
    const bool listField = param.IsListField();

    ui::Edit* field = listField ? static_cast<ui::Edit*>(&Make<TEditList>(name, FSelector.get())) : &Make<ui::Edit>(name);
    field->SetBounds(left, top, width, kFieldHeight);
    field->SetFlat(true);
    field->SetParent(&ScrollBox);
    const tLetterCase letterCase = param.LetterCase();
    field->SetCharCase(letterCase == tLetterCase::Upper   ? ui::CharCase::Upper
                       : letterCase == tLetterCase::Lower ? ui::CharCase::Lower
                                                          : ui::CharCase::Normal);
    field->SetBorder(false);
    if (auto* list = dynamic_cast<TEditList*>(field)) {
      list->FAutoDropDown = param.AutoDropDownOn();
      list->FAutoSelectFirstResult = param.AutoSelectFirstResultOn();
      list->FStrictSelection = param.StrictSelectionOn();
      list->SetText("");
      list->SetItems(param.Choices);
      if (!initial.empty()) {
        // A list that gives its item's key (any type but "strings") has a key as its initial
        // value, the first lookup row's above all: it is looked for among the keys first, then
        // among the texts; a list that gives the text the other way round.
        const int byText = list->IndexOfText(initial);
        const int byKey = list->IndexOfKey(initial);
        const bool keyFirst = !GivesItemText(param.TypeName());
        const int at = keyFirst ? (byKey >= 0 ? byKey : byText) : (byText >= 0 ? byText : byKey);
        if (at >= 0) list->ChooseItem(at);
        else if (!list->FStrictSelection) list->SetText(initial);
      }
      // A flat bevel on the right edge keeps the text clear of the drop-down button.
      list->SetBevel(ui::kSideRight, ui::Bevel::Space, ui::Bevel::None, 20);
      MakeDropDownButton(*list, n);
    } else {
      field->SetText(initial);
    }
    field->SetHeight(kFieldHeight);
    field->SetAnchors(ui::akLeft | ui::akTop | ui::akRight);
    field->OnKeyPress = [this](ui::Control& sender, char& key) { ParamFieldKeyPress(sender, key); };
    field->OnKeyDown = [this](ui::Control& sender, int& key, ui::ShiftState shift) { ParamFieldKeyDown(sender, key, shift); };
    field->OnEnter = [this](ui::Control& sender) { ParamFieldEnter(sender); };
    field->OnExit = [this](ui::Control& sender) { ParamFieldExit(sender); };
    field->OnChange = [this](ui::Control& sender) { ParamFieldChange(sender); };
    field->SetSelection(0);
    field->SetModified(true);

    auto& caption = Make<ui::Label>("L" + name);
    caption.SetTop(top);
    caption.SetParent(&ScrollBox);
    ui::Font font = MakeFont("Tahoma", GetFont().PixelHeight(), true);
    caption.SetFont(font);
    caption.SetCaption(param.Title.Value);
    caption.SetLeft(left - caption.Width() - 5);
    caption.SetAutoSize(false);
    caption.SetHeight(field->Height());
    caption.SetLayout(ui::TextLayout::Center);
    caption.SetFocusControl(field);
  }
  if (automatic) ArrangeParamFields();
}

void TfrmDBSubTopic::MakeDropDownButton(TEditList& field, int n) {
  auto& panel = Make<ui::Panel>("DPParam" + std::to_string(n));
  panel.SetParent(&ScrollBox);
  panel.SetBounds(field.Left() + field.Width() - 23, field.Top(), 23, kFieldHeight);
  panel.SetBevels(ui::Bevel::None, ui::Bevel::None);
  panel.SetColor(ui::clWhite);
  panel.SetCaption("");
  panel.SetAnchors(ui::akTop | ui::akRight);
  panel.SetTagComponent(&field);
  auto& button = Make<ui::SpeedButton>("DBParam" + std::to_string(n));
  button.SetParent(&panel);
  button.SetBounds(0, 0, panel.ClientWidth() - 1, panel.ClientHeight());
  button.SetFlat(true);
  button.SetGlyph("dropdownarrow");
  button.SetGroupIndex(n);
  button.SetAllowAllUp(true);
  button.SetTagComponent(&field);
  button.OnClick = [this](ui::Control& sender) { ParamFieldDropDownButtonClick(sender); };
  field.FDropDownButton = &button;
  field.SetTagComponent(&panel);
}

void TfrmDBSubTopic::ArrangeParamFields() {
  int column = 0;
  const std::vector<ui::Control*> children = ScrollBox.Children();
  for (ui::Control* c : children)
    if (auto* label = dynamic_cast<ui::Label*>(c)) column = std::max(column, label->Width());
  column += 10;
  int y = 5;
  for (ui::Control* c : children) {
    auto* label = dynamic_cast<ui::Label*>(c);
    if (!label) continue;
    label->SetLeft(column - label->Width() - 5);
    label->SetTop(y - 1);
    ui::WinControl* field = label->FocusControl();
    if (!field) {
      y += label->Height() + 5;
      continue;
    }
    field->SetBounds(column, y, ScrollBox.ClientWidth() - column - 20, field->Height());
    if (auto* edit = dynamic_cast<ui::Edit*>(field)) edit->SetSelection(static_cast<int>(edit->Text().size()));
    if (auto* panel = dynamic_cast<ui::Control*>(field->TagComponent())) {
      panel->SetBounds(field->Left() + field->Width() - panel->Width(), field->Top(), panel->Width(), panel->Height());
    }
    auto& underline = Make<ui::Shape>("U" + field->Name());
    underline.SetBounds(field->Left(), field->Top() + field->Height() - 1, field->Width(), 2);
    underline.SetPen({kUnderlineColor, 1, ui::PenStyle::Dot});
    underline.SetParent(field->Parent());
    underline.SetAnchors(ui::akLeft | ui::akTop | ui::akRight);
    // The first field takes the focus once its underline exists, so the line shows it.
    if (y < 10 && field->CanFocus()) field->SetFocus();
    y += field->Height() + 5;
  }
  // Many fields scroll in their box rather than push the result off the form.
  pSearch.SetHeight(std::min(y + 6, std::max(ClientHeight() / 2, kFieldHeight + 11)));
  PlaceHintBadges();
}

void TfrmDBSubTopic::PlaceHintBadges() {
  if (FDestroying) return;
  for (ui::Panel* badge : {&pHintParams, &pHintTree, &pHintTable}) {
    try {
      auto* target = dynamic_cast<ui::Control*>(badge->TagComponent());
      if (!target) continue;
      // The form may be docked into another window, so its own client area is the reference.
      const int top = target->OriginInForm().y - ClientOriginInForm().y;
      badge->SetBounds(target->Width() - badge->Width(), top + (target->Height() - badge->Height()) / 2,
                       badge->Width(), badge->Height());
      badge->SetVisible(target->Visible());
    } catch (...) {
      // A badge that cannot be placed stays where it was.
    }
  }
}

void TfrmDBSubTopic::FormResize() { PlaceHintBadges(); }

void TfrmDBSubTopic::pHintParamsClick(ui::Control& sender) {
  auto* target = dynamic_cast<ui::WinControl*>(sender.TagComponent());
  if (!target || !target->CanFocus() || target->Focused()) return;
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
  if (FSearching) {
    // A running search takes only Escape, which stops it.
    if (key == ui::vk::Escape && FTopic) FTopic->CancelSearch();
    key = 0;
    return;
  }
  switch (key) {
    case ui::vk::Escape:
      key = 0;
      // An open list closes first; the next Escape closes the topic.
      if (TEditList* list = FSelector->Attached(); list && list->IsDroppedDown()) list->DropDown(false);
      else if (FTopic) FTopic->Close(closeHide);
      break;
    case ui::vk::F1: key = 0; pHintParamsClick(pHintParams); break;
    case ui::vk::F2: key = 0; pHintParamsClick(pHintTree); break;
    case ui::vk::F3: key = 0; pHintParamsClick(pHintTable); break;
    default: break;
  }
}

void TfrmDBSubTopic::ParamFieldEnter(ui::Control& field) {
  if (auto* underline = dynamic_cast<ui::Shape*>(FindComponent("U" + field.Name())))
    underline->SetPen({ui::clBlack, 1, ui::PenStyle::Solid});
  auto* list = dynamic_cast<TEditList*>(&field);
  if (!list || !list->Focused()) return;
  // The shared list follows the focus, showing all the field's items when it opens.
  list->AttachSelector(FSelector.get());
  FSelector->SetSource(&list->Items());
  FSelector->SetFilter("");
}

void TfrmDBSubTopic::ParamFieldChange(ui::Control& field) {
  auto* list = dynamic_cast<TEditList*>(&field);
  if (!list || !list->Focused()) return;
  // A text changed in the field is no longer the chosen item; the list shows what matches it.
  list->ChooseItem(-1);
  list->SetFilter(list->Text());
  if (list->FAutoDropDown) list->DropDown(true);
}

namespace {
// Keys that stay with the field while its list is open: the caret's and the selection's.
bool StaysWithTheField(int key, ui::ShiftState mods) {
  switch (key) {
    case ui::vk::Left:
    case ui::vk::Right:
    case ui::vk::Delete: return true;
    case ui::vk::Insert: return mods & (ui::ssShift | ui::ssCtrl);
    case ui::vk::Home:
    case ui::vk::End: return mods & ui::ssShift;
    case ui::vk::F4: return mods & ui::ssAlt;
    default: return false;
  }
}
}  // namespace

void TfrmDBSubTopic::ParamFieldKeyDown(ui::Control& field, int& key, ui::ShiftState shift) {
  auto* list = dynamic_cast<TEditList*>(&field);
  if (!list) return;
  const ui::ShiftState mods = shift & (ui::ssShift | ui::ssCtrl | ui::ssAlt);
  if (list->IsDroppedDown()) {
    if (StaysWithTheField(key, mods)) return;
    if (key == ui::vk::Tab) {
      // Tab closes the open list and stays in the field.
      key = 0;
      list->DropDown(false);
      return;
    }
    // The list moves its highlight with the navigation keys; every other key (a character,
    // Enter, Backspace) goes on to the field.
    FSelector->ListKeyDown(key, shift);
    return;
  }
  if (key == ui::vk::Down && (mods == 0 || (mods & ui::ssAlt))) {
    key = 0;
    list->DropDown(true);
  }
}

void TfrmDBSubTopic::ParamFieldKeyPress(ui::Control& field, char& key) {
  auto* list = dynamic_cast<TEditList*>(&field);
  if (key == '\t') {
    if (list && list->IsDroppedDown()) {
      key = 0;
      list->DropDown(false);
    }
    return;
  }
  if (key != '\r') return;
  key = 0;
  if (list && list->IsDroppedDown()) {
    // The highlighted item goes into the field; nothing highlighted empties it.
    const int position = list->SelectedItemPos();
    const std::string text = list->SelectedItemText();
    int index = -1;
    for (size_t i = 0; i < list->Items().size() && index < 0; ++i)
      if (list->Items()[i].position == position) index = static_cast<int>(i);
    list->ChooseItem(index);
    list->SetText(text);
    list->SetSelection(static_cast<int>(list->Text().size()));
    list->DropDown(false);
    list->SetModified(true);
    return;
  }
  if (list && !list->Text().empty() && list->FStrictSelection && list->IndexOfText(list->Text()) < 0) {
    list->DropDown(true);  // a text that is no item: the list offers the items instead
    return;
  }
  RunSearch();
}

void TfrmDBSubTopic::ParamFieldDropDownButtonClick(ui::Control& button) {
  auto* list = dynamic_cast<TEditList*>(button.TagComponent());
  if (!list) return;
  if (!list->Focused() && list->CanFocus()) list->SetFocus();
  // The button toggles: one click opens the list, the next one closes it.
  list->DropDown(list->FDropDownButton && list->FDropDownButton->Down());
}

void TfrmDBSubTopic::ParamFieldExit(ui::Control& field) {
  if (FDestroying) return;
  if (auto* underline = dynamic_cast<ui::Shape*>(FindComponent("U" + field.Name())))
    underline->SetPen({kUnderlineColor, 1, ui::PenStyle::Dot});
  auto* edit = dynamic_cast<ui::Edit*>(&field);
  if (!edit) return;  // a field on its way out
  if (auto* list = dynamic_cast<TEditList*>(edit)) {
    list->DropDown(false);
    // An empty text stays as it is: setting it again would clear the modified mark, and an
    // emptied field must still refresh the lists that depend on it.
    if (list->FStrictSelection && !list->Text().empty() && list->IndexOfText(list->Text()) < 0) list->SetText("");
  }
  if (!edit->Modified()) return;
  RefreshDependentLists(edit->Name());
  edit->SetModified(false);
}

void TfrmDBSubTopic::RefreshDependentLists(const std::string& field) {
  if (!FTopic) return;
  const std::string marker = "(:" + field + ")";
  for (int k = 1;; ++k) {
    auto* dependent = dynamic_cast<ui::Edit*>(FindComponent(ParamName(k)));
    if (!dependent) break;
    const tParamDescription* param = ParamDescription(ParamName(k));
    const std::string sql = param ? param->LookupStatement() : std::string();
    if (sql.find(marker) == std::string::npos) continue;
    const tBoundLookup lookup = SubstituteParams(sql);
    TextList rows;
    // A failed lookup leaves the field as it was; the topic has logged why.
    if (FTopic->LoadLookupList(lookup.Sql, lookup.ParamValues, rows) < 0) continue;
    ApplyLookupRows(*dependent, rows);
  }
}

void TfrmDBSubTopic::ApplyLookupRows(ui::Edit& field, const TextList& rows) {
  auto* list = dynamic_cast<TEditList*>(&field);
  if (!list) {
    const std::string& first = rows.Empty() ? std::string() : rows[0];
    const size_t eq = first.find('=');
    field.SetText(eq == std::string::npos ? first : first.substr(eq + 1));
    return;
  }
  // The new items drop the chosen position: the text, kept, is found again among them.
  list->SetItems(ReadChoiceLines(rows));
  if (list->FAutoSelectFirstResult && !list->Items().empty()) list->ChooseItem(0);
}

tBoundLookup TfrmDBSubTopic::SubstituteParams(const std::string& sql) const {
  std::vector<std::pair<std::string, std::string>> values;
  for (int k = 1;; ++k) {
    ui::Component* field = FindComponent(ParamName(k));
    if (!field) break;
    // A field counts when its marker stands in the statement as its name is spelt.
    if (sql.find("(:" + ParamName(k) + ")") != std::string::npos)
      values.emplace_back(ParamName(k), GetParamValue(field, true));
  }
  const bool typed = FTopic && FTopic->TypesLiteralParameters();
  return BindLookupMarkers(sql, values, typed ? tLiteralParameters::Typed : tLiteralParameters::Bare);
}

const tParamDescription* TfrmDBSubTopic::ParamDescription(const std::string& fieldName) const {
  for (const tParamDescription& param : FParamDescr)
    if (SameText(param.Name(), fieldName)) return &param;
  return nullptr;
}

std::string TfrmDBSubTopic::GetParamValue(ui::Component* field, bool forLookup) const {
  if (auto* list = dynamic_cast<TEditList*>(field)) {
    const tParamDescription* param = ParamDescription(list->Name());
    int position = list->ItemIndex();
    if (position < 0 || position >= static_cast<int>(list->Items().size())) {
      position = list->IndexOfText(list->Text());
      if (position < 0) return list->Text();
    }
    const tChoice& chosen = list->Items()[position].choice;
    return param && GivesItemText(param->TypeFor(forLookup)) ? chosen.Text : chosen.Key;
  }
  if (auto* edit = dynamic_cast<ui::Edit*>(field)) return edit->Text();
  return {};
}

// --- The search ----------------------------------------------------------------------------------

void TfrmDBSubTopic::RunSearch() {
  if (FSearching || !FTopic) return;
  if (tvPreview.Visible()) ClearTree();
  FTopic->ProcessInputValues(CollectParamValues());
}

std::string TfrmDBSubTopic::CollectParamValues() const {
  TextList values;
  for (int k = 1;; ++k) {
    ui::Component* field = FindComponent(ParamName(k));
    if (!field) break;
    values.SetValue(ParamName(k), GetParamValue(field, false));
  }
  return values.CommaText();
}

void TfrmDBSubTopic::SetSearching(bool on) {
  FSearching = on;
  SetInputLocked(on);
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
  if (milliseconds == -1) {
    lSearchTime.SetCaption("");
    return;
  }
  std::string format = MessageTable()[msgSearchTime];
  const std::string duration = FormatDuration(static_cast<std::uint32_t>(milliseconds));
  if (size_t at = format.find("%s"); at != std::string::npos) format.replace(at, 2, duration);
  lSearchTime.SetCaption(format);
}

std::string TfrmDBSubTopic::FormatDuration(std::uint32_t milliseconds) {
  auto part = [](const char* format, std::uint32_t value, MessageId unit, const char* designedUnitUtf8) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(value));
    const std::string& translated = MessageTable()[unit];
    return std::string(buffer) + (translated.empty() ? Utf8ToCp1251(designedUnitUtf8) : translated) + " ";
  };
  std::string text = part("%3u", milliseconds % 1000, msgUnitMilliseconds, "мсек");
  if (std::uint32_t s = milliseconds / 1000 % 60; s > 0) text = part("%2u", s, msgUnitSeconds, "сек") + text;
  if (std::uint32_t m = milliseconds / 60000 % 60; m > 0) text = part("%2u", m, msgUnitMinutes, "мин") + text;
  // Whole hours, however many: the text has no larger unit.
  if (std::uint32_t h = milliseconds / 3600000; h > 0) text = part("%2u", h, msgUnitHours, "ч") + text;
  return text;
}

void TfrmDBSubTopic::ClearResult() {
  dsGrid.Close();
  dsGrid.SetIndexName("");
  dsGrid.SetFiltered(false);
  dsGrid.SetFilter("");
}

void TfrmDBSubTopic::ClearTree() {
  auto handler = std::move(tvPreview.OnChange);
  tvPreview.OnChange = nullptr;
  tvPreview.Clear();
  tvPreview.OnChange = std::move(handler);
}

void TfrmDBSubTopic::ApplyResultView(const std::string& filterOn, const std::string& viewFields) {
  FSortField = 0;
  {
    tControlsSuspension suspended(dsGrid);
    // The tree's change handler stays detached while its nodes are rebuilt; a tree that is
    // built gets it back when it is finished.
    tvPreview.OnChange = nullptr;
    tvPreview.BeginUpdate();
    int topCount = 0;
    try {
      tvPreview.Clear();
      FTreeLevels.clear();
      FTreeLevels = ReadTreeLevels(filterOn, dsGrid);
      TextList titles;
      titles.SetCommaText(viewFields);
      for (size_t i = dsGrid.FieldCount(); i-- > 0;) {
        tField& field = dsGrid.Field(i);
        field.SetVisible(true);
        if (titles.IndexOfName(field.FieldName()) < 0) continue;
        const std::string title = Trim(titles.Value(field.FieldName()));
        field.SetDisplayLabel(title);
        field.SetVisible(!title.empty());
      }
      topCount = BuildTreeGroups(tvPreview, dsGrid, FTreeLevels);
      dsGrid.First();
    } catch (...) {
      // The tree and the grid are finished below whatever failed here; a tree half built
      // shows nothing.
      topCount = 0;
      tvPreview.Clear();
    }
    FinishTree(topCount);
  }
  PlaceHintBadges();
  FitColumnWidths();
}

void TfrmDBSubTopic::FinishTree(int topCount) {
  if (topCount > 0) {
    // Half the room below the parameters; a hidden tree may have kept a top below the
    // splitter's, and it must come back above it.
    tvPreview.SetTop(pSearch.Top() + pSearch.Height());
    tvPreview.SetHeight(std::max(0, (ClientHeight() - ScrollBox.Height() - pStatus.Height()) / 2));
    tvPreview.Sort();
    tvPreview.OnChange = [this](ui::TreeView&, ui::TreeNode*) { tvPreviewChange(); };
  }
  tvPreview.SetVisible(topCount > 0);
  tvPreview.EndUpdate();
}

void TfrmDBSubTopic::tvPreviewChange() {
  if (!tvPreview.Visible() || !dsGrid.Active()) return;
  // The node's rows exactly: its values compared as the grouping compared them.
  const std::string filter = TreeNodeFilter(tvPreview.Selected(), FTreeLevels);
  {
    tControlsSuspension suspended(dsGrid);
    dsGrid.SetFiltered(false);
    dsGrid.SetFilterOptions(foCaseInsensitive);
    dsGrid.SetFilter(filter);
    dsGrid.SetFiltered(!filter.empty());
  }
  FitColumnWidths();
}

int TfrmDBSubTopic::TextWidth(const ui::Font& font, const std::string& text) const {
  return ui::CurrentBackend().MeasureText(font, TrimRight(text)).cx;
}

void TfrmDBSubTopic::RecordWidth(const std::string& fieldName, int width) {
  const std::string recorded = FColumnWidths.Value(fieldName);
  if (recorded.empty() || width >= ReadInteger(recorded).value_or(0)) FColumnWidths.SetValue(fieldName, std::to_string(width));
}

void TfrmDBSubTopic::grGridDrawColumnCell(ui::Canvas& canvas, const ui::Rect& rect, int column, unsigned state) {
  grGrid.DefaultDrawColumnCell(canvas, rect, column, state);
  try {
    const ui::GridColumn& c = grGrid.Columns().at(column);
    canvas.SetFont(grGrid.GetFont());
    const int width = canvas.TextExtent(TrimRight(grGrid.CellText(grGrid.DrawingRecord(), column))).cx + 10;
    RecordWidth(DataSource.FieldName(c.field), width);
  } catch (...) {
    // Measuring is a help for sizing; a cell that cannot be measured is left out.
  }
}

void TfrmDBSubTopic::FitColumnWidths() {
  FColumnWidths.Clear();
  const auto& columns = grGrid.Columns();
  for (const ui::GridColumn& c : columns)
    FColumnWidths.SetValue(DataSource.FieldName(c.field), std::to_string(TextWidth(grGrid.TitleFont(), c.title) + 10));
  for (int round = 0; round < kMaxFitRounds; ++round) {
    grGrid.Repaint();
    bool same = true;
    for (int i = 0; i < grGrid.ColumnCount(); ++i) {
      try {
        const ui::GridColumn& c = grGrid.Columns()[i];
        const int width = ReadInteger(FColumnWidths.Value(DataSource.FieldName(c.field)))
                              .value_or(TextWidth(grGrid.TitleFont(), c.title) + 10);
        same = same && width == c.width;
        grGrid.SetColumnWidth(i, width);
      } catch (...) {
      }
    }
    if (same) break;
  }
}

void TfrmDBSubTopic::SortByField(int field) {
  const size_t index = static_cast<size_t>(field < 0 ? -field : field) - 1;
  if (field == 0 || index >= dsGrid.FieldCount()) return;
  {
    tControlsSuspension suspended(dsGrid);
    dsGrid.SetIndexName("");
    if (dsGrid.HasIndex("Index")) dsGrid.DeleteIndex("Index");
    if (FSortField != 0) {
      const size_t previous = static_cast<size_t>(FSortField < 0 ? -FSortField : FSortField) - 1;
      if (previous < dsGrid.FieldCount()) {
        tField& marked = dsGrid.Field(previous);
        const std::string label = marked.DisplayLabel();
        if (!label.empty() && (label[0] == '-' || label[0] == '+')) marked.SetDisplayLabel(Trim(label.substr(1)));
      }
    }
    tField& sorted = dsGrid.Field(index);
    FSortField = field;
    dsGrid.AddIndex({"Index", sorted.FieldName(), field < 0});
    dsGrid.SetIndexName("Index");
    sorted.SetDisplayLabel((field > 0 ? "+ " : "- ") + sorted.DisplayLabel());
  }
  FitColumnWidths();
  NudgeSelectedColumn();
}

void TfrmDBSubTopic::NudgeSelectedColumn() {
  // One step aside and back: the grid shows the current cell anew.
  const int current = grGrid.SelectedColumn();
  if (grGrid.ColumnCount() < 2) return;
  const int aside = current <= 0 ? current + 1 : current - 1;
  grGrid.SetSelectedColumn(aside);
  grGrid.SetSelectedColumn(std::max(0, current));
}

void TfrmDBSubTopic::CopySelectedCell() {
  const int column = grGrid.SelectedColumn();
  const int record = grGrid.CurrentRecord();
  if (column < 0 || record < 0) return;
  ui::SetClipboardText(grGrid.CellText(record, column));
}

void TfrmDBSubTopic::grGridKeyDown(int& key, ui::ShiftState shift) {
  const ui::ShiftState mods = shift & (ui::ssShift | ui::ssCtrl | ui::ssAlt);
  const bool fieldSelected = dsGrid.Active() && grGrid.SelectedColumn() >= 0 && grGrid.SelectedColumn() < grGrid.ColumnCount();
  const int fieldNumber = fieldSelected ? grGrid.Columns()[grGrid.SelectedColumn()].field + 1 : 0;
  switch (key) {
    case ui::vk::Add:
      if (!fieldSelected) return;
      SortByField(fieldNumber);
      key = 0;
      break;
    case ui::vk::Subtract:
      if (!fieldSelected) return;
      SortByField(-fieldNumber);
      key = 0;
      break;
    case 'C':
      if (mods != ui::ssCtrl || !fieldSelected) return;
      CopySelectedCell();
      key = 0;
      break;
    case ui::vk::Multiply:
      if (mods != ui::ssCtrl) return;
      FitColumnWidths();
      key = 0;
      break;
    case ui::vk::Return:
      if (OpenDependency()) key = 0;
      break;
    default: break;
  }
}

bool TfrmDBSubTopic::OpenDependency() {
  if (!FTopic || !dsGrid.Active() || dsGrid.RecordCount() == 0) return false;
  TextList overrides;
  for (const tDependencyParam& item : FTopic->Description().DependencyItems()) {
    const int column = item.ColumnNumber();
    if (column < 1 || column > static_cast<int>(dsGrid.FieldCount())) continue;
    overrides.SetValue("Param" + std::to_string(item.ParamNumber()) + ".Value", dsGrid.Field(column - 1).AsText());
  }
  return FTopic->OpenDependentTopic(overrides.CommaText());
}

void TfrmDBSubTopic::FocusGrid() {
  if (grGrid.CanFocus() && !grGrid.Focused()) grGrid.SetFocus();
}

namespace {
// The first control inside `container`, in tab order, that can take the focus.
ui::WinControl* FirstFocusable(const ui::WinControl& container) {
  for (ui::WinControl* c : container.TabList()) {
    if (!c->Visible() || !c->Enabled()) continue;
    if (c->TabStop() && c->CanFocus()) return c;
    if (ui::WinControl* inner = FirstFocusable(*c)) return inner;
  }
  return nullptr;
}
}  // namespace

void TfrmDBSubTopic::TakeFocus() {
  ui::Form* top = ParentForm();
  if (!top) return;
  for (ui::WinControl* c = top->ActiveControl(); c; c = c->Parent())
    if (c == this) return;
  if (ui::WinControl* first = FirstFocusable(*this)) first->SetFocus();
}

}  // namespace vindra
