/*
 * Shows a web page in a browser view placed inside the main window. A topic reads its address from
 * its own section and passes it to ShowAddress, which places the view and starts the navigation.
 * Showing the view asks the host for a key hook, hiding it gives the hook back, and in between
 * KeyHookProc hands key-downs to the main window's key handler.
 */
#include "topics/vdrHTMLTopic.h"

#include "host/pgnMSGs.h"
#include "host/vdrPGNCallback.h"
#include "support/uTranslatorStrings.h"
#include "windows/vdrMainWnd.h"

namespace vindra {
namespace {

constexpr std::uint32_t kKeyDown = 256;

// The host's message record, laid out as the system's message structure.
struct HostMessage {
  void* window;
  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

}  // namespace

TViewHTMLWindow::TViewHTMLWindow() : WebBrowser(Make<ui::WebBrowser>("WebBrowser")) {
  SetName("ViewHTMLWindow");
  SetCaption("ViewHTMLWindow");
  WebBrowser.SetParent(this);
  WebBrowser.SetAlign(ui::Align::Client);
  WebBrowser.SetTabStop(true);
  WebBrowser.OnDocumentComplete = [this](ui::WebBrowser&, const std::string& url) { WebBrowserDocumentComplete(url); };
  OnShow = [this](ui::Control&) { FormShow(); };
  OnHide = [this](ui::Control&) { FormHide(); };
  FHookHandle = 0;
  ScaleDesign();
}

void TViewHTMLWindow::NavigateTo(const std::string& address) { WebBrowser.Navigate(address); }

void TViewHTMLWindow::FormShow() {
  tKeyHookRec rec{static_cast<std::uint32_t>(sizeof(tKeyHookRec)), FMainWindow, &KeyHookProc, 0};
  // The host puts the hook's handle into the record. Only the low byte of its answer counts, as a
  // Boolean: 0x0100 reads as refused, 0x0101 as accepted.
  std::int32_t accepted = CallHost(pgnMsgKeyHook, &rec, 0);
  FHookHandle = (accepted & 0xFF) != 0 ? rec.Handle : 0;
}

void TViewHTMLWindow::FormHide() {
  // A refused hook left the handle at zero, so there is nothing to give back.
  if (!HostCallback() || FHookHandle == 0) return;
  // The handle is kept: a second hide before the next show repeats the same request.
  tKeyHookRec rec{static_cast<std::uint32_t>(sizeof(tKeyHookRec)), nullptr, nullptr, FHookHandle};
  HostCallback()(pgnMsgKeyHook, &rec, 0);
}

void TViewHTMLWindow::WebBrowserDocumentComplete(const std::string& url) {
  if (Visible() && FMainWindow) FMainWindow->SetStatusText(1, url);
}

std::int32_t VDR_STDCALL KeyHookProc(void* msg, void* target) {
  try {
    const auto* message = static_cast<const HostMessage*>(msg);
    auto* window = static_cast<TMainVdrWindow*>(target);
    if (!message || !window || message->message != kKeyDown) return kFalse;
    int key = static_cast<int>(message->wParam & 0xFFFF);
    // A handler that uses the key sets it to zero, which is what the result reports.
    window->FormKeyDown(*window, key, 0);
    return key == 0 ? kTrue : kFalse;
  } catch (...) {
    return kFalse;  // reported to the host as a key that was not consumed
  }
}

std::int32_t tHTMLSearchTopic::Show(tVindraEngine& engine, const std::string&) {
  TextList values;
  engine.ReadSection(Name(), &values);
  return ShowAddress(engine, values.Value("URL"));
}

std::int32_t tHTMLSearchTopic::ShowAddress(tVindraEngine& engine, const std::string& address) {
  TMainVdrWindow* window = MainWindowOf(&engine);
  if (!window) return 0;
  window->Show();
  auto* view = ClientWindowOf<TViewHTMLWindow>(window);
  if (!view) return 0;
  window->SetStatusText(0, "");
  window->SetStatusText(1, MessageTable()[msgLoading]);
  // The view is placed before the navigation starts, because the loading text gives way to the
  // page's address only while the view is visible.
  window->SetClientForm(view);
  view->NavigateTo(address);
  return 0;
}

namespace vdrHTMLTopic {
void Initialize() { RegisterTopicKind("HTML", CreateTopicOf<tHTMLSearchTopic>); }
void Finalize() {}
}  // namespace vdrHTMLTopic

}  // namespace vindra
