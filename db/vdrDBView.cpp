#include "db/vdrDBView.h"

#include "db/vdrDBTopic.h"
#include "search/vdrDBView_SubTopic.h"
#include "support/uTranslatorWorks.h"

namespace vindra {
namespace {

constexpr ui::Color kGreyTitle = 0x808080;
constexpr ui::Color kBlackTitle = 0x000000;
// A new label is put far to the right before it is aligned left, so it lands after the rest.
constexpr int kFarRight = 4000;

}  // namespace

TViewDBWindow::TViewDBWindow() : pBreadcrumb(Make<ui::Panel>("pBreadcrumb")), pcTopics(Make<ui::PageControl>("pcTopics")) {
  SetName("ViewDBWindow");
  SetCaption("ViewDBWindow");
  SetClientSize(750, 448);
  SetColor(14745599);
  ui::Font font;
  font.SetName("Verdana");
  font.SetHeight(-16);
  font.SetCharSet(ui::kRussianCharSet);
  SetFont(font);
  SetKeyPreview(true);

  pBreadcrumb.Place({.parent = this, .left = 0, .top = 0, .width = 750, .height = 25, .align = ui::Align::Top});
  pBreadcrumb.SetAlignment(ui::Alignment::Left);
  pBreadcrumb.SetBevels(ui::Bevel::Lowered, ui::Bevel::Raised);
  pBreadcrumb.SetColor(ui::clBtnHighlight);
  ui::Font crumbs;
  crumbs.SetName("Tahoma");
  crumbs.SetHeight(-13);
  crumbs.SetBold(true);
  crumbs.SetCharSet(ui::kRussianCharSet);
  pBreadcrumb.SetFont(crumbs);

  pcTopics.Place({.parent = this, .left = 0, .top = 25, .width = 750, .height = 423, .align = ui::Align::Client});
  pcTopics.SetStyle(ui::TabStyle::FlatButtons);
  pcTopics.SetTabStop(false);
  ScaleDesign();
  FormCreate();
}

TViewDBWindow::~TViewDBWindow() {
  // Topics that outlive the view find it gone; pages go with it.
  ExpireReferences();
  FDestroying = true;
}

void TViewDBWindow::FormCreate() {
  TranslateForm(this, "ViewDBWindow");
  // Own-class windows are drawn off-screen and copied in one step: double buffering is the
  // toolkit's way for the form, the breadcrumb and the pages alike.
}

ui::TabSheet* TViewDBWindow::PageOf(const tDBSearchTopic& topic) const {
  for (int i = pcTopics.PageCount() - 1; i >= 0; --i) {
    TfrmDBSubTopic* form = FormOf(pcTopics.Page(i));
    if (form && form->FTopic == &topic) return &pcTopics.Page(i);
  }
  return nullptr;
}

TfrmDBSubTopic* TViewDBWindow::FormOf(const ui::TabSheet& page) {
  for (ui::Control* child : page.Children())
    if (auto* form = dynamic_cast<TfrmDBSubTopic*>(child)) return form;
  return nullptr;
}

TfrmDBSubTopic& TViewDBWindow::AddTopicPage(tDBSearchTopic& topic) {
  TfrmDBSubTopic* form = nullptr;
  if (ui::TabSheet* existing = PageOf(topic)) {
    pcTopics.SetActivePage(existing);
    form = FormOf(*existing);
  } else {
    auto& page = Make<ui::TabSheet>("");
    page.SetTag(reinterpret_cast<std::intptr_t>(&topic));
    page.SetPageControl(&pcTopics);
    page.SetCaption(topic.GetTitle());
    page.SetTabVisible(false);
    page.SetTabStop(false);
    // The page owns the form under the form's own name, as the language file and a dump know it.
    form = &ui::Component::Create<TfrmDBSubTopic>(page, "frmDBSubTopic");
    form->SetParent(&page);
    form->SetAlign(ui::Align::Client);
    form->Show();
    form->SetTag(reinterpret_cast<std::intptr_t>(&topic));
    form->FTopic = &topic;
    pcTopics.SetActivePage(&page);
  }
  UpdateBreadcrumb();
  return *form;
}

bool TViewDBWindow::RemoveTopicPage(tDBSearchTopic& topic) {
  if (FDestroying) return false;
  ui::TabSheet* page = PageOf(topic);
  if (!page) return false;
  DestroyComponent(*page);
  if (pcTopics.PageCount() > 0) {
    ui::TabSheet& last = pcTopics.Page(pcTopics.PageCount() - 1);
    pcTopics.SetActivePage(&last);
    if (TfrmDBSubTopic* form = FormOf(last)) form->FocusGrid();
  }
  UpdateBreadcrumb();
  return true;
}

void TViewDBWindow::UpdateBreadcrumb() {
  while (!pBreadcrumb.Children().empty()) {
    ui::Control* last = pBreadcrumb.Children().back();
    if (last->Owner()) last->Owner()->DestroyComponent(*last);
    else last->SetParent(nullptr);
  }
  int labels = 0;
  const int lastPage = pcTopics.PageCount() - 1;
  for (int i = 0; i <= lastPage; ++i) {
    TfrmDBSubTopic* form = FormOf(pcTopics.Page(i));
    if (!form || !form->FTopic) continue;
    if (labels > 0) AddBreadcrumbLabel(true, ">>", kGreyTitle);
    // The page bears its topic's title from its making.
    AddBreadcrumbLabel(false, pcTopics.Page(i).Caption(), i == lastPage ? kBlackTitle : kGreyTitle);
    ++labels;
  }
  pBreadcrumb.SetVisible(pBreadcrumb.Children().size() > 1);
}

void TViewDBWindow::AddBreadcrumbLabel(bool separator, const std::string& text, ui::Color color) {
  auto& label = Make<ui::Label>("lblCrumb" + std::to_string(++FNextLabel));
  label.SetParent(&pBreadcrumb);
  label.SetLeft(kFarRight);
  label.SetAlign(ui::Align::Left);
  label.SetLayout(ui::TextLayout::Center);
  ui::Font font = pBreadcrumb.GetFont();
  font.SetColor(color);
  label.SetFont(font);
  label.SetCaption(separator ? ">>" : "  " + text + "  ");
}

}  // namespace vindra
