#pragma once
// TimGauge: a windowless activity gauge. A band of GaugeSize pixel columns, shaded from
// BackColor at its tail to FrontColor at its head, whose head stands Percent per cent into
// the inner width. Set by hand it is a progress bar; animated, a timer sweeps the band back
// and forth.
#include <cstdint>
#include <vector>

#include "ui/StdCtrls.h"

namespace vindra {

enum class TGaugeDirection : std::uint8_t { gdLeft = 0, gdRight = 1 };
enum class TGaugeBorderStyle { bsNone, bsSingle };

class TimGauge : public ui::GraphicControl {
 public:
  TimGauge();
  ~TimGauge() override;
  std::string ClassName() const override { return "TimGauge"; }

  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool on);
  TGaugeDirection GaugeDirection() const { return direction_; }
  void SetGaugeDirection(TGaugeDirection d);
  int GaugeSize() const { return gaugeSize_; }
  // Clamped to 0..Width.
  void SetGaugeSize(int size);
  TGaugeBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TGaugeBorderStyle s);
  ui::Color FrontColor() const { return frontColor_; }
  void SetFrontColor(ui::Color c);
  ui::Color BackColor() const { return backColor_; }
  void SetBackColor(ui::Color c);
  int Percent() const { return percent_; }
  // 0..100; values outside are brought into that range.
  void SetPercent(int percent);
  int Interval() const { return interval_; }
  void SetInterval(int ms);
  int StepSize() const { return stepSize_; }
  // Only 0..99 is accepted; anything else leaves the step as it was.
  void SetStepSize(int step);
  // The background colour inside the border.
  void SetGaugeColor(ui::Color c);

  void StartAnimation();
  void StopAnimation();
  bool Animated() const { return timer_ != nullptr; }
  void StepBy(int n);

  // The band's colours, tail to head (0x00BBGGRR), empty when GaugeSize is 0.
  const std::vector<std::uint32_t>& ColorTable() const { return colorTable_; }

  void Paint(ui::Canvas& canvas) override;

 protected:
  void PublishProperties(std::vector<ui::Property>& out) override;

 private:
  void BuildColorTable();
  void SetAnimated(bool on);
  void DrawFrame(ui::Canvas& canvas, ui::Rect& r);
  void DrawBand(ui::Canvas& canvas, const ui::Rect& r);

  bool ctl3D_ = false;
  TGaugeDirection direction_ = TGaugeDirection::gdRight;
  int gaugeSize_ = 50;
  TGaugeBorderStyle borderStyle_ = TGaugeBorderStyle::bsSingle;
  ui::Color frontColor_ = ui::clInactiveCaption;
  ui::Color backColor_ = ui::clBtnFace;
  int percent_ = 0;
  int interval_ = 10;
  int stepSize_ = 1;
  std::vector<std::uint32_t> colorTable_;
  ui::Timer* timer_ = nullptr;
};

}  // namespace vindra
