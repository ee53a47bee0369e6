#pragma once
// Geometry, colours, fonts and the canvas every control draws on. A canvas is made by a
// backend: GDI on Windows, a recording canvas in the headless backend.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vindra::ui {

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int cx = 0, cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom are exclusive.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Rect Inflated(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
  Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  Rect Intersect(const Rect& o) const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect MakeRect(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// A colour: 0x00BBGGRR for plain colours; a system colour is 0xFF000000 + its index.
using Color = std::int32_t;
inline constexpr Color kSystemColorFlag = static_cast<Color>(0xFF000000u);
constexpr Color SystemColor(int index) { return kSystemColorFlag | index; }
constexpr bool IsSystemColor(Color c) { return (c & kSystemColorFlag) == kSystemColorFlag; }
constexpr Color Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

inline constexpr Color clBlack = 0x000000;
inline constexpr Color clWhite = 0xFFFFFF;
inline constexpr Color clRed = 0x0000FF;
inline constexpr Color clYellow = 0x00FFFF;
inline constexpr Color clNavy = 0x800000;
inline constexpr Color clGray = 0x808080;
inline constexpr Color clSkyBlue = 0xF0CAA6;
inline constexpr Color clNone = 0x1FFFFFFF;
inline constexpr Color clScrollBar = SystemColor(0);
inline constexpr Color clActiveCaption = SystemColor(2);
inline constexpr Color clInactiveCaption = SystemColor(3);
inline constexpr Color clWindow = SystemColor(5);
inline constexpr Color clWindowText = SystemColor(8);
inline constexpr Color clCaptionText = SystemColor(9);
inline constexpr Color clHighlight = SystemColor(13);
inline constexpr Color clHighlightText = SystemColor(14);
inline constexpr Color clBtnFace = SystemColor(15);
inline constexpr Color clBtnShadow = SystemColor(16);
inline constexpr Color clBtnText = SystemColor(18);
inline constexpr Color clBtnHighlight = SystemColor(20);

// A system colour resolved through the current backend; plain colours pass unchanged.
Color ColorToRgb(Color c);

inline constexpr int kDefaultCharSet = 1;
inline constexpr int kRussianCharSet = 204;

// Height below zero is the character height in pixels; above zero the cell height; Size is
// in points (set one or the other: the last one set counts). 96 dots per inch throughout.
class Font {
 public:
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int Height() const { return height_; }
  void SetHeight(int height) { height_ = height; }
  // The size in points at the screen's pixels per inch (ui/Scaling.h). A form's designed fonts
  // are given by their height in pixels at 96, which the form scales as it is made.
  int SizePoints() const;
  void SetSize(int points);
  // The character height in pixels.
  int PixelHeight() const { return height_ < 0 ? -height_ : height_; }
  bool Bold() const { return bold_; }
  void SetBold(bool bold) { bold_ = bold; }
  bool Italic() const { return italic_; }
  void SetItalic(bool italic) { italic_ = italic; }
  Color GetColor() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  int CharSet() const { return charSet_; }
  void SetCharSet(int charSet) { charSet_ = charSet & 0xFF; }
  friend bool operator==(const Font&, const Font&) = default;

 private:
  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  bool bold_ = false;
  bool italic_ = false;
  Color color_ = clWindowText;
  int charSet_ = kDefaultCharSet;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, Clear };

struct Pen {
  Color color = clBlack;
  int width = 1;
  PenStyle style = PenStyle::Solid;
  friend bool operator==(const Pen&, const Pen&) = default;
};

enum class BrushStyle { Solid, Clear };

struct Brush {
  Color color = clWhite;
  BrushStyle style = BrushStyle::Solid;
  friend bool operator==(const Brush&, const Brush&) = default;
};

// Edges drawn with the system's 3-D colours.
enum class Edge { Sunken, Raised, SunkenOuter, RaisedInner, RaisedOuter, SunkenInner, Bump, Etched };
enum EdgeSide : unsigned { kSideLeft = 1, kSideTop = 2, kSideRight = 4, kSideBottom = 8, kSidesAll = 15 };

class ImageList;

class Canvas {
 public:
  virtual ~Canvas() = default;

  Font& GetFont() { return font_; }
  void SetFont(const Font& f) { font_ = f; }
  Pen& GetPen() { return pen_; }
  Brush& GetBrush() { return brush_; }
  // Text drawn with a transparent background leaves the pixels behind the glyphs.
  bool TransparentText() const { return transparentText_; }
  void SetTransparentText(bool on) { transparentText_ = on; }

  // Fills with the brush.
  virtual void FillRect(const Rect& r) = 0;
  // A one-pixel frame in the brush colour.
  virtual void FrameRect(const Rect& r) = 0;
  // Outline with the pen, inside filled with the brush (unless the brush is clear).
  virtual void Rectangle(const Rect& r) = 0;
  // A line with the pen from the current position; the end point itself is not drawn.
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual void DrawEdge(const Rect& r, Edge edge, unsigned sides) = 0;
  // Text with the font on one line; the background is the brush colour unless transparent
  // text is on. Only the characters that start left of the right edge of the area that needs
  // drawing are measured and drawn: a text of any length costs what its visible part costs.
  virtual void TextAt(int x, int y, std::string_view text) = 0;
  // Like TextAt, clipped to `clip` (which is filled with the brush first unless transparent).
  virtual void TextRect(const Rect& clip, int x, int y, std::string_view text) = 0;
  // Measures the whole text.
  virtual Size TextExtent(std::string_view text) = 0;
  // The width of `text`, or `limit` when it is wider; only the characters up to the limit are
  // measured, so a text of any length costs what a limit's worth of it costs.
  virtual int TextWidthUpTo(std::string_view text, int limit) = 0;
  // Image `index` of the list with its top-left corner at (x, y); nothing for an index the
  // list does not have.
  virtual void DrawImage(int x, int y, const ImageList& images, int index) = 0;
  int TextWidth(std::string_view text) { return TextExtent(text).cx; }
  int TextHeight(std::string_view text) { return TextExtent(text).cy; }
  // The area that needs drawing, in this canvas's coordinates.
  virtual Rect ClipRect() const = 0;
  // Copies `sourceRect` of `source` (an off-screen bitmap's canvas) to `dest` here.
  virtual void CopyRect(const Rect& dest, Canvas& source, const Rect& sourceRect) = 0;
  // Moves the origin to `bounds`' top-left corner and clips to it, for drawing a child
  // control; EndChild undoes it. Pairs nest.
  virtual void BeginChild(const Rect& bounds) = 0;
  virtual void EndChild() = 0;

 private:
  Font font_;
  Pen pen_;
  Brush brush_;
  bool transparentText_ = false;
};

// An off-screen surface for flicker-free painting.
class Bitmap {
 public:
  virtual ~Bitmap() = default;
  virtual Canvas& GetCanvas() = 0;
  virtual Size Dimensions() const = 0;
};

std::unique_ptr<Bitmap> CreateBitmap(int width, int height);

// Text without the accelerator marks: "&&" shows one "&", a lone "&" is dropped.
std::string StripAccelerators(std::string_view caption);

}  // namespace vindra::ui
