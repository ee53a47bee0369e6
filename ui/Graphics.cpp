#include "ui/Graphics.h"

#include <algorithm>

#include "ui/Backend.h"
#include "ui/Scaling.h"

namespace vindra::ui {

Rect Rect::Intersect(const Rect& o) const {
  Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  if (r.Empty()) return {};
  return r;
}

Color ColorToRgb(Color c) {
  if (!IsSystemColor(c)) return c;
  return CurrentBackend().SystemColorRgb(c & 0xFF);
}

// Points and pixels convert at the screen's pixels per inch, as the system's fonts do: a size
// in points set at run time gives the same letters on every screen.
int Font::SizePoints() const { return MulDivRounded(PixelHeight(), 72, ScreenPixelsPerInch()); }

void Font::SetSize(int points) { height_ = -MulDivRounded(points, ScreenPixelsPerInch(), 72); }

std::unique_ptr<Bitmap> CreateBitmap(int width, int height) { return CurrentBackend().CreateBitmap(width, height); }

std::string StripAccelerators(std::string_view caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      out += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

}  // namespace vindra::ui
