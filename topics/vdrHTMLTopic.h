#pragma once
// HTML topics and web addresses (call code 100): a page in the system's web browser control.
// The browser keeps the keyboard to itself, so while the view shows, the host forwards key-down
// messages to the main window through a key hook.
#include <cstdint>
#include <string>

#include "base/Platform.h"
#include "engine/vdrEngine.h"
#include "ui/ComCtrls.h"
#include "windows/vdrClientSite.h"

namespace vindra {

class TViewHTMLWindow : public TCustomClientSite {
 public:
  TViewHTMLWindow();

  void NavigateTo(const std::string& address);
  std::intptr_t HookHandle() const { return FHookHandle; }

  ui::WebBrowser& WebBrowser;

 private:
  void FormShow();
  void FormHide();
  void WebBrowserDocumentComplete(const std::string& url);

  std::intptr_t FHookHandle = 0;
};

class tHTMLSearchTopic : public tCustomTopic {
 public:
  using tCustomTopic::tCustomTopic;
  std::int32_t Show(tVindraEngine& engine, const std::string& param) override;
  std::int32_t ShowAddress(tVindraEngine& engine, const std::string& address) override;
};

// The host calls it with each message it forwards and the registered target (the main window);
// true when the main window consumed the key.
std::int32_t VDR_STDCALL KeyHookProc(void* msg, void* target);

namespace vdrHTMLTopic {
void Initialize();
void Finalize();
}  // namespace vdrHTMLTopic

}  // namespace vindra
