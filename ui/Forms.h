#pragma once
// Forms: top-level windows owned by the host's window (or by another form), with the focus,
// keyboard dispatch and Tab navigation that the host's message loop does not do for us.
// Also the screen-wide services: busy cursor, clipboard, screen size, the host's windows.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Controls.h"

namespace vindra::ui {

enum class BorderStyle { None, Single, Sizeable };

class Form : public WinControl {
 public:
  Form();
  ~Form() override;

  WindowKind Kind() const override { return WindowKind::Form; }
  std::string ClassName() const override { return "Form"; }

  BorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(BorderStyle s);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool on) { keyPreview_ = on; }
  // The form this one stays above (its owner window); null: the application (host) window.
  // A form that goes is forgotten here.
  Form* PopupParent() const { return popupParent_.Get(); }
  void SetPopupParent(Form* parent);
  void SetClientSize(int width, int height) { SetBounds(Left(), Top(), width, height); }
  // Scales the form's design, made at 96 pixels per inch, to the screen's pixels per inch:
  // the size, every control's bounds and margins, and the fonts (ui/Scaling.h). A form calls
  // it once, when its designed controls are in place; later calls change nothing. The form's
  // position on the screen stays.
  void ScaleDesign();
  bool DesignScaled() const { return designScaled_; }

  // Shows the form above its owner and activates it; ShowNoActivate keeps the focus where it is.
  void SetVisible(bool visible) override;
  void ShowNoActivate();
  bool ShownWithoutActivation() const { return noActivate_; }
  // A form that never takes the activation, for a pop-up beside the control that has the
  // focus (a drop-down list): showing it works as ShowNoActivate, and pressing the mouse on
  // it leaves the active window, and the focus in it, where they are. Its controls should
  // not be tab stops, as none of them can take the focus by a press.
  bool NeverActivates() const { return neverActivates_; }
  void SetNeverActivates(bool on);
  void BringToFront() { Notify(Change::Style); }

  WinControl* ActiveControl() const { return active_; }
  // Moves the focus (exit on the old control, enter on the new one). `fromWindow`: the
  // native window already has the focus, so the peer is not asked to move it.
  void SetActiveControl(WinControl* control, bool fromWindow = false);
  // The next (or previous) focusable tab stop after `current`, wrapping; null when none.
  WinControl* FindNextControl(WinControl* current, bool forward) const;
  void SelectNext(WinControl* current, bool forward);

  // Keyboard input aimed at `target` (the focused control, or the form): every form around
  // the target with key preview on previews it, the innermost (a docked form) first; a key
  // set to 0 is consumed; then the target's handlers, then Tab and Shift+Tab move the focus.
  // Returns the key left for the native window (0: none).
  // While a form around the target is input-locked, only that form's handler sees the key
  // and nothing else does: KeyPress and KeyUp then return 0, and KeyDown returns 0 when the
  // handler consumed the key, or else the key, whose character is still to come to the
  // form's OnKeyPress (the backend gives it to neither the target nor its native window).
  int KeyDown(WinControl& target, int key, ShiftState shift);
  char KeyPress(WinControl& target, char key);
  int KeyUp(WinControl& target, int key, ShiftState shift);

  // While input is locked the form takes only its own keys: mouse buttons, moves and the
  // wheel inside it reach no control (nothing is focused, pressed or clicked, no popup menu
  // opens); keys reach only the form's own OnKeyDown, OnKeyPress and OnKeyUp, as with key
  // preview (whether it is on or not), never the focused control; Tab moves nothing; and the
  // keys the handlers leave alone are consumed. For a form busy with work that the user may
  // only stop. Locking drops a mouse capture inside the form. The program itself may still
  // move the focus and change controls.
  void SetInputLocked(bool on);
  bool InputLocked() const { return inputLocked_; }

  // The system's move command: the user drags the window with the mouse.
  void BeginSystemMove();

  // OnDestroy runs from the form's destructor, when the parts of a derived class are gone
  // already: a class derived from Form does its own destroy work in its destructor.
  NotifyEvent OnShow, OnHide, OnDestroy, OnActivate;

  // A control inside the form was hidden or removed: it cannot keep the focus.
  void ControlHidden(Control& control);

 protected:
  void PublishProperties(std::vector<Property>& out) override;
  void ForgetReference(Component& gone) override;

 private:
  // The forms that preview keys aimed at `target`, innermost first.
  static std::vector<Form*> PreviewingForms(WinControl& target);
  BorderStyle borderStyle_ = BorderStyle::Sizeable;
  bool keyPreview_ = false;
  bool inputLocked_ = false;
  bool noActivate_ = false;
  bool neverActivates_ = false;
  bool destroying_ = false;
  bool designScaled_ = false;
  ComponentRef<Form> popupParent_;
  WinControl* active_ = nullptr;
};

// Shows the busy pointer over the plug-in's windows for its lifetime.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

Size ScreenSize();
void SetClipboardText(std::string_view ansi);
void SetClipboard(const ClipboardContent& content);
std::string ClipboardText();
// Disables the host's visible, enabled top-level windows of the thread (all but `keep`);
// destroying the lock enables them again.
std::unique_ptr<TaskWindowLock> DisableTaskWindows(const Form* keep);
void ProcessMessages();
// Runs `work` later on the user-interface thread through the current backend (see
// Backend::Post): callable from any thread; the poster guards against its target being
// destroyed before the work runs. Without a backend installed the work is dropped.
void Post(std::function<void()> work);

}  // namespace vindra::ui
