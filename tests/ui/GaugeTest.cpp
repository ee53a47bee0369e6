/*
 * Checks a gauge's drawing, settings and animation by painting it into a recording canvas and
 * reading the operations back. Most numbers rest on the default 100 x 25 control, whose one-pixel
 * frame leaves 98 inner columns. The percentage decides how many of them the band's head has
 * passed, and the tail trails behind it by up to the gauge size. Columns() paints anew on each
 * call, so it reflects the settings in force at that moment.
 */
#include "support/imGauge.h"
#include "tests/ui/UiFixture.h"

namespace vindra::ui::test {
namespace {

class GaugeTest : public UiTest {
 protected:
  TimGauge& gauge = Add<TimGauge>("gauge");

  // The band's vertical lines as (x, colour), left to right as drawn.
  std::vector<std::pair<int, Color>> Columns() {
    auto canvas = backend.Paint(gauge);
    std::vector<std::pair<int, Color>> out;
    for (const DrawOp* op : canvas->OpsOf(DrawOp::Line)) {
      // Not fatal: a slanted line is reported, but its start column is still recorded.
      EXPECT_EQ(op->from.x, op->to.x);
      out.push_back({op->from.x, op->color});
    }
    return out;
  }
};

TEST_F(GaugeTest, DefaultsDrawOnlyTheFrameAndTheBackground) {
  EXPECT_EQ(gauge.Width(), 100);
  EXPECT_EQ(gauge.Height(), 25);
  EXPECT_EQ(gauge.GaugeSize(), 50);
  EXPECT_EQ(gauge.Interval(), 10);
  EXPECT_EQ(gauge.GaugeDirection(), TGaugeDirection::gdRight);
  auto canvas = backend.Paint(gauge);
  auto frames = canvas->OpsOf(DrawOp::Frame);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]->rect, (Rect{0, 0, 100, 25}));
  EXPECT_EQ(frames[0]->color, clBlack);
  auto fills = canvas->OpsOf(DrawOp::Fill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->rect, (Rect{1, 1, 99, 24}));
  EXPECT_EQ(fills[0]->color, ColorToRgb(clBtnFace));
  EXPECT_TRUE(canvas->OpsOf(DrawOp::Line).empty());
}

TEST_F(GaugeTest, ColourTableRunsFromBackToFrontRoundingDown) {
  gauge.SetBackColor(Rgb(0, 100, 255));
  gauge.SetFrontColor(Rgb(10, 0, 0));
  gauge.SetGaugeSize(4);
  const auto& t = gauge.ColorTable();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], static_cast<std::uint32_t>(Rgb(0, 100, 255)));
  // Entry i is back + (front - back) * i / 3, and the fraction is dropped from the result, not
  // from the difference: green is 100 - 33.33 = 66.67, so 66, where cutting the difference first
  // would give 67.
  EXPECT_EQ(t[1], static_cast<std::uint32_t>(Rgb(3, 66, 170)));  // 3.33, 66.67, 170
  EXPECT_EQ(t[2], static_cast<std::uint32_t>(Rgb(6, 33, 85)));   // 6.67, 33.33, 85
  EXPECT_EQ(t[3], static_cast<std::uint32_t>(Rgb(10, 0, 0)));
  // A single entry leaves no span to divide by; the table then holds the front colour alone.
  gauge.SetGaugeSize(1);
  EXPECT_EQ(gauge.ColorTable(), (std::vector<std::uint32_t>{static_cast<std::uint32_t>(Rgb(10, 0, 0))}));
  gauge.SetGaugeSize(0);
  EXPECT_TRUE(gauge.ColorTable().empty());
}

// 50 % of the 98 inner columns is 49, so the head is at column 49. Fifty colours would reach back
// to column 0, which belongs to the frame, so table entry 0 is left out and 49 lines remain.
TEST_F(GaugeTest, HalfwayBandShowsItsLastColoursWithTheHeadAtColumn49) {
  gauge.SetPercent(50);
  auto cols = Columns();
  ASSERT_EQ(cols.size(), 49u);
  EXPECT_EQ(cols.front().first, 1);
  EXPECT_EQ(cols.back().first, 49);
  const auto& table = gauge.ColorTable();
  for (int j = 0; j < 49; ++j) EXPECT_EQ(static_cast<std::uint32_t>(cols[j].second), table[1 + j]);
  EXPECT_EQ(cols.back().second, ColorToRgb(clInactiveCaption));
  // Lines run the inner height, the bottom excluded.
  auto canvas = backend.Paint(gauge);
  const DrawOp* line = canvas->OpsOf(DrawOp::Line)[0];
  EXPECT_EQ(line->from.y, 1);
  EXPECT_EQ(line->to.y, 24);
}

// With p as the percentage of 98 rounded down, the head is at column p going right and at 99 - p
// going left. At 50 % leftwards it is at 99 - 49 = 50; the tail would start at 99, the frame's
// column, so drawing begins at 98.
TEST_F(GaugeTest, DirectionsMirrorEachOther) {
  struct Case {
    int percent;
    TGaugeDirection direction;
    int firstX, lastX;  // of the drawing order: tail first
    size_t count;
  } cases[] = {
      {100, TGaugeDirection::gdRight, 49, 98, 50},  // head at the last inner column
      {100, TGaugeDirection::gdLeft, 50, 1, 50},
      {50, TGaugeDirection::gdLeft, 98, 50, 49},
      {1, TGaugeDirection::gdRight, 0, 0, 0},  // 1 % of 98 is 0 columns
      {2, TGaugeDirection::gdRight, 1, 1, 1},
  };
  for (const Case& c : cases) {
    gauge.SetGaugeDirection(c.direction);
    gauge.SetPercent(c.percent);
    auto cols = Columns();
    ASSERT_EQ(cols.size(), c.count) << c.percent;
    // front() and back() on an empty vector are undefined, so this case ends here.
    if (c.count == 0) continue;
    EXPECT_EQ(cols.front().first, c.firstX) << c.percent;
    EXPECT_EQ(cols.back().first, c.lastX) << c.percent;
    EXPECT_EQ(cols.back().second, ColorToRgb(clInactiveCaption));
  }
}

TEST_F(GaugeTest, SearchFormStreakWithoutBorder) {
  gauge.SetBorderStyle(TGaugeBorderStyle::bsNone);
  gauge.SetBounds(0, 0, 100, 2);
  gauge.SetGaugeColor(Rgb(255, 255, 224));
  gauge.SetBackColor(Rgb(255, 255, 224));
  gauge.SetFrontColor(clSkyBlue);
  gauge.SetGaugeSize(25);
  // Without a frame the columns count from 0: 60 % of 100 covers 0 to 59, and a band of 25 begins
  // at 60 - 25 = 35.
  gauge.SetPercent(60);
  auto cols = Columns();
  ASSERT_EQ(cols.size(), 25u);
  EXPECT_EQ(cols.front(), (std::pair<int, Color>{35, Rgb(255, 255, 224)}));
  EXPECT_EQ(cols.back(), (std::pair<int, Color>{59, clSkyBlue}));
  auto canvas = backend.Paint(gauge);
  EXPECT_TRUE(canvas->OpsOf(DrawOp::Frame).empty());
  EXPECT_EQ(canvas->OpsOf(DrawOp::Fill)[0]->rect, (Rect{0, 0, 100, 2}));
}

TEST_F(GaugeTest, Ctl3DDrawsASunkenEdgeUnderTheBackground) {
  gauge.SetCtl3D(true);
  auto canvas = backend.Paint(gauge);
  ASSERT_EQ(canvas->OpsOf(DrawOp::Edge).size(), 1u);
  EXPECT_EQ(canvas->OpsOf(DrawOp::Edge)[0]->edge, Edge::Sunken);
  EXPECT_EQ(canvas->OpsOf(DrawOp::Fill)[0]->rect, (Rect{1, 1, 99, 24}));
}

TEST_F(GaugeTest, OutOfRangeSettingsAreCorrectedOrIgnored) {
  // Gauge sizes are brought into range, 500 to 100 and -5 to 0, whereas a bad step size is dropped
  // and the last good one, 5, stays.
  gauge.SetGaugeSize(500);
  EXPECT_EQ(gauge.GaugeSize(), 100);
  gauge.SetGaugeSize(-5);
  EXPECT_EQ(gauge.GaugeSize(), 0);
  gauge.SetStepSize(5);
  gauge.SetStepSize(100);
  gauge.SetStepSize(-1);
  EXPECT_EQ(gauge.StepSize(), 5);
  gauge.SetPercent(50);
  EXPECT_TRUE(Columns().empty());  // nothing but frame and background with size 0
}

TEST_F(GaugeTest, SettersRepaintAtOnceOnlyOnChange) {
  int before = backend.Repaints(*form);
  gauge.SetPercent(10);
  EXPECT_EQ(backend.Repaints(*form), before + 1);
  gauge.SetPercent(10);
  gauge.SetGaugeSize(50);
  EXPECT_EQ(backend.Repaints(*form), before + 1);
}

TEST_F(GaugeTest, AnimationSweepsAndFlipsTheDirection) {
  gauge.SetStepSize(30);
  gauge.StartAnimation();
  EXPECT_TRUE(gauge.Animated());
  std::vector<int> seen{gauge.Percent()};
  for (int i = 0; i < 5; ++i) {
    backend.Advance(10);
    seen.push_back(gauge.Percent());
  }
  // A step that would pass 100 goes to 0 instead and turns the direction: 90 + 30 = 120 gives 0.
  // One such turn in five ticks leaves gdRight changed to gdLeft.
  EXPECT_EQ(seen, (std::vector<int>{0, 30, 60, 90, 0, 30}));
  EXPECT_EQ(gauge.GaugeDirection(), TGaugeDirection::gdLeft);
  gauge.StopAnimation();
  EXPECT_FALSE(gauge.Animated());
  backend.Advance(100);
  EXPECT_EQ(gauge.Percent(), 30);  // kept across a stop
}

TEST_F(GaugeTest, IntervalChangesReachARunningTimerAndTheNextStart) {
  gauge.StartAnimation();
  gauge.SetInterval(50);
  backend.Advance(49);
  EXPECT_EQ(gauge.Percent(), 0);
  backend.Advance(1);
  EXPECT_EQ(gauge.Percent(), 1);
  gauge.StopAnimation();
  gauge.SetInterval(20);
  gauge.StartAnimation();
  backend.Advance(20);
  // The restart goes on from 1 rather than from 0.
  EXPECT_EQ(gauge.Percent(), 2);
  // A zero step holds the percentage still without stopping the timer.
  gauge.SetStepSize(0);
  backend.Advance(200);
  EXPECT_EQ(gauge.Percent(), 2);
  EXPECT_TRUE(gauge.Animated());
}

TEST_F(GaugeTest, HiddenGaugePaintsNothing) {
  gauge.SetPercent(50);
  gauge.Hide();
  EXPECT_TRUE(backend.Paint(gauge)->Ops().empty());
}

}  // namespace
}  // namespace vindra::ui::test
