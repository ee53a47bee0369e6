/*
 * Carries a form through showing, focus and keyboard input, and passes screen-wide requests on to
 * the current backend. Focus changes meet in SetActiveControl, which keeps active_ and runs the
 * exit and enter handlers; Tab handling, hidden controls and native focus changes all rely on it.
 * A key goes to an input-locked form alone, or else through the previewing forms to the target,
 * and stops once a handler sets it to 0. Changes to border style, owner or activation are stored
 * first and then announced with Notify.
 */
#include "ui/Forms.h"

#include <functional>

#include "base/Failure.h"
#include "ui/Scaling.h"
#include "ui/StdCtrls.h"

namespace vindra::ui {

Form::Form() {
  SetVisible(false);
  SetBounds(0, 0, 320, 240);
  // Virtual calls made from here reach Form's own overrides, as a derived class is not constructed
  // yet.
  CreatePeers();
}

Form::~Form() {
  // Set before the handler runs, so a handler that hides the form does not set off OnHide as well.
  destroying_ = true;
  if (OnDestroy) {
    try {
      OnDestroy(*this);
    } catch (...) {
      // Tearing down goes on whatever a handler does.
      ReportDroppedFailure("A form's destroy handler");
    }
  }
  // With no active control, a later ControlHidden returns at once and runs no exit handler on a
  // form being torn down.
  active_ = nullptr;
}

void Form::ScaleDesign() {
  if (designScaled_) return;
  // Set even when the screen is at 96, so a later call cannot scale the design. At 144 a 320 by
  // 240 form becomes 480 by 360.
  designScaled_ = true;
  const int ppi = ScreenPixelsPerInch();
  if (ppi == kDesignPixelsPerInch) return;
  const Point at{Left(), Top()};
  ChangeScale(ppi, kDesignPixelsPerInch);
  SetBounds(at.x, at.y, Width(), Height());
}

void Form::SetBorderStyle(BorderStyle s) {
  if (s == borderStyle_) return;
  borderStyle_ = s;
  Notify(Change::Style);
}

void Form::SetPopupParent(Form* parent) {
  if (parent == PopupParent()) return;
  popupParent_ = parent;
  Notify(Change::Style);
}

void Form::SetNeverActivates(bool on) {
  if (on == neverActivates_) return;
  neverActivates_ = on;
  Notify(Change::Style);
}

void Form::SetVisible(bool visible) {
  if (visible && neverActivates_) {
    ShowNoActivate();
    return;
  }
  // A repeated show only raises the form, without OnShow or OnActivate; one shown by
  // ShowNoActivate is left as it is.
  if (visible == Visible()) {
    if (visible && !noActivate_) Notify(Change::Style);  // to the front again
    return;
  }
  // Show runs before the window appears, hide before it goes.
  if (visible && OnShow) OnShow(*this);
  if (!visible && OnHide && !destroying_) OnHide(*this);
  if (visible) noActivate_ = false;
  Control::SetVisible(visible);
  if (visible && OnActivate) OnActivate(*this);
}

void Form::ShowNoActivate() {
  if (Visible()) return;
  if (OnShow) OnShow(*this);
  // Set before the form becomes visible, so code reacting to that change can already read
  // ShownWithoutActivation. Hiding leaves it set; the next activating show clears it.
  noActivate_ = true;
  Control::SetVisible(true);
}

void Form::SetActiveControl(WinControl* control, bool fromWindow) {
  if (control == active_) return;
  if (control && control->ParentForm() != this) throw UiError("The control is not on this form");
  WinControl* old = active_;
  // Stored before the exit handler runs, so the handler sees the new control as active. If, on a
  // move from A to B, it picks C, the nested call completes C's entry and this one stops below.
  active_ = control;
  if (old) old->DoExit();
  // An exit handler may have moved the focus on.
  if (active_ != control) return;
  if (control) {
    // A control inside a scroll box comes into view when it takes the focus.
    for (Control* c = control; c->Parent(); c = c->Parent())
      if (auto* box = dynamic_cast<ScrollBox*>(c->Parent())) box->ScrollInView(*c);
    if (!fromWindow) control->GetPeer() ? control->GetPeer()->Changed(Change::Focus) : void();
    control->DoEnter();
  }
}

// Lists the tab order depth first, each control ahead of its children, then tries every position
// once, starting beside `current`. The last step comes back to `current`, which is returned when
// it is the only candidate.
WinControl* Form::FindNextControl(WinControl* current, bool forward) const {
  std::vector<WinControl*> order;
  std::function<void(const WinControl&)> collect = [&](const WinControl& parent) {
    for (WinControl* w : parent.TabList()) {
      order.push_back(w);
      collect(*w);
    }
  };
  collect(*this);
  auto candidate = [&](WinControl* w) { return w->TabStop() && w->CanFocus(); };
  const int n = static_cast<int>(order.size());
  if (n == 0) return nullptr;
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (order[i] == current) start = i;
  for (int step = 1; step <= n; ++step) {
    // Adding n before the second remainder keeps a backward step in range: with n = 4 and start =
    // 0, -1 becomes 3. Without a known start, forward begins at 0 and backward at n - 1.
    int i = start < 0 ? (forward ? step - 1 : n - step) : ((start + (forward ? step : -step)) % n + n) % n;
    if (candidate(order[i])) return order[i];
  }
  return nullptr;
}

void Form::SelectNext(WinControl* current, bool forward) {
  if (WinControl* next = FindNextControl(current, forward); next && next != current) next->SetFocus();
}

std::vector<Form*> Form::PreviewingForms(WinControl& target) {
  std::vector<Form*> forms;
  if (target.KeepsKeys()) return forms;
  // Starts at the parent, so a form that is itself the target gets the key once, as target, and
  // not also as previewer.
  for (WinControl* c = target.Parent(); c; c = c->Parent())
    if (auto* form = dynamic_cast<Form*>(c); form && form->keyPreview_) forms.push_back(form);
  return forms;
}

void Form::SetInputLocked(bool on) {
  inputLocked_ = on;
  if (!on) return;
  // Walks up from the capturing control, so a capture held outside this form is left alone.
  for (Control* c = MouseCapture(); c; c = c->Parent()) {
    if (c == this) {
      SetMouseCapture(nullptr);
      return;
    }
  }
}

int Form::KeyDown(WinControl& target, int key, ShiftState shift) {
  if (Form* locked = target.InputLockingForm()) {
    locked->DoKeyDown(key, shift);
    return key;
  }
  // Every form around the target previews the key, the innermost first: a docked form's own
  // keys come before those of the window it is docked in.
  for (Form* form : PreviewingForms(target)) {
    form->DoKeyDown(key, shift);
    if (key == 0) return 0;
  }
  target.DoKeyDown(key, shift);
  if (key == 0) return 0;
  // Ctrl+Tab and Alt+Tab are not navigation and stay with the native window. A plain Tab is
  // consumed even when there is no other control to move to.
  if (key == vk::Tab && !(shift & (ssCtrl | ssAlt)) && !target.KeepsKeys()) {
    SelectNext(active_, !(shift & ssShift));
    return 0;
  }
  return key;
}

char Form::KeyPress(WinControl& target, char key) {
  if (Form* locked = target.InputLockingForm()) {
    locked->DoKeyPress(key);
    return 0;
  }
  for (Form* form : PreviewingForms(target)) {
    form->DoKeyPress(key);
    if (key == 0) return 0;
  }
  target.DoKeyPress(key);
  // Tab was used for moving the focus.
  if (key == '\t' && !target.KeepsKeys()) return 0;
  return key;
}

int Form::KeyUp(WinControl& target, int key, ShiftState shift) {
  if (Form* locked = target.InputLockingForm()) {
    if (locked->OnKeyUp) locked->OnKeyUp(*locked, key, shift);
    return 0;
  }
  for (Form* form : PreviewingForms(target)) {
    if (form->OnKeyUp) form->OnKeyUp(*form, key, shift);
    if (key == 0) return 0;
  }
  if (target.OnKeyUp) target.OnKeyUp(target, key, shift);
  return key;
}

void Form::BeginSystemMove() {
  SetMouseCapture(nullptr);
  if (GetPeer()) GetPeer()->BeginSystemMove();
}

// Hiding a container also takes the focus from a control nested in it, hence the walk up from
// active_. The exit handler still runs, unlike in ForgetReference, which just clears the pointer
// because the component is going away.
void Form::ControlHidden(Control& control) {
  if (!active_) return;
  for (Control* c = active_; c; c = c->Parent()) {
    if (c == &control) {
      SetActiveControl(nullptr);
      return;
    }
  }
}

void Form::ForgetReference(Component& gone) {
  WinControl::ForgetReference(gone);
  if (active_ == &gone) active_ = nullptr;
}

void Form::PublishProperties(std::vector<Property>& out) {
  WinControl::PublishProperties(out);
  out.push_back(StringProperty("Caption", [this] { return Caption(); }, [this](const std::string& v) { SetCaption(v); }));
}

namespace {
int g_busyDepth = 0;  // busy spans nest: the pointer returns when the outermost ends
}

BusyCursor::BusyCursor() {
  // Two nested spans take the depth through 1, 2, 1, 0, and the pointer changes only on leaving
  // and reaching 0. The counter is a plain int, so spans must not start or end on several threads
  // at once.
  if (g_busyDepth++ == 0) CurrentBackend().SetScreenCursor(Cursor::HourGlass);
}

BusyCursor::~BusyCursor() {
  if (--g_busyDepth == 0) CurrentBackend().SetScreenCursor(Cursor::Default);
}

Size ScreenSize() { return CurrentBackend().ScreenSize(); }
void SetClipboardText(std::string_view ansi) { CurrentBackend().SetClipboard({ansi, {}}); }
void SetClipboard(const ClipboardContent& content) { CurrentBackend().SetClipboard(content); }
std::string ClipboardText() { return CurrentBackend().ClipboardText(); }
std::unique_ptr<TaskWindowLock> DisableTaskWindows(const Form* keep) { return CurrentBackend().DisableTaskWindows(keep); }
void ProcessMessages() { CurrentBackend().ProcessMessages(); }
void Post(std::function<void()> work) { PostToBackend(std::move(work)); }

}  // namespace vindra::ui
