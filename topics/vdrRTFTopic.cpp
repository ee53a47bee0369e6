#include "topics/vdrRTFTopic.h"

#include "base/Files.h"
#include "description/ReadingRules.h"
#include "support/uTranslatorStrings.h"
#include "windows/vdrMainWnd.h"

namespace vindra {

TViewRTFWindow::TViewRTFWindow()
    : RichEdit(Make<ui::RichEdit>("RichEdit")),
      PopupMenu(Make<ui::PopupMenu>("PopupMenu")),
      miWordWrap(PopupMenu.Items().Add("WordWrap")) {
  SetName("ViewRTFWindow");
  SetCaption("ViewRTFWindow");
  ui::Font font = GetFont();
  font.SetHeight(-16);
  font.SetBold(true);
  SetFont(font);

  // Set up before it is placed: its window is then made with its scroll bars.
  RichEdit.SetReadOnly(true);
  RichEdit.SetScrollBars(ui::ScrollBars::Both);
  RichEdit.SetTabStop(true);
  RichEdit.SetPopupMenu(&PopupMenu);
  RichEdit.SetParent(this);
  RichEdit.SetAlign(ui::Align::Client);

  PopupMenu.SetAutoHotkeys(false);
  PopupMenu.SetAutoLineReduction(false);
  miWordWrap.OnClick = [this](ui::MenuItem&) { miWordWrapClick(); };
  ScaleDesign();
}

bool TViewRTFWindow::LoadDocument(const std::string& fileName) {
  if (fileName.empty()) return false;
  try {
    RichEdit.LoadFromFile(fileName);
    return true;
  } catch (...) {
    return false;
  }
}

void TViewRTFWindow::ResetWordWrap() {
  RichEdit.SetWordWrap(true);
  miWordWrap.SetChecked(true);
}

void TViewRTFWindow::ApplyWordWrap(const TextList* values) {
  // Wrapping is switched once, straight to its final state: each switch lays the whole
  // document out again.
  const bool wrap = !values || ReadSwitch(tSwitchRule::ExactlyOne, values->Value("WordWrap"));
  RichEdit.SetWordWrap(wrap);
  miWordWrap.SetChecked(RichEdit.WordWrap());
}

void TViewRTFWindow::miWordWrapClick() {
  miWordWrap.SetChecked(!miWordWrap.Checked());
  RichEdit.SetWordWrap(miWordWrap.Checked());
}

std::int32_t tRTFSearchTopic::Show(tVindraEngine& engine, const std::string&) {
  TMainVdrWindow* window = MainWindowOf(&engine);
  if (!window) return 0;
  window->Show();
  window->SetStatusText(0, "");
  TextList values;
  engine.ReadSection(Name(), &values);
  const std::string fileName = values.Value("FileName");
  auto* view = ClientWindowOf<TViewRTFWindow>(window);
  if (!view) return 0;
  // The section's wrapping is in place before the document arrives, so a large document is
  // laid out once; a document that cannot be loaded leaves the view as it was.
  const bool wrapped = view->RichEdit.WordWrap();
  view->ApplyWordWrap(&values);
  if (view->LoadDocument(fileName)) {
    window->SetClientForm(view);
    window->SetStatusText(1, fileName);
    return 0;
  }
  view->RichEdit.SetWordWrap(wrapped);
  view->miWordWrap.SetChecked(wrapped);
  const std::string message = ShownMessageWith(msgFileNotFound, fileName);
  window->SetStatusText(1, message);
  Log(message);
  return 0;
}

namespace vdrRTFTopic {
void Initialize() { RegisterTopicKind("RTF", CreateTopicOf<tRTFSearchTopic>); }
void Finalize() {}
}  // namespace vdrRTFTopic

}  // namespace vindra
