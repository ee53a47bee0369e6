#pragma once
// GDI objects shared by everything that uses the same one: fonts, solid brushes and bitmap
// resources. A form of a thousand fields then holds one font and one brush for each distinct
// font and colour in use, and one bitmap for each picture, not one of each a window (a process
// may hold 10,000 GDI objects in all). Each user holds its object, and the last one to let go
// frees it; the pool only finds the objects in use, so an object may outlive the pool.
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "ui/Graphics.h"
#include "ui/win32/GdiCanvas.h"
#include "ui/win32/Win32Handles.h"

namespace vindra::ui::win32 {

using SharedGdiObject = std::shared_ptr<const UniqueGdi>;

// The shared objects of one user-interface thread (its backend owns the pool).
class GdiObjectPool {
 public:
  GdiObjectPool() = default;
  GdiObjectPool(const GdiObjectPool&) = delete;
  GdiObjectPool& operator=(const GdiObjectPool&) = delete;

  // The GDI font of a model font; its colour is no part of a GDI font. Throws UiError when
  // the system makes none.
  SharedGdiObject FontFor(const Font& font);
  // A solid brush of a plain colour (0x00BBGGRR). Throws UiError when the system makes none.
  SharedGdiObject SolidBrush(Color rgb);
  // A bitmap resource of the module by name, or null when there is none. Its canvas is for
  // reading: every user of the name draws from the same pixels.
  std::shared_ptr<GdiBitmap> ResourceBitmap(const std::string& name);

 private:
  using FontKey = std::tuple<std::string, int, bool, bool, int>;

  std::map<FontKey, std::weak_ptr<const UniqueGdi>> fonts_;
  std::map<Color, std::weak_ptr<const UniqueGdi>> brushes_;
  std::map<std::string, std::weak_ptr<GdiBitmap>> bitmaps_;
};

// The pool of the current backend, which must be the Win32 one (it is wherever peers exist).
GdiObjectPool& SharedGdiObjects();

}  // namespace vindra::ui::win32
