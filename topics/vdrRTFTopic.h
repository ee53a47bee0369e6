#pragma once
// RTF topics: one document file shown read-only in the main window, with line wrapping from
// the topic's section. Every RTF topic of a main window uses the same view.
#include <string>

#include "engine/vdrEngine.h"
#include "ui/ComCtrls.h"
#include "ui/Menus.h"
#include "windows/vdrClientSite.h"

namespace vindra {

class TViewRTFWindow : public TCustomClientSite {
 public:
  TViewRTFWindow();

  // Replaces the content with the file (rich text, or plain text otherwise); false on any failure.
  bool LoadDocument(const std::string& fileName);
  void ResetWordWrap();
  // Wrapping as the section says: on only for "WordWrap" = 1; null keeps it on.
  void ApplyWordWrap(const TextList* values);
  void miWordWrapClick();

  ui::RichEdit& RichEdit;
  ui::PopupMenu& PopupMenu;
  ui::MenuItem& miWordWrap;
};

class tRTFSearchTopic : public tCustomTopic {
 public:
  using tCustomTopic::tCustomTopic;
  std::int32_t Show(tVindraEngine& engine, const std::string& param) override;
};

namespace vdrRTFTopic {
void Initialize();
void Finalize();
}  // namespace vdrRTFTopic

}  // namespace vindra
