#pragma once
// The canvas on a GDI device context, and off-screen bitmaps with their pixels at hand.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/Graphics.h"
#include "ui/win32/Win32Handles.h"

namespace vindra::ui::win32 {

// A font of the model as a GDI font.
UniqueGdi MakeFont(const Font& font);
std::wstring Wide(std::string_view ansi);

class GdiCanvas : public Canvas {
 public:
  // Draws on `dc`, which the caller owns; `clip` is the area that needs drawing.
  GdiCanvas(HDC dc, const Rect& clip);
  ~GdiCanvas() override;
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;
  HDC Dc() const { return dc_; }

  void FillRect(const Rect& r) override;
  void FrameRect(const Rect& r) override;
  void Rectangle(const Rect& r) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void DrawEdge(const Rect& r, ui::Edge edge, unsigned sides) override;
  void TextAt(int x, int y, std::string_view text) override;
  void TextRect(const Rect& clip, int x, int y, std::string_view text) override;
  Size TextExtent(std::string_view text) override;
  int TextWidthUpTo(std::string_view text, int limit) override;
  void DrawImage(int x, int y, const ImageList& images, int index) override;
  Rect ClipRect() const override;
  void CopyRect(const Rect& dest, Canvas& source, const Rect& sourceRect) override;
  void BeginChild(const Rect& bounds) override;
  void EndChild() override;

 private:
  // The start of a text in UTF-16 with where each character ends, in pixels from the text's
  // start: the whole text, or enough of it that its last character ends beyond `room`.
  // `ends` is empty when the system could not measure.
  struct MeasuredStart {
    std::wstring chars;
    std::vector<INT> ends;
    bool whole = false;
    int width = 0;  // of the whole text
  };
  MeasuredStart MeasureStart(std::string_view text, int room);
  void UseFont();
  void UsePen();
  HBRUSH Brush();

  HDC dc_;
  int savedState_;
  std::vector<int> childStates_;
  Font fontInUse_;
  UniqueGdi font_;
  Pen penInUse_;
  UniqueGdi pen_;
  Color brushColor_ = clNone;
  UniqueGdi brush_;
  bool fontSelected_ = false;
  bool penSelected_ = false;
  // Objects replaced while a saved DC state may still hold them: freed after the final restore.
  std::vector<UniqueGdi> retired_;
};

// A 32-bit top-down bitmap in memory with a canvas on it.
class GdiBitmap : public Bitmap {
 public:
  GdiBitmap(int width, int height);
  // Takes over a bitmap (a resource) and draws it through a canvas.
  explicit GdiBitmap(HBITMAP bitmap);
  ~GdiBitmap() override;
  Canvas& GetCanvas() override { return *canvas_; }
  Size Dimensions() const override { return size_; }
  HDC Dc() const { return dc_.Get(); }
  // The pixel as 0x00BBGGRR, or 0 outside.
  Color PixelAt(int x, int y) const;

 private:
  Size size_;
  UniqueMemoryDc dc_;
  UniqueGdi bitmap_;
  HGDIOBJ original_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  std::unique_ptr<GdiCanvas> canvas_;
};

}  // namespace vindra::ui::win32
