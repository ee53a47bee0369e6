#pragma once
// The system's web browser control embedded in a window through the OLE in-place interfaces.
#include <windows.h>
#include <exdisp.h>
#include <ole2.h>

#include <functional>
#include <memory>
#include <string>

namespace vindra::ui::win32 {

class EmbeddedBrowser {
 public:
  using CompleteHandler = std::function<void(const std::string& url)>;
  // The browser inside `host`, or null when the browser engine cannot be started (then the
  // host window stays empty; nothing is shown to the user).
  static std::unique_ptr<EmbeddedBrowser> Create(HWND host, CompleteHandler onComplete);
  ~EmbeddedBrowser();
  EmbeddedBrowser(const EmbeddedBrowser&) = delete;
  EmbeddedBrowser& operator=(const EmbeddedBrowser&) = delete;

  // False when the browser refused the address.
  bool Navigate(const std::string& url);
  void Resize(int width, int height);
  void Focus();

 private:
  class Site;
  EmbeddedBrowser() = default;
  bool Start(HWND host, CompleteHandler onComplete);

  bool oleStarted_ = false;
  Site* site_ = nullptr;
  IOleObject* object_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
  IConnectionPoint* events_ = nullptr;
  unsigned long cookie_ = 0;
};

}  // namespace vindra::ui::win32
