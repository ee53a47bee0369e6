#pragma once
// The view that shows database topics in a main window: one tab-less page per open topic,
// each holding that topic's search form, and above them a breadcrumb naming the chain of
// topics from the first to the one shown. Only the last page is visible.
#include "ui/ComCtrls.h"
#include "windows/vdrClientSite.h"

namespace vindra {

class tDBSearchTopic;
class TfrmDBSubTopic;

class TViewDBWindow : public TCustomClientSite {
 public:
  TViewDBWindow();
  ~TViewDBWindow() override;

  // The topic's page made current, with a new page and search form when it has none yet.
  TfrmDBSubTopic& AddTopicPage(tDBSearchTopic& topic);
  // Destroys the topic's page with its form; the last remaining page becomes current and its
  // result grid takes the focus. False when the topic has no page or the view is going.
  bool RemoveTopicPage(tDBSearchTopic& topic);
  int TopicPageCount() const { return pcTopics.PageCount(); }
  void UpdateBreadcrumb();

  // The search form on a page (its first control), or null.
  static TfrmDBSubTopic* FormOf(const ui::TabSheet& page);

  ui::Panel& pBreadcrumb;
  ui::PageControl& pcTopics;

 private:
  void FormCreate();
  ui::TabSheet* PageOf(const tDBSearchTopic& topic) const;
  void AddBreadcrumbLabel(bool separator, const std::string& text, ui::Color color);

  bool FDestroying = false;
  int FNextLabel = 0;
};

}  // namespace vindra
