/*
 * Draws a shaded band whose head stands at a percentage of the inner width, and moves it by timer
 * while animated. Setters that change the band's size or colours rebuild the colour table before
 * the repaint, because DrawBand indexes it by gaugeSize_. Animation runs from SetAnimated through
 * the timer to StepBy. Paint must draw the frame first: DrawFrame shrinks the rectangle that
 * DrawBand then measures in.
 */
#include "support/imGauge.h"

#include <algorithm>

namespace vindra {

using namespace ui;

TimGauge::TimGauge() {
  SetColor(clBtnFace);
  SetBounds(Left(), Top(), 100, 25);
  BuildColorTable();
}

// The timer's handler captures this gauge, so the timer has to go first.
TimGauge::~TimGauge() { SetAnimated(false); }

void TimGauge::SetCtl3D(bool on) {
  if (on == ctl3D_) return;
  ctl3D_ = on;
  Repaint();
}

void TimGauge::SetGaugeDirection(TGaugeDirection d) {
  if (d == direction_) return;
  direction_ = d;
  Repaint();
}

void TimGauge::SetGaugeSize(int size) {
  // The inner max keeps the upper bound from falling below the lower, which std::clamp requires.
  // The limit is the width at this call.
  size = std::clamp(size, 0, std::max(0, Width()));
  if (size == gaugeSize_) return;
  gaugeSize_ = size;
  BuildColorTable();
  Repaint();
}

void TimGauge::SetBorderStyle(TGaugeBorderStyle s) {
  if (s == borderStyle_) return;
  borderStyle_ = s;
  Repaint();
}

void TimGauge::SetFrontColor(Color c) {
  if (c == frontColor_) return;
  frontColor_ = c;
  BuildColorTable();
  Repaint();
}

void TimGauge::SetBackColor(Color c) {
  if (c == backColor_) return;
  backColor_ = c;
  BuildColorTable();
  Repaint();
}

void TimGauge::SetGaugeColor(Color c) { SetColor(c); }

void TimGauge::SetPercent(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (percent == percent_) return;
  percent_ = percent;
  Repaint();
}

void TimGauge::SetInterval(int ms) {
  interval_ = ms;
  if (timer_) timer_->SetInterval(ms);
}

void TimGauge::SetStepSize(int step) {
  if (step >= 0 && step <= 99) stepSize_ = step;
}

void TimGauge::StartAnimation() {
  if (!Animated()) SetAnimated(true);
}

void TimGauge::StopAnimation() {
  if (Animated()) SetAnimated(false);
}

void TimGauge::SetAnimated(bool on) {
  if (on == Animated()) return;
  if (on) {
    timer_ = &Make<Timer>("");
    timer_->SetInterval(interval_);
    timer_->SetOnTimer([this](Timer&) { StepBy(stepSize_); });
    timer_->SetEnabled(true);
  } else {
    // timer_ also answers Animated(), so it is cleared before the timer is destroyed.
    Timer* doomed = timer_;
    timer_ = nullptr;
    DestroyComponent(*doomed);
  }
}

void TimGauge::StepBy(int n) {
  // A step that would reach 100 turns the direction round and restarts at 0 instead: n = 30 runs
  // 0, 30, 60, 90, 0.
  if (percent_ < 100 - n) {
    percent_ += n;
  } else {
    direction_ = direction_ == TGaugeDirection::gdLeft ? TGaugeDirection::gdRight : TGaugeDirection::gdLeft;
    percent_ = 0;
  }
  Repaint();
}

void TimGauge::BuildColorTable() {
  colorTable_.clear();
  if (gaugeSize_ <= 0) return;
  const std::uint32_t back = static_cast<std::uint32_t>(ColorToRgb(backColor_));
  const std::uint32_t front = static_cast<std::uint32_t>(ColorToRgb(frontColor_));
  // The blend below would divide by gaugeSize_ - 1, which is zero here.
  if (gaugeSize_ == 1) {
    colorTable_.push_back(front & 0xFFFFFF);
    return;
  }
  colorTable_.resize(gaugeSize_);
  for (int i = 0; i < gaugeSize_; ++i) {
    std::uint32_t entry = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      double b = (back >> shift) & 0xFF;
      double f = (front >> shift) & 0xFF;
      // Doubles let a channel fall as well as rise: from 200 to 100 over 5 columns gives 200, 175,
      // 150, 125, 100.
      auto value = static_cast<std::uint32_t>(b + i * (f - b) / (gaugeSize_ - 1));
      entry |= value << shift;
    }
    colorTable_[i] = entry;
  }
}

void TimGauge::DrawFrame(Canvas& canvas, Rect& r) {
  if (borderStyle_ == TGaugeBorderStyle::bsSingle) {
    if (ctl3D_) {
      canvas.DrawEdge(r, Edge::Sunken, kSidesAll);
    } else {
      canvas.GetBrush() = {clBlack, BrushStyle::Solid};
      canvas.FrameRect(r);
    }
    r = r.Inflated(-1, -1);
  }
  canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
  canvas.FillRect(r);
}

void TimGauge::DrawBand(Canvas& canvas, const Rect& r) {
  const int w = r.Width();
  const int p = std::min(percent_ * w / 100, w);
  const int g = gaugeSize_;
  int count, first, offset;
  // Past its own length the band is drawn whole and moved along: w = 98 at 80 per cent gives p =
  // 78, and with g = 50 the offset 29 leaves 28 columns free behind the tail.
  if (p > g) {
    count = g;
    first = 0;
    offset = p - g + 1;
  } else if (p <= 0) {
    return;
  } else {
    // While it enters, the band shows its head end: p = 19 with g = 50 takes table entries 31 to
    // 49.
    count = p;
    first = g - p;
    offset = 1;
  }
  canvas.GetPen().width = 1;
  canvas.GetPen().style = PenStyle::Solid;
  for (int j = 0; j < count; ++j) {
    canvas.GetPen().color = static_cast<Color>(colorTable_[first + j]);
    // Each direction counts from its own starting edge; r.right lies one past the last column, so
    // that side needs no - 1.
    int x = direction_ == TGaugeDirection::gdRight ? r.left + offset - 1 + j : r.right - offset - j;
    canvas.MoveTo(x, r.top);
    canvas.LineTo(x, r.bottom);
  }
}

void TimGauge::Paint(Canvas& canvas) {
  if (!Visible()) return;
  std::unique_ptr<Bitmap> buffer = CreateBitmap(Width(), Height());
  Canvas& off = buffer->GetCanvas();
  Rect r = ClientRect();
  DrawFrame(off, r);
  DrawBand(off, r);
  Rect clip = canvas.ClipRect();
  canvas.CopyRect(clip, off, clip);
}

void TimGauge::PublishProperties(std::vector<Property>& out) {
  GraphicControl::PublishProperties(out);
  auto integer = [&](const char* name, auto get, auto set) {
    // get and set are copied because the property outlives this call. Text that is no number makes
    // std::stoi throw; a number passes through the setter's limits.
    out.push_back(IntegerProperty(name, [get] { return std::to_string(get()); },
                                  [set](const std::string& v) { set(std::stoi(v)); }));
  };
  integer("Percent", [this] { return percent_; }, [this](int v) { SetPercent(v); });
  integer("GaugeSize", [this] { return gaugeSize_; }, [this](int v) { SetGaugeSize(v); });
  integer("GaugeDirection", [this] { return static_cast<int>(direction_); },
          [this](int v) { SetGaugeDirection(v ? TGaugeDirection::gdRight : TGaugeDirection::gdLeft); });
  integer("Interval", [this] { return interval_; }, [this](int v) { SetInterval(v); });
  integer("StepSize", [this] { return stepSize_; }, [this](int v) { SetStepSize(v); });
  integer("FrontColor", [this] { return frontColor_; }, [this](int v) { SetFrontColor(v); });
  integer("BackColor", [this] { return backColor_; }, [this](int v) { SetBackColor(v); });
}

}  // namespace vindra
