#include "search/uDropdownSelector.h"

#include <algorithm>
#include <numeric>

#include "base/AnsiText.h"
#include "search/vdrEditList.h"
#include "ui/Scaling.h"
#include "support/uTranslatorWorks.h"

namespace vindra {
namespace {

constexpr ui::Color kNoteColor = 16382971;  // #FBFBF9
constexpr int kItemHeight = 20;
constexpr int kNoteHeight = 18;

ui::Font MakeFont(const char* name, int pixels, bool bold) {
  ui::Font font;
  font.SetName(name);
  font.SetHeight(-pixels);
  font.SetBold(bold);
  font.SetCharSet(ui::kRussianCharSet);
  return font;
}

// Where `upperNeedle` (in capitals) first stands in `text`, letter case ignored; npos when
// nowhere. Drawing asks it for the rows on screen only.
size_t FindIgnoringCase(std::string_view text, std::string_view upperNeedle) {
  if (upperNeedle.empty() || upperNeedle.size() > text.size()) return std::string_view::npos;
  for (size_t at = 0; at + upperNeedle.size() <= text.size(); ++at) {
    size_t k = 0;
    while (k < upperNeedle.size() && AnsiUpperChar(text[at + k]) == upperNeedle[k]) ++k;
    if (k == upperNeedle.size()) return at;
  }
  return std::string_view::npos;
}

}  // namespace

TfrmDDSelector::TfrmDDSelector()
    : p1(Make<ui::Panel>("p1")),
      lb(Make<ui::ListBox>("lb")),
      p2(Make<ui::Panel>("p2")),
      pNote(Make<ui::Panel>("pNote")) {
  SetName("frmDDSelector");
  SetCaption("frmDDSelector");
  SetBorderStyle(ui::BorderStyle::None);
  SetNeverActivates(true);
  SetClientSize(431, 200);
  SetColor(ui::clWhite);
  SetFont(MakeFont("Verdana", 16, false));
  LayOutDesign();
  ScaleDesign();
  // The note rows speak the language file's language too; their labels then stand one after
  // the other at their new widths.
  TranslateForm(this);
  PlaceNoteLabels(p2);
  PlaceNoteLabels(pNote);
}

TfrmDDSelector::~TfrmDDSelector() {
  // The fields that hold this selector let go of it from here on.
  ExpireReferences();
}

void TfrmDDSelector::LayOutDesign() {
  ui::AlignSuspension designing(*this);
  p1.Place({.parent = this, .left = 0, .top = 0, .width = 431, .height = 200, .align = ui::Align::Client});
  p1.SetBevels(ui::Bevel::Lowered, ui::Bevel::Raised);
  p1.SetColor(ui::clWhite);
  p1.SetCaption("");

  pNote.Place({.parent = &p1, .left = 2, .top = 180, .width = 427, .height = kNoteHeight, .align = ui::Align::Bottom});
  p2.Place({.parent = &p1, .left = 2, .top = 162, .width = 427, .height = kNoteHeight, .align = ui::Align::Bottom});
  // "Press Enter to copy the chosen item into the field", "Press Esc to close the list
  // choosing nothing".
  MakeNoteRow(p2, "Нажмите", "Enter", "чтобы скопировать выбранный элемент списка в поле ввода", 1);
  MakeNoteRow(pNote, "Нажмите", "Esc", "чтобы закрыть список ничего не выбирая", 2);

  lb.Place({.parent = &p1, .left = 2, .top = 2, .width = 427, .height = 160, .align = ui::Align::Client});
  lb.SetStyle(ui::ListBoxStyle::VirtualOwnerDraw);
  lb.SetItemHeight(kItemHeight);
  lb.SetBorder(false);
  lb.SetFlat(true);
  lb.SetColor(ui::clWhite);
  // Never a tab stop: the list takes no focus, from the keyboard or the mouse.
  lb.SetTabStop(false);
  lb.OnData = [this](ui::ListBox&, int index, std::string& text) { lbData(index, text); };
  lb.OnDataObject = [this](ui::ListBox&, int index, std::intptr_t& tag) { lbDataObject(index, tag); };
  lb.OnDataFind = [this](ui::ListBox&, const std::string& text) { return lbDataFind(text); };
  lb.OnDrawItem = [this](ui::ListBox&, ui::Canvas& canvas, int index, const ui::Rect& rect, unsigned state) {
    lbDrawItem(canvas, index, rect, state);
  };
  lb.OnKeyPress = [this](ui::Control&, char& key) { lbKeyPress(key); };
  lb.OnMouseUp = [this](ui::Control&, ui::MouseButton, ui::ShiftState, int x, int y) { lbMouseUp(x, y); };
}

// A note row: three labels one after the other, the middle one (the key) bold, over an edge
// along the row's top (a soft bevel, or a plain line).
void TfrmDDSelector::MakeNoteRow(ui::Panel& row, const char* first, const char* key, const char* rest, int edge) {
  const std::string name = row.Name();
  row.SetBevels(ui::Bevel::None, ui::Bevel::None);
  row.SetColor(kNoteColor);
  row.SetCaption("");
  auto& line = Make<ui::GraphicControl>(name + "Edge");
  line.SetParent(&row);
  line.SetBounds(0, 0, row.Width(), 2);
  line.SetAnchors(ui::akLeft | ui::akTop | ui::akRight);
  line.OnPaint = [edge](ui::Control& self, ui::Canvas& canvas) {
    if (edge == 1) {
      canvas.DrawEdge({0, 0, self.Width(), 2}, ui::Edge::Etched, ui::kSideTop);
    } else {
      canvas.GetPen() = {ui::clBtnShadow, 1, ui::PenStyle::Solid};
      canvas.MoveTo(0, 0);
      canvas.LineTo(self.Width(), 0);
    }
  };
  int n = 0;
  for (const char* text : {first, key, rest}) {
    auto& label = Make<ui::Label>(name + "Label" + std::to_string(++n));
    label.SetParent(&row);
    label.SetFont(MakeFont("Tahoma", 11, text == key));
    label.SetShowAccelChar(false);
    label.SetCaption(Utf8ToCp1251(text));
    label.SetLayout(ui::TextLayout::Center);
  }
}

// The row's three labels at the widths of their texts, each 4 pixels (at 96 PPI) after the one
// before, as high as the row with their text centred.
void TfrmDDSelector::PlaceNoteLabels(ui::Panel& row) {
  int left = ui::Scaled(8);
  for (int n = 1; n <= 3; ++n) {
    auto* label = dynamic_cast<ui::Label*>(FindComponent(row.Name() + "Label" + std::to_string(n)));
    if (!label) continue;
    label->SetAutoSize(true);  // measures the text
    label->SetAutoSize(false);
    label->SetBounds(left, 0, label->Width(), ui::Scaled(kNoteHeight));
    left += label->Width() + ui::Scaled(4);
  }
}

// ---------------------------------------------------------------- showing

void TfrmDDSelector::AttachTo(TEditList* edit) {
  FEdit = edit;
  if (!edit) return;
  ui::Form* top = edit->ParentForm();
  SetPopupParent(top && top != this ? top : nullptr);
  // Forms lie on the screen at their bounds; a field lies at its origin in its form.
  const ui::Point origin = edit->OriginInForm();
  const int left = (top ? top->Left() : 0) + origin.x;
  const int bottom = (top ? top->Top() : 0) + origin.y + edit->Height();
  SetBounds(left, bottom, edit->Width(), Height());
}

void TfrmDDSelector::ShowFor(TEditList* edit) {
  AttachTo(edit);
  if (Visible()) return;
  Refill();
  Show();  // never activates: the focus stays in the field
  lb.Repaint();  // the refill came before there was a window to draw on
}

void TfrmDDSelector::HideList() { Hide(); }

void TfrmDDSelector::SetSource(const tListItems* items) { FSource = items; }

void TfrmDDSelector::Forget(const TEditList& edit) {
  if (FEdit.Get() == &edit) {
    HideList();
    FEdit.Reset();
  }
  if (FSource == &edit.Items()) {
    FSource = nullptr;
    FShown.clear();
    lb.SetCount(0);
  }
}

void TfrmDDSelector::SetFilter(std::string text) {
  FFilter = std::move(text);
  FUpperFilter = AnsiUpperCase(FFilter);
  if (Visible()) Refill();
}

void TfrmDDSelector::Refill() {
  FShown.clear();
  if (FSource) {
    const tListItems& source = *FSource;
    if (FFilter.empty()) {
      FShown.resize(source.size());
      std::iota(FShown.begin(), FShown.end(), 0);
    } else {
      for (size_t i = 0; i < source.size(); ++i)
        if (source[i].upperText.find(FUpperFilter) != std::string::npos) FShown.push_back(static_cast<int>(i));
    }
  }
  // One change of the count and one of the highlight: the list is drawn once.
  lb.SetCount(static_cast<int>(FShown.size()));
  lb.SetItemIndex(FShown.empty() ? -1 : 0);
  lb.SetTopIndex(0);
  lb.Repaint();
}

// ---------------------------------------------------------------- the highlighted item

const tListItem* TfrmDDSelector::ShownItem(int index) const {
  if (!FSource || index < 0 || index >= static_cast<int>(FShown.size())) return nullptr;
  const size_t at = static_cast<size_t>(FShown[index]);
  return at < FSource->size() ? &(*FSource)[at] : nullptr;
}

int TfrmDDSelector::SelectedItemPos() const {
  const tListItem* item = ShownItem(lb.ItemIndex());
  return item ? item->position : kNoPosition;
}

std::string TfrmDDSelector::SelectedItemText() const {
  const tListItem* item = ShownItem(lb.ItemIndex());
  return item ? item->text : std::string();
}

void TfrmDDSelector::ListKeyDown(int& key, ui::ShiftState shift) {
  lb.DefaultKeyDown(key, shift);
  if (key == 0) lb.Repaint();
}

// ---------------------------------------------------------------- the list box

void TfrmDDSelector::lbData(int index, std::string& text) const {
  if (const tListItem* item = ShownItem(index)) text = item->text;
}

void TfrmDDSelector::lbDataObject(int index, std::intptr_t& tag) const {
  if (const tListItem* item = ShownItem(index)) tag = item->position;
}

int TfrmDDSelector::lbDataFind(const std::string& text) const {
  for (int i = 0; i < static_cast<int>(FShown.size()); ++i)
    if (SameText(ShownItem(i)->text, text)) return i;
  return -1;
}

void TfrmDDSelector::lbDrawItem(ui::Canvas& canvas, int index, const ui::Rect& rect, unsigned state) {
  const bool highlighted = state & ui::isSelected;
  const ui::Color textColor = highlighted ? ui::clHighlightText : ui::clWindowText;
  canvas.SetFont(lb.GetFont());
  canvas.GetBrush() = {ui::ColorToRgb(highlighted ? ui::clHighlight : ui::clWindow), ui::BrushStyle::Solid};
  canvas.FillRect(rect);
  const tListItem* item = ShownItem(index);
  if (!item) return;
  // No character is narrower than a pixel: what lies beyond the row's width never shows.
  const std::string_view text = std::string_view(item->text).substr(0, static_cast<size_t>(std::max(0, rect.Width())));
  int x = rect.left + ui::Scaled(2);
  auto draw = [&](std::string_view part, ui::Color color) {
    if (part.empty()) return;
    canvas.GetFont().SetColor(color);
    canvas.TextAt(x, rect.top, part);
    x += canvas.TextWidth(part);
  };
  canvas.SetTransparentText(true);
  // The marking ignores letter case and takes the first occurrence.
  const size_t at = FindIgnoringCase(text, FUpperFilter);
  if (at == std::string_view::npos) {
    draw(text, textColor);
  } else {
    draw(text.substr(0, at), textColor);
    draw(text.substr(at, FFilter.size()), highlighted ? ui::clYellow : ui::clRed);
    draw(text.substr(std::min(text.size(), at + FFilter.size())), textColor);
  }
  canvas.SetTransparentText(false);
}

void TfrmDDSelector::lbKeyPress(char& key) {
  TEditList* edit = FEdit.Get();
  if ((key != '\t' && key != '\r') || !edit) return;
  char passed = key;
  edit->DoKeyPress(passed);
  key = 0;
}

void TfrmDDSelector::lbMouseUp(int x, int y) {
  // A click below the last item chooses the last one.
  if (lb.Count() > 0 && lb.ItemAtPos({x, y}) < 0) lb.SetItemIndex(lb.Count() - 1);
  if (TEditList* edit = FEdit.Get()) {
    char enter = '\r';
    edit->DoKeyPress(enter);
  }
}

}  // namespace vindra
