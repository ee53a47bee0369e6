#include "ui/win32/GdiCanvas.h"

#include <algorithm>
#include <vector>

#include "base/AnsiText.h"
#include "ui/StdCtrls.h"

namespace vindra::ui::win32 {
namespace {

// A character cut at the end of a converted start of a text gives at most this many UTF-16
// units (three bytes of a four-byte UTF-8 sequence, the lead byte of a double-byte code page).
constexpr size_t kCutCharUnits = 3;

}  // namespace

std::wstring Wide(std::string_view ansi) {
  std::u16string w = AnsiToUtf16(ansi);
  return std::wstring(w.begin(), w.end());
}

UniqueGdi MakeFont(const Font& font) {
  std::wstring face = Wide(font.Name());
  return UniqueGdi(CreateFontW(font.Height(), 0, 0, 0, font.Bold() ? FW_BOLD : FW_NORMAL, font.Italic(), FALSE, FALSE,
                               static_cast<BYTE>(font.CharSet()), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
}

GdiCanvas::GdiCanvas(HDC dc, const Rect& clip) : dc_(dc), savedState_(SaveDC(dc)) {
  IntersectClipRect(dc_, clip.left, clip.top, clip.right, clip.bottom);
}

GdiCanvas::~GdiCanvas() {
  // Put the DC back first: then none of our objects is selected any more.
  RestoreDC(dc_, savedState_);
}

HBRUSH GdiCanvas::Brush() {
  Color c = ColorToRgb(GetBrush().color);
  if (!brush_ || c != brushColor_) {
    brush_.Reset(CreateSolidBrush(static_cast<COLORREF>(c)));
    brushColor_ = c;
  }
  return static_cast<HBRUSH>(brush_.Get());
}

void GdiCanvas::UseFont() {
  if (!font_ || !(GetFont() == fontInUse_)) {
    if (font_) retired_.push_back(std::move(font_));
    font_ = MakeFont(GetFont());
    fontInUse_ = GetFont();
    fontSelected_ = false;
  }
  if (!fontSelected_) SelectObject(dc_, font_.Get());
  fontSelected_ = true;
}

void GdiCanvas::UsePen() {
  Pen wanted{ColorToRgb(GetPen().color), GetPen().width, GetPen().style};
  if (pen_ && wanted == penInUse_) {
    if (!penSelected_) SelectObject(dc_, pen_.Get());
    penSelected_ = true;
    return;
  }
  int style = wanted.style == PenStyle::Dash ? PS_DASH : wanted.style == PenStyle::Dot ? PS_DOT
              : wanted.style == PenStyle::DashDot ? PS_DASHDOT : wanted.style == PenStyle::Clear ? PS_NULL : PS_SOLID;
  if (pen_) retired_.push_back(std::move(pen_));
  pen_.Reset(CreatePen(style, wanted.width, static_cast<COLORREF>(wanted.color)));
  SelectObject(dc_, pen_.Get());
  penSelected_ = true;
  penInUse_ = wanted;
}

void GdiCanvas::FillRect(const Rect& r) {
  if (GetBrush().style == BrushStyle::Clear) return;
  RECT rc{r.left, r.top, r.right, r.bottom};
  ::FillRect(dc_, &rc, Brush());
}

void GdiCanvas::FrameRect(const Rect& r) {
  RECT rc{r.left, r.top, r.right, r.bottom};
  ::FrameRect(dc_, &rc, Brush());
}

void GdiCanvas::Rectangle(const Rect& r) {
  UsePen();
  HGDIOBJ fill = GetBrush().style == BrushStyle::Clear ? GetStockObject(NULL_BRUSH) : Brush();
  SelectedObject selected(dc_, fill);
  ::Rectangle(dc_, r.left, r.top, r.right, r.bottom);
}

void GdiCanvas::MoveTo(int x, int y) { MoveToEx(dc_, x, y, nullptr); }

void GdiCanvas::LineTo(int x, int y) {
  UsePen();
  ::LineTo(dc_, x, y);
}

void GdiCanvas::DrawEdge(const Rect& r, ui::Edge edge, unsigned sides) {
  UINT kind = EDGE_SUNKEN;
  switch (edge) {
    case ui::Edge::Sunken: kind = EDGE_SUNKEN; break;
    case ui::Edge::Raised: kind = EDGE_RAISED; break;
    case ui::Edge::SunkenOuter: kind = BDR_SUNKENOUTER; break;
    case ui::Edge::SunkenInner: kind = BDR_SUNKENINNER; break;
    case ui::Edge::RaisedOuter: kind = BDR_RAISEDOUTER; break;
    case ui::Edge::RaisedInner: kind = BDR_RAISEDINNER; break;
    case ui::Edge::Bump: kind = EDGE_BUMP; break;
    case ui::Edge::Etched: kind = EDGE_ETCHED; break;
  }
  UINT flags = ((sides & kSideLeft) ? BF_LEFT : 0) | ((sides & kSideTop) ? BF_TOP : 0) |
               ((sides & kSideRight) ? BF_RIGHT : 0) | ((sides & kSideBottom) ? BF_BOTTOM : 0);
  RECT rc{r.left, r.top, r.right, r.bottom};
  ::DrawEdge(dc_, &rc, kind, flags);
}

void GdiCanvas::TextAt(int x, int y, std::string_view text) { TextRect({}, x, y, text); }

GdiCanvas::MeasuredStart GdiCanvas::MeasureStart(std::string_view text, int room) {
  UseFont();
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc_, &metrics);
  // Twice the characters of average width that fill the room, so that one try is enough for
  // most texts; each further try takes twice as many.
  size_t bytes = 2 * static_cast<size_t>(std::max(0, room)) / std::max<size_t>(1, metrics.tmAveCharWidth) + 16;
  for (;; bytes *= 2) {
    MeasuredStart start;
    start.whole = bytes >= text.size();
    start.chars = Wide(text.substr(0, bytes));
    if (!start.whole) start.chars.resize(start.chars.size() - std::min(start.chars.size(), kCutCharUnits));
    if (start.chars.empty()) {
      if (start.whole) return start;
      continue;
    }
    start.ends.resize(start.chars.size());
    SIZE total{};
    if (!GetTextExtentExPointW(dc_, start.chars.c_str(), static_cast<int>(start.chars.size()), 0, nullptr,
                               start.ends.data(), &total)) {
      start.ends.clear();
      return start;
    }
    start.width = static_cast<int>(total.cx);
    if (start.whole || start.ends.back() > room) return start;
  }
}

void GdiCanvas::TextRect(const Rect& clip, int x, int y, std::string_view text) {
  UseFont();
  SetTextColor(dc_, static_cast<COLORREF>(ColorToRgb(GetFont().GetColor())));
  UINT options = 0;
  RECT rc{clip.left, clip.top, clip.right, clip.bottom};
  if (TransparentText()) {
    SetBkMode(dc_, TRANSPARENT);
  } else {
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, static_cast<COLORREF>(ColorToRgb(GetBrush().color)));
    if (!clip.Empty()) options |= ETO_OPAQUE;
  }
  if (!clip.Empty()) options |= ETO_CLIPPED;
  // Only the characters that start left of the right edge can show: a text of megabytes (a
  // grid's cell) costs what its visible part costs.
  const int right = clip.Empty() ? ClipRect().right : std::min(clip.right, ClipRect().right);
  MeasuredStart shown;
  if (right > x) shown = MeasureStart(text, right - x);
  if (!shown.ends.empty()) {
    // The first character and each one that starts where one before it ends inside the room.
    const auto last = shown.ends.end() - 1;
    const size_t count = 1 + (std::lower_bound(shown.ends.begin(), last, right - x) - shown.ends.begin());
    shown.chars.resize(count);
    shown.ends.resize(count);
    // Each character advances by what TextExtent measures: left to itself the system may lay
    // the glyphs out a pixel apart from the measured width here and there, and a text drawn in
    // parts at the measured widths (a match marked in another colour) would show gaps.
    for (size_t i = count; i-- > 1;) shown.ends[i] -= shown.ends[i - 1];
  }
  ExtTextOutW(dc_, x, y, options, clip.Empty() ? nullptr : &rc, shown.chars.c_str(),
              static_cast<UINT>(shown.chars.size()), shown.ends.empty() ? nullptr : shown.ends.data());
}

Size GdiCanvas::TextExtent(std::string_view text) {
  UseFont();
  std::wstring w = Wide(text.empty() ? std::string_view(" ") : text);
  SIZE s{};
  GetTextExtentPoint32W(dc_, w.c_str(), static_cast<int>(w.size()), &s);
  return {text.empty() ? 0 : static_cast<int>(s.cx), static_cast<int>(s.cy)};
}

int GdiCanvas::TextWidthUpTo(std::string_view text, int limit) {
  if (text.empty()) return 0;
  const MeasuredStart start = MeasureStart(text, limit);
  if (start.ends.empty()) return 0;  // not measured, as TextExtent gives then
  // A whole text is measured as TextExtent measures it; one that goes on beyond is wider.
  return start.whole ? std::min(start.width, limit) : limit;
}

void GdiCanvas::DrawImage(int x, int y, const ImageList& images, int index) {
  if (index < 0 || index >= images.Count()) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = images.Width();
  info.bmiHeader.biHeight = -images.Height();  // top-down, as the list keeps its pixels
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // The list's 0x00RRGGBB pixels are the DIB's own layout.
  StretchDIBits(dc_, x, y, images.Width(), images.Height(), 0, 0, images.Width(), images.Height(),
                images.Pixels(index).data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

Rect GdiCanvas::ClipRect() const {
  RECT rc{};
  GetClipBox(dc_, &rc);
  return {rc.left, rc.top, rc.right, rc.bottom};
}

void GdiCanvas::CopyRect(const Rect& dest, Canvas& source, const Rect& sourceRect) {
  auto* gdi = dynamic_cast<GdiCanvas*>(&source);
  if (!gdi) return;
  if (dest.Width() == sourceRect.Width() && dest.Height() == sourceRect.Height())
    BitBlt(dc_, dest.left, dest.top, dest.Width(), dest.Height(), gdi->dc_, sourceRect.left, sourceRect.top, SRCCOPY);
  else
    StretchBlt(dc_, dest.left, dest.top, dest.Width(), dest.Height(), gdi->dc_, sourceRect.left, sourceRect.top,
               sourceRect.Width(), sourceRect.Height(), SRCCOPY);
}

void GdiCanvas::BeginChild(const Rect& bounds) {
  childStates_.push_back(SaveDC(dc_));
  POINT origin{};
  GetViewportOrgEx(dc_, &origin);
  // The clip is set in the old coordinates, then the origin moves to the child.
  IntersectClipRect(dc_, bounds.left, bounds.top, bounds.right, bounds.bottom);
  SetViewportOrgEx(dc_, origin.x + bounds.left, origin.y + bounds.top, nullptr);
}

void GdiCanvas::EndChild() {
  if (childStates_.empty()) return;
  // Restoring puts back the objects selected at BeginChild: select ours again when used.
  RestoreDC(dc_, childStates_.back());
  childStates_.pop_back();
  fontSelected_ = false;
  penSelected_ = false;
}

GdiBitmap::GdiBitmap(int width, int height) : size_{width, height} {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = std::max(1, width);
  info.bmiHeader.biHeight = -std::max(1, height);  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  WindowDc screen(nullptr);
  dc_.Reset(CreateCompatibleDC(screen.Get()));
  bitmap_.Reset(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  bits_ = static_cast<std::uint32_t*>(bits);
  original_ = SelectObject(dc_.Get(), bitmap_.Get());
  canvas_ = std::make_unique<GdiCanvas>(dc_.Get(), Rect{0, 0, width, height});
}

GdiBitmap::GdiBitmap(HBITMAP bitmap) {
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  size_ = {info.bmWidth, info.bmHeight};
  WindowDc screen(nullptr);
  dc_.Reset(CreateCompatibleDC(screen.Get()));
  bitmap_.Reset(bitmap);
  original_ = SelectObject(dc_.Get(), bitmap_.Get());
  canvas_ = std::make_unique<GdiCanvas>(dc_.Get(), Rect{0, 0, size_.cx, size_.cy});
}

GdiBitmap::~GdiBitmap() {
  canvas_.reset();
  SelectObject(dc_.Get(), original_);
}

Color GdiBitmap::PixelAt(int x, int y) const {
  if (!bits_ || x < 0 || y < 0 || x >= size_.cx || y >= size_.cy) return 0;
  GdiFlush();
  std::uint32_t bgra = bits_[static_cast<size_t>(y) * size_.cx + x];
  // The DIB holds 0x00RRGGBB; a colour is 0x00BBGGRR.
  return static_cast<Color>(((bgra & 0xFF) << 16) | (bgra & 0xFF00) | ((bgra >> 16) & 0xFF));
}

}  // namespace vindra::ui::win32
