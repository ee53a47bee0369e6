/*
 * Hosts the system's web browser control inside a host window and calls a handler with the page's
 * address when a document has finished loading. Creating the browser starts OLE, makes the
 * control, gives it a site object to call back, activates it in the host and subscribes that site
 * to its events. From then on control flows both ways: navigation, size and focus go out through
 * the control's interfaces, while window questions and completion events come in through the site.
 * Teardown first cuts the handler off, then releases everything before OLE itself is closed.
 */
#include "ui/win32/Win32Browser.h"

#include <exdisp.h>
#include <exdispid.h>
#include <ole2.h>
#include <oleidl.h>

#include "base/AnsiText.h"
#include "base/Failure.h"
#include "ui/win32/GdiCanvas.h"

namespace vindra::ui::win32 {

// The container side of the embedding: client site, in-place site and frame, and the sink
// of the browser's events. One COM object; its lifetime follows its reference count.
class EmbeddedBrowser::Site final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame, public IDispatch {
 public:
  Site(HWND host, CompleteHandler onComplete) : host_(host), onComplete_(std::move(onComplete)) {}

  // The control may keep references to the site for a while after its owner is gone; with the
  // handler emptied, a late event ends at the first test in Invoke.
  void Disconnect() { onComplete_ = nullptr; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Each cast picks the base whose function table the caller expects, as the interfaces lie at
    // different addresses in the object. IUnknown must give the same pointer at every request,
    // since COM compares objects by it.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) *out = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame) *out = static_cast<IOleInPlaceFrame*>(this);
    else if (riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2) *out = static_cast<IDispatch*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // A plain increment, not an interlocked one, so references must be taken and dropped on the
  // thread that created the browser.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first because the member no longer exists after the delete.
    ULONG left = --references_;
    if (left == 0) delete this;  // the only owner of a Site is its reference count
    return left;
  }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** c) override {
    *c = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (shared by the in-place site and the frame)
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    *window = host_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                             LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer handed out counts as a reference, which the caller releases.
    AddRef();
    *document = nullptr;
    GetClientRect(host_, position);
    GetClientRect(host_, clip);
    info->fMDIApp = FALSE;
    info->hwndFrame = host_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow, IOleInPlaceFrame: no toolbars, menus or accelerators of our own.
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE says that the frame did not use the keystroke.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDispatch: the browser's events
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    // Other events are acknowledged and ignored. DocumentComplete has two parameters, the browser
    // object and the address, so reversed they arrive as rgvarg[1] and rgvarg[0].
    if (id != DISPID_DOCUMENTCOMPLETE || !onComplete_ || !params || params->cArgs < 2) return S_OK;
    // Arguments arrive last first: the address is argument 0, by reference.
    const VARIANT& arg = params->rgvarg[0];
    const VARIANT* url = (arg.vt & VT_BYREF) ? arg.pvarVal : &arg;
    std::string text;
    if (url && url->vt == VT_BSTR && url->bstrVal) {
      // The length comes from the BSTR's own prefix, not from a search for a terminator. A missing
      // string leaves the text empty, and the handler still runs.
      std::wstring_view w(url->bstrVal, SysStringLen(url->bstrVal));
      text = Utf16ToAnsi(std::u16string(w.begin(), w.end()));
    }
    try {
      onComplete_(text);
    } catch (...) {
      // An event handler's failure must not travel into the browser.
      ReportDroppedFailure("The web page's completion handler");
    }
    return S_OK;
  }

 private:
  // Private, so that outside code can neither delete a Site nor put one on the stack; Release is
  // the way out.
  virtual ~Site() = default;
  HWND host_;
  CompleteHandler onComplete_;
  // Starts at one for the creator: EmbeddedBrowser holds that reference in site_ and gives it back
  // in its destructor.
  ULONG references_ = 1;
};

std::unique_ptr<EmbeddedBrowser> EmbeddedBrowser::Create(HWND host, CompleteHandler onComplete) {
  std::unique_ptr<EmbeddedBrowser> browser(new EmbeddedBrowser());
  // After a failed start the destructor undoes whatever steps had succeeded, which is why it tests
  // every pointer.
  if (!browser->Start(host, std::move(onComplete))) return nullptr;
  return browser;
}

bool EmbeddedBrowser::Start(HWND host, CompleteHandler onComplete) {
  // S_FALSE, meaning OLE was already started on this thread, counts as success too and needs its
  // own OleUninitialize.
  oleStarted_ = SUCCEEDED(OleInitialize(nullptr));
  if (!oleStarted_) return false;
  site_ = new Site(host, std::move(onComplete));
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              reinterpret_cast<void**>(&object_))))
    return false;
  // The site must be set before activation, during which the control asks it for the window and
  // rectangles.
  object_->SetClientSite(static_cast<IOleClientSite*>(site_));
  object_->SetHostNames(L"Vindra", nullptr);
  RECT area;
  GetClientRect(host, &area);
  if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(site_), 0, host, &area)))
    return false;
  if (FAILED(object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_)))) return false;
  IConnectionPointContainer* points = nullptr;
  // Failing to subscribe does not fail the start: pages still load, but the completion handler is
  // not called.
  if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)))) {
    if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &events_)))
      events_->Advise(static_cast<IDispatch*>(site_), &cookie_);
    points->Release();
  }
  return true;
}

EmbeddedBrowser::~EmbeddedBrowser() {
  if (site_) site_->Disconnect();
  if (events_) {
    // A zero cookie means that no subscription was made.
    if (cookie_) events_->Unadvise(cookie_);
    events_->Release();
  }
  if (browser_) {
    browser_->Stop();
    browser_->Release();
  }
  if (object_) {
    object_->Close(OLECLOSE_NOSAVE);
    // Makes the control drop its reference to the site, so that the Release below can be the last
    // one.
    object_->SetClientSite(nullptr);
    object_->Release();
  }
  if (site_) site_->Release();
  // Comes last, as the releases above still need OLE running.
  if (oleStarted_) OleUninitialize();
}

// True means only that the navigation was accepted; the end of loading is reported through the
// completion handler.
bool EmbeddedBrowser::Navigate(const std::string& url) {
  if (!browser_) return false;
  std::wstring wide = Wide(url);
  BSTR address = SysAllocString(wide.c_str());
  VARIANT empty;
  // An empty variant stands for each optional argument left out: flags, target frame, post data
  // and headers.
  VariantInit(&empty);
  HRESULT hr = browser_->Navigate(address, &empty, &empty, &empty, &empty);
  SysFreeString(address);
  return SUCCEEDED(hr);
}

void EmbeddedBrowser::Resize(int width, int height) {
  if (!object_) return;
  IOleInPlaceObject* inPlace = nullptr;
  if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
    RECT r{0, 0, width, height};
    // Position and clip are the same rectangle in host client coordinates, so nothing is cut off:
    // 640 by 480 gives 0, 0, 640, 480 for both.
    inPlace->SetObjectRects(&r, &r);
    inPlace->Release();
  }
}

void EmbeddedBrowser::Focus() {
  if (!object_) return;
  HWND host = nullptr;
  IOleWindow* window = nullptr;
  if (SUCCEEDED(object_->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)))) {
    // The focus goes to the control's own window rather than the host, so that keystrokes reach
    // the page.
    if (SUCCEEDED(window->GetWindow(&host)) && host) SetFocus(host);
    window->Release();
  }
}

}  // namespace vindra::ui::win32
