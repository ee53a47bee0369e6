#include "search/ParamPanel.h"

#include <algorithm>

#include "base/AnsiText.h"
#include "base/IntegerText.h"
#include "search/vdrDBView_SubTopic.h"
#include "search/vdrEditList.h"
#include "ui/Scaling.h"

namespace vindra {
namespace {

constexpr ui::Color kUnderlineColor = 5953752;  // #D8D85A
// Lengths here are at 96 pixels per inch, the design's; each is used through ui::Scaled.
constexpr int kFieldHeight = 20;
constexpr int kTopMargin = 5;
constexpr int kDropDownButtonWidth = 23;
// The focused field's frame: the system's selection colour, 2 px wide, just outside the field.
constexpr const char* kFocusFrameName = "FocusFrame";
constexpr int kFocusFrameWidth = 2;

std::string ParamName(int n) { return "Param" + std::to_string(n); }

// A flag that holds for the scope's lifetime.
class tFlagScope {
 public:
  explicit tFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~tFlagScope() { flag_ = false; }
  tFlagScope(const tFlagScope&) = delete;
  tFlagScope& operator=(const tFlagScope&) = delete;

 private:
  bool& flag_;
};

// The number of field Param<n>; 0 for another name.
int FieldNumber(const ui::Component& field) {
  const std::string& name = field.Name();
  if (name.size() <= 5 || !SameText(name.substr(0, 5), "Param")) return 0;
  return ReadInteger(name.substr(5)).value_or(0);
}

ui::CharCase CharCaseOf(tLetterCase letterCase) {
  switch (letterCase) {
    case tLetterCase::Upper: return ui::CharCase::Upper;
    case tLetterCase::Lower: return ui::CharCase::Lower;
    case tLetterCase::AsTyped: break;
  }
  return ui::CharCase::Normal;
}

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

// --- Building and placing the fields -------------------------------------------------------------

tParamPanel::~tParamPanel() {
  // The lookups end alone; what they read is dropped.
  for (auto& [n, lookup] : FLookups) lookup->Stop();
}

void tParamPanel::Clear() {
  StopLookups();
  FChangedByUser.clear();
  ui::ScrollBox& box = FForm.ScrollBox;
  while (!box.Children().empty()) {
    ui::Control* last = box.Children().back();
    if (last->Owner()) last->Owner()->DestroyComponent(*last);
    else last->SetParent(nullptr);
  }
}

void tParamPanel::BuildParamPanel(const std::vector<tParamDescription>& params, const TextList* values) {
  // The box draws once, with all its fields in place.
  ui::UpdateSuspension building(FForm.ScrollBox);
  Clear();
  FParamDescr = params;
  bool automatic = false;
  for (const tParamDescription& param : FParamDescr) {
    const int half = FForm.ScrollBox.ClientWidth() / 2;
    int left = half, top = ui::Scaled(kTopMargin), width = half;
    // One parameter without its place puts every field into the automatic layout. A place
    // the description file gives is at 96 pixels per inch, as the form's design is.
    if (!automatic) {
      if (std::optional<tFieldPlace> place = param.Place()) {
        left = place->Left ? ui::Scaled(*place->Left) : half;
        top = ui::Scaled(place->Top.value_or(kTopMargin));
        width = place->Width ? ui::Scaled(*place->Width) : -1;
      } else {
        automatic = true;
      }
    }
    const std::string initial = values ? values->Value(param.Name()) : std::string();
    ui::Edit& field = MakeField(param, initial, left, top, width);
    MakeCaption(param, field, left, top);
  }
  if (automatic) ArrangeParamFields();
  // The first field takes the focus in either layout: the first typing must reach it.
  else if (ui::Edit* first = Field(1); first && first->CanFocus()) first->SetFocus();
  for (const tParamDescription& param : FParamDescr)
    if (param.Kind() == tParamKind::Lookup && !param.DeferredLookup())
      StartLookup(param.Number, param.SQL.Value, std::string(), true);
}

ui::Edit& tParamPanel::MakeField(const tParamDescription& param, const std::string& initial, int left, int top,
                                 int width) {
  const std::string name = param.Name();
  ui::Edit& field = param.IsListField() ? FForm.Make<TEditList>(name, &FForm.Selector()) : FForm.Make<ui::Edit>(name);
  // The field is set up first and placed in the box last: its window is then made as it is,
  // not remade for each setting.
  field.SetBounds(left, top, width, ui::Scaled(kFieldHeight));
  field.SetFlat(true);
  field.SetCharCase(CharCaseOf(param.LetterCase()));
  field.SetBorder(false);
  if (auto* list = dynamic_cast<TEditList*>(&field)) {
    list->FAutoDropDown = param.AutoDropDownOn();
    list->FAutoSelectFirstResult = param.AutoSelectFirstResultOn();
    list->FStrictSelection = param.StrictSelectionOn();
    list->SetText("");
    list->SetItems(param.Choices);
    PlaceInitialValue(*list, param, initial);
    // A flat bevel on the right edge keeps the text clear of the drop-down button.
    list->SetBevel(ui::kSideRight, ui::Bevel::Space, ui::Bevel::None, ui::Scaled(20));
  } else {
    field.SetText(initial);
  }
  field.SetHeight(ui::Scaled(kFieldHeight));
  field.SetAnchors(ui::akLeft | ui::akTop | ui::akRight);
  field.OnKeyPress = [this](ui::Control& sender, char& key) { ParamFieldKeyPress(sender, key); };
  field.OnKeyDown = [this](ui::Control& sender, int& key, ui::ShiftState shift) {
    ParamFieldKeyDown(sender, key, shift);
  };
  field.OnEnter = [this](ui::Control& sender) { ParamFieldEnter(sender); };
  field.OnExit = [this](ui::Control& sender) { ParamFieldExit(sender); };
  field.OnChange = [this](ui::Control& sender) { ParamFieldChange(sender); };
  field.SetSelection(0);
  // Leaving the field the first time refreshes the lists that name it.
  field.SetModified(true);
  field.SetParent(&FForm.ScrollBox);
  // The button comes after its field: a later child lies above an earlier one.
  if (auto* list = dynamic_cast<TEditList*>(&field)) MakeDropDownButton(*list, param.Number);
  return field;
}

void tParamPanel::PlaceInitialValue(TEditList& list, const tParamDescription& param, const std::string& initial) {
  if (initial.empty()) return;
  // A list that gives its item's key (any type but "strings") has a key as its initial value,
  // the first lookup row's above all: it is looked for among the keys first, then among the
  // texts; a list that gives the text the other way round.
  const int byText = list.IndexOfText(initial);
  const int byKey = list.IndexOfKey(initial);
  const bool keyFirst = !GivesItemText(param.TypeName());
  const int at = keyFirst ? (byKey >= 0 ? byKey : byText) : (byText >= 0 ? byText : byKey);
  if (at >= 0) list.ChooseItem(at);
  else if (!list.FStrictSelection) list.SetText(initial);
}

ui::Edit& tParamPanel::RemakeField(int n, const std::string& initial) {
  ui::Edit& old = *Field(n);
  const ui::Rect bounds = old.BoundsRect();
  const int tabOrder = old.TabOrder();
  const bool focused = old.Focused();
  const std::string oldText = old.Text();
  const int selStart = old.SelStart(), selLength = old.SelLength();
  // The old field goes quietly: leaving it is no user's leaving.
  old.OnExit = nullptr;
  old.OnChange = nullptr;
  // A list field's drop-down button and the panel it stands on go with it.
  if (auto* list = dynamic_cast<TEditList*>(&old); list && list->FDropDownButton)
    FForm.DestroyComponent(*list->FDropDownButton);
  if (auto* panel = dynamic_cast<ui::Component*>(old.TagComponent())) FForm.DestroyComponent(*panel);
  FForm.DestroyComponent(old);
  const tParamDescription& param = *ParamOf(n);
  ui::Edit& field = MakeField(param, initial, bounds.left, bounds.top, bounds.Width());
  // What the user typed stays, also when a strict list has no such item yet: leaving the field
  // judges it, as for any field.
  if (FChangedByUser.count(n) > 0 && field.Text() != oldText) {
    field.SetText(oldText);
    field.SetModified(true);
  }
  field.SetTabOrder(tabOrder);
  if (auto* caption = dynamic_cast<ui::Label*>(FForm.FindComponent("L" + param.Name())))
    caption->SetFocusControl(&field);
  if (focused && field.CanFocus()) {
    field.SetFocus();
    // The user may be typing in it: the caret stays where it was, nothing typed gets selected.
    if (field.Text() == oldText) field.SetSelection(selStart, selLength);
  }
  return field;
}

void tParamPanel::MakeDropDownButton(TEditList& field, int n) {
  auto& panel = FForm.Make<ui::Panel>("DPParam" + std::to_string(n));
  const int buttonWidth = ui::Scaled(kDropDownButtonWidth);
  panel.SetBounds(field.Left() + field.Width() - buttonWidth, field.Top(), buttonWidth, field.Height());
  panel.SetBevels(ui::Bevel::None, ui::Bevel::None);
  panel.SetColor(ui::clWhite);
  panel.SetCaption("");
  panel.SetAnchors(ui::akTop | ui::akRight);
  panel.SetTagComponent(&field);
  auto& button = FForm.Make<ui::SpeedButton>("DBParam" + std::to_string(n));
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
  panel.SetParent(&FForm.ScrollBox);
}

void tParamPanel::MakeCaption(const tParamDescription& param, ui::Edit& field, int left, int top) {
  const std::string fieldName = param.Name();
  auto& caption = FForm.Make<ui::Label>("L" + fieldName);
  caption.SetTop(top);
  ui::Font font = FForm.GetFont();  // the form's size, in bold Tahoma
  font.SetName("Tahoma");
  font.SetBold(true);
  caption.SetFont(font);
  caption.SetCaption(param.Title.Value);
  caption.SetLeft(left - caption.Width() - ui::Scaled(5));
  caption.SetAutoSize(false);
  caption.SetHeight(field.Height());
  caption.SetLayout(ui::TextLayout::Center);
  caption.SetFocusControl(&field);
  caption.SetParent(&FForm.ScrollBox);
}

void tParamPanel::ArrangeParamFields() {
  ui::ScrollBox& box = FForm.ScrollBox;
  int column = 0;
  const std::vector<ui::Control*> children = box.Children();
  for (ui::Control* c : children)
    if (auto* label = dynamic_cast<ui::Label*>(c)) column = std::max(column, label->Width());
  column += ui::Scaled(10);
  const int gap = ui::Scaled(5);
  int y = ui::Scaled(kTopMargin);
  for (ui::Control* c : children) {
    auto* label = dynamic_cast<ui::Label*>(c);
    if (!label) continue;
    label->SetLeft(column - label->Width() - gap);
    label->SetTop(y - ui::Scaled(1));
    ui::WinControl* field = label->FocusControl();
    if (!field) {
      y += label->Height() + gap;
      continue;
    }
    field->SetBounds(column, y, box.ClientWidth() - column - ui::Scaled(20), field->Height());
    if (auto* edit = dynamic_cast<ui::Edit*>(field)) edit->SetSelection(static_cast<int>(edit->Text().size()));
    if (auto* panel = dynamic_cast<ui::Control*>(field->TagComponent())) {
      panel->SetBounds(field->Left() + field->Width() - panel->Width(), field->Top(), panel->Width(), panel->Height());
    }
    auto& underline = FForm.Make<ui::Shape>("U" + field->Name());
    underline.SetBounds(field->Left(), field->Top() + field->Height() - ui::Scaled(1), field->Width(), ui::Scaled(2));
    underline.SetPen({kUnderlineColor, 1, ui::PenStyle::Dot});
    underline.SetParent(field->Parent());
    underline.SetAnchors(ui::akLeft | ui::akTop | ui::akRight);
    // The first field takes the focus once its underline exists, so the line shows it.
    if (y < ui::Scaled(10) && field->CanFocus()) field->SetFocus();
    y += field->Height() + gap;
  }
  // Many fields scroll in their box rather than push the result off the form.
  FForm.pSearch.SetHeight(
      std::min(y + ui::Scaled(6), std::max(FForm.ClientHeight() / 2, ui::Scaled(kFieldHeight + 11))));
  FForm.PlaceHintBadges();
}

// --- The fields at work --------------------------------------------------------------------------

ui::Edit* tParamPanel::Field(int n) const { return dynamic_cast<ui::Edit*>(FForm.FindComponent(ParamName(n))); }

void tParamPanel::ShowFocusFrame(ui::Control& field) {
  auto* frame = dynamic_cast<ui::Shape*>(FForm.FindComponent(kFocusFrameName));
  if (!frame) {
    frame = &FForm.Make<ui::Shape>(kFocusFrameName);
    frame->SetPen({ui::clHighlight, ui::Scaled(kFocusFrameWidth), ui::PenStyle::Solid});
    frame->SetBrush({ui::clWhite, ui::BrushStyle::Clear});
  }
  ui::Rect around = field.BoundsRect();
  if (auto* underline = dynamic_cast<ui::Control*>(FForm.FindComponent("U" + field.Name())))
    around.bottom = std::max(around.bottom, underline->BoundsRect().bottom);
  around = around.Inflated(ui::Scaled(kFocusFrameWidth), ui::Scaled(kFocusFrameWidth));
  // The frame never reaches below what the box holds without it: a field placed at the box's
  // bottom must not get a scroll bar by taking the focus.
  frame->Hide();
  ui::ScrollBox& box = FForm.ScrollBox;
  around.bottom = std::min(around.bottom, std::max(box.VertRange() - box.VertPosition(), box.ClientHeight()));
  frame->SetParent(field.Parent());
  frame->SetBounds(around.left, around.top, around.Width(), around.Height());
  frame->SetAnchors(field.Anchors());
  frame->Show();
}

void tParamPanel::HideFocusFrame() {
  if (auto* frame = dynamic_cast<ui::Shape*>(FForm.FindComponent(kFocusFrameName))) frame->Hide();
}

void tParamPanel::ParamFieldEnter(ui::Control& field) {
  if (auto* underline = dynamic_cast<ui::Shape*>(FForm.FindComponent("U" + field.Name())))
    underline->SetPen({ui::clBlack, 1, ui::PenStyle::Solid});
  ShowFocusFrame(field);
  auto* list = dynamic_cast<TEditList*>(&field);
  if (!list || !list->Focused()) return;
  // The shared list follows the focus, showing all the field's items when it opens.
  TfrmDDSelector& selector = FForm.Selector();
  list->AttachSelector(&selector);
  selector.SetSource(&list->Items());
  selector.SetFilter("");
}

void tParamPanel::ParamFieldChange(ui::Control& field) {
  // A list's rows arriving change the text as no typing does.
  if (FApplyingRows) return;
  if (auto* window = dynamic_cast<ui::WinControl*>(&field); window && window->Focused())
    FChangedByUser.insert(FieldNumber(field));
  auto* list = dynamic_cast<TEditList*>(&field);
  if (!list || !list->Focused()) return;
  // A text changed in the field is no longer the chosen item; the list shows what matches it.
  list->ChooseItem(-1);
  list->SetFilter(list->Text());
  if (list->FAutoDropDown) list->DropDown(true);
}

void tParamPanel::ParamFieldKeyDown(ui::Control& field, int& key, ui::ShiftState shift) {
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
    FForm.Selector().ListKeyDown(key, shift);
    return;
  }
  if (key == ui::vk::Down && (mods == 0 || (mods & ui::ssAlt))) {
    key = 0;
    list->DropDown(true);
  }
}

void tParamPanel::ParamFieldKeyPress(ui::Control& field, char& key) {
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
  FForm.RunSearch();
}

void tParamPanel::ParamFieldDropDownButtonClick(ui::Control& button) {
  auto* list = dynamic_cast<TEditList*>(button.TagComponent());
  if (!list) return;
  if (!list->Focused() && list->CanFocus()) list->SetFocus();
  // The button toggles: one click opens the list, the next one closes it.
  list->DropDown(list->FDropDownButton && list->FDropDownButton->Down());
}

void tParamPanel::ParamFieldExit(ui::Control& field) {
  if (FForm.Destroying()) return;
  if (auto* underline = dynamic_cast<ui::Shape*>(FForm.FindComponent("U" + field.Name())))
    underline->SetPen({kUnderlineColor, 1, ui::PenStyle::Dot});
  HideFocusFrame();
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

void tParamPanel::RefreshDependentLists(const std::string& field) {
  ISearchFormOwner* owner = FForm.FTopic;
  if (!owner) return;
  const std::string marker = "(:" + field + ")";
  for (int k = 1;; ++k) {
    ui::Edit* dependent = Field(k);
    if (!dependent) break;
    const tParamDescription* param = ParamDescription(ParamName(k));
    const std::string sql = param ? param->LookupStatement() : std::string();
    if (sql.find(marker) == std::string::npos) continue;
    tBoundLookup lookup;
    try {
      lookup = SubstituteParams(sql);
    } catch (const tLookupMarkerRefused& refused) {
      // The field stays as it was, as after a failed lookup.
      owner->LogRecord("The list of " + dependent->Name() + " is not read: " + refused.what() + ". Statement: " + sql);
      continue;
    }
    StartLookup(k, lookup.Sql, lookup.ParamValues, false);
  }
}

// --- Lookups beside the window -------------------------------------------------------------------

tParamDescription* tParamPanel::ParamOf(int n) {
  for (tParamDescription& param : FParamDescr)
    if (param.Number == n) return &param;
  return nullptr;
}

void tParamPanel::StartLookup(int n, const std::string& sql, const std::string& values, bool opening) {
  ISearchFormOwner* owner = FForm.FTopic;
  if (!owner) return;
  // A list read for older values is of no use any more.
  if (auto running = FLookups.find(n); running != FLookups.end()) {
    running->second->Stop();
    FLookups.erase(running);
  }
  std::unique_ptr<tRunningLookup> lookup =
      owner->StartLookup(sql, values, [this, n, opening](tLookupEnd end, TextList& rows) {
        LookupEnded(n, opening, end, rows);
      });
  if (!lookup) return;
  FLookups[n] = std::move(lookup);
  ShowListBeingRead(n, true);
}

void tParamPanel::LookupEnded(int n, bool opening, tLookupEnd end, const TextList& rows) {
  FLookups.erase(n);  // the lookup has ended: nothing waits for it
  ShowListBeingRead(n, false);
  // A failed or stopped lookup leaves the field as it was; the topic has logged a failure.
  if (end == tLookupEnd::Items && Field(n)) {
    tFlagScope applying(FApplyingRows);
    if (opening) ApplyOpeningRows(n, rows);
    else ApplyLookupRows(*Field(n), rows);
    // The field the user went on to shows its new list whole.
    auto* list = dynamic_cast<TEditList*>(Field(n));
    if (!opening && list && list->Focused() && list->FAutoDropDown && !list->Items().empty()) {
      list->SetFilter("");
      list->DropDown(true);
    }
  }
  if (FLookups.empty() && FSearchPutOff) {
    FSearchPutOff = false;
    FForm.RunSearch();
  }
}

void tParamPanel::ApplyOpeningRows(int n, const TextList& rows) {
  tParamDescription* param = ParamOf(n);
  if (!param) return;
  param->Choices = ReadChoiceLines(rows);
  param->ChoicesGiven = !rows.Empty();
  ui::Edit* field = Field(n);
  const bool changed = FChangedByUser.count(n) > 0;
  std::string initial = changed ? field->Text() : param->Value.Value;
  if (!changed && !rows.Empty() && param->FirstRowIsInitialValue() && initial.empty())
    initial = GivesItemText(param->TypeName()) ? rows.ValueAt(0) : rows.NameAt(0);
  auto* list = dynamic_cast<TEditList*>(field);
  if (param->IsListField() != (list != nullptr)) {
    RemakeField(n, initial);
    return;
  }
  if (!list) return;
  list->SetItems(param->Choices);
  if (!changed) PlaceInitialValue(*list, *param, initial);
}

void tParamPanel::ShowListBeingRead(int n, bool reading) {
  if (ui::Edit* field = Field(n)) field->SetColor(reading ? ui::clBtnFace : ui::clWindow);
}

void tParamPanel::StopLookups() {
  FSearchPutOff = false;
  if (FLookups.empty()) return;
  // A stopped lookup returns at once and ends alone; what it read is dropped.
  std::vector<int> numbers;
  for (auto& [n, lookup] : FLookups) {
    lookup->Stop();
    numbers.push_back(n);
  }
  FLookups.clear();
  for (int n : numbers) ShowListBeingRead(n, false);
  if (ISearchFormOwner* owner = FForm.FTopic) owner->LogRecord("The lists being read were stopped");
}

bool tParamPanel::PutOffSearch() {
  if (FLookups.empty()) return false;
  FSearchPutOff = true;
  return true;
}

void tParamPanel::ApplyLookupRows(ui::Edit& field, const TextList& rows) {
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

// --- Values ---------------------------------------------------------------------------------------

tBoundLookup tParamPanel::SubstituteParams(const std::string& sql) const {
  std::vector<std::pair<std::string, std::string>> values;
  for (int k = 1;; ++k) {
    ui::Edit* field = Field(k);
    if (!field) break;
    // A field counts when its marker stands in the statement as its name is spelt.
    if (sql.find("(:" + ParamName(k) + ")") != std::string::npos)
      values.emplace_back(ParamName(k), GetParamValue(field, true));
  }
  const bool typed = FForm.FTopic && FForm.FTopic->TypesLiteralParameters();
  return BindLookupMarkers(sql, values, typed ? tLiteralParameters::Typed : tLiteralParameters::Bare,
                           FForm.FTopic ? FForm.FTopic->SqlDialect() : tSqlDialect::Standard);
}

const tParamDescription* tParamPanel::ParamDescription(const std::string& fieldName) const {
  for (const tParamDescription& param : FParamDescr)
    if (SameText(param.Name(), fieldName)) return &param;
  return nullptr;
}

std::string tParamPanel::GetParamValue(ui::Component* field, bool forLookup) const {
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

std::string tParamPanel::CollectParamValues() const {
  TextList values;
  for (int k = 1;; ++k) {
    ui::Edit* field = Field(k);
    if (!field) break;
    values.SetValue(ParamName(k), GetParamValue(field, false));
  }
  return values.CommaText();
}

}  // namespace vindra
