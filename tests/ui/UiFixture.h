#pragma once
// A headless backend installed for one test, and a form to build on.
#include <gtest/gtest.h>

#include "ui/Forms.h"
#include "ui/headless/Headless.h"

namespace vindra::ui::test {

class UiTest : public ::testing::Test {
 protected:
  HeadlessBackend backend;
  ScopedBackend installed{backend};
  std::unique_ptr<Form> form = MakeForm();

  static std::unique_ptr<Form> MakeForm() {
    auto f = std::make_unique<Form>();
    f->SetName("TestForm");
    f->SetBorderStyle(BorderStyle::None);
    f->SetBounds(100, 50, 400, 300);
    return f;
  }

  // A control owned by the form and placed on `parent` (the form itself by default).
  template <class T>
  T& Add(const std::string& name, WinControl* parent = nullptr) {
    T& c = form->Make<T>(name);
    c.SetParent(parent ? parent : form.get());
    return c;
  }
};

inline Rect Bounds(const Control& c) { return c.BoundsRect(); }

}  // namespace vindra::ui::test
