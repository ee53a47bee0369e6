// The search form on screens of more pixels per inch: the 96-PPI layout scaled, fonts included,
// and the lengths placed after the form was made (fields, badges, gauge, column fitting).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "tests/db/DBTopicFixture.h"
#include "ui/Scaling.h"

namespace vindra {
namespace {

// What a search form shows, in figures that scale.
struct tFormFigures {
  std::map<std::string, ui::Rect> bounds;  // the origin in the form and the size
  std::map<std::string, int> fontHeights;
  int rowHeight = 0, titleHeight = 0, treeIndent = 0, focusFrameWidth = 0;
};

class ScreenDensityTest : public test::DBTopicTest {
 protected:
  // The regions search with a list field, a tree and a result, on a screen of `ppi` pixels per
  // inch whose size is the 96-PPI screen's scaled, so that the plug-in's window scales too.
  tFormFigures ShowAt(int ppi) {
    // The window of the run before would save its place into the new description file.
    engine.reset();
    backend.SetPixelsPerInch(ppi);
    backend.SetScreenSize({ui::MulDivRounded(1024, ppi, 96), ui::MulDivRounded(768, ppi, 96)});
    StartOn("ADO", "[S.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=S\r\n"
                   "SQL1=select CODE, NAME from REGIONS order by CODE\r\nAutorun=true\r\nView.FilterOn=NAME\r\n"
                   "Param1.Title=Регион\r\nParam1.List=1=Юг,2=Север\r\nParam2.Title=Код\r\n");
    engine->ShowTopic("S.dsc");
    EXPECT_TRUE(WaitForSearches());
    TfrmDBSubTopic& form = Form();
    tFormFigures figures;
    // Places in the search form's own client area (it is docked into the plug-in's window).
    const ui::Point formOrigin = form.ClientOriginInForm();
    // (The status line's labels are as wide as the time the search took, and the fields stand
    // after their captions: what depends on a text's width is checked on its own.)
    for (const char* name : {"pSearch", "ScrollBox", "tvPreview", "splTree", "grGrid", "pStatus", "pHintParams",
                             "pHintTree", "pHintTable", "DPParam1", "FGauge"}) {
      auto* control = dynamic_cast<ui::Control*>(form.FindComponent(name));
      if (!control) {
        ADD_FAILURE() << name << " is missing";
        continue;
      }
      const ui::Point at = control->OriginInForm();
      figures.bounds[name] =
          ui::MakeRect(at.x - formOrigin.x, at.y - formOrigin.y, control->Width(), control->Height());
    }
    for (const char* name : {"Param1", "Param2", "UParam1", "LParam1", "FocusFrame"}) {
      auto& control = dynamic_cast<ui::Control&>(*form.FindComponent(name));
      figures.bounds[name] = ui::MakeRect(0, control.Top(), 0, control.Height());
    }
    for (const char* name : {"grGrid", "lResult", "lSearchTime", "pHintTable", "LParam1", "Param1"})
      figures.fontHeights[name] = dynamic_cast<ui::Control&>(*form.FindComponent(name)).GetFont().Height();
    figures.fontHeights["form"] = form.GetFont().Height();
    figures.fontHeights["titles"] = form.grGrid.TitleFont().Height();
    figures.rowHeight = form.grGrid.RowHeight();
    figures.titleHeight = form.grGrid.TitleHeight();
    figures.treeIndent = form.tvPreview.Indent();
    figures.focusFrameWidth = dynamic_cast<ui::Shape&>(*form.FindComponent("FocusFrame")).GetPen().width;
    return figures;
  }
};

TEST_F(ScreenDensityTest, TheFormIsTheDesignScaledToTheScreen) {
  const tFormFigures designed = ShowAt(96);
  // At 96 the design stands as it is.
  EXPECT_EQ(designed.bounds.at("Param1").Height(), 20);
  EXPECT_EQ(designed.bounds.at("pHintTable").Width(), 20);
  EXPECT_EQ(designed.bounds.at("pStatus").Height(), 23);
  EXPECT_EQ(designed.fontHeights.at("form"), -16);
  for (int ppi : {120, 144, 192}) {
    SCOPED_TRACE(ppi);
    const tFormFigures scaled = ShowAt(ppi);
    auto scale = [ppi](int designedPixels) { return ui::MulDivRounded(designedPixels, ppi, 96); };
    // Every part rounds on its own, and a part that fills what others leave takes their
    // roundings with it: a pixel or two either way.
    for (const auto& [name, rect] : designed.bounds) {
      const ui::Rect& got = scaled.bounds.at(name);
      for (auto [value, was] : {std::pair{got.left, rect.left}, {got.top, rect.top}, {got.Width(), rect.Width()},
                                {got.Height(), rect.Height()}})
        EXPECT_LE(std::abs(value - scale(was)), 2) << name << ": " << value << " for " << was;
    }
    for (const auto& [name, height] : designed.fontHeights)
      EXPECT_EQ(scaled.fontHeights.at(name), scale(height)) << name;
    // Lengths that the design gives exactly scale exactly.
    EXPECT_EQ(scaled.bounds.at("Param1").Height(), scale(20));
    EXPECT_EQ(scaled.bounds.at("DPParam1").Width(), scale(23));
    EXPECT_EQ(scaled.bounds.at("pHintTable").Width(), scale(20));
    EXPECT_EQ(scaled.bounds.at("pHintTable").Height(), scale(20));
    EXPECT_EQ(scaled.bounds.at("pStatus").Height(), scale(23));
    EXPECT_EQ(Form().FGauge->BoundsRect(), ui::MakeRect(scale(10), scale(23) - scale(3), scale(100), scale(2)));
    // The fields stand after their captions' widths, at the distances scaled.
    ui::Control& caption = dynamic_cast<ui::Control&>(*Form().FindComponent("LParam1"));
    EXPECT_EQ(Field(1).Left(), caption.Width() + scale(10));
    EXPECT_EQ(caption.Left() + caption.Width(), Field(1).Left() - scale(5));
    EXPECT_EQ(Field(1).Left() + Field(1).Width(), Form().ScrollBox.ClientWidth() - scale(20));
    EXPECT_EQ(scaled.treeIndent, scale(20));
    EXPECT_EQ(scaled.focusFrameWidth, scale(2));
    EXPECT_LE(std::abs(scaled.rowHeight - scale(designed.rowHeight)), 1);
    EXPECT_LE(std::abs(scaled.titleHeight - scale(designed.titleHeight)), 1);
  }
}

TEST_F(ScreenDensityTest, TextsFitTheirControlsAndTheColumnsTheirTexts) {
  ShowAt(144);
  TfrmDBSubTopic& form = Form();
  ui::Label& caption = dynamic_cast<ui::Label&>(*form.FindComponent("LParam1"));
  EXPECT_GE(caption.Width(), backend.MeasureText(caption.GetFont(), caption.Caption()).cx);
  EXPECT_GE(Field(1).Height(), Field(1).GetFont().PixelHeight());
  for (ui::Label* label : {&form.lResult, &form.lSearchTime})
    EXPECT_GE(form.pStatus.ClientHeight(), label->GetFont().PixelHeight()) << label->Name();
  // A fitted column leaves its widest text the spare room scaled (15 pixels at 144).
  ui::DataGrid& grid = form.grGrid;
  ASSERT_GE(grid.ColumnCount(), 2);
  const ui::GridColumn& names = grid.Columns()[1];
  int widest = backend.MeasureText(grid.TitleFont(), names.ShownTitle()).cx;
  for (const std::vector<std::string>& row : GridRows())
    widest = std::max(widest, backend.MeasureText(grid.GetFont(), row[1]).cx);
  EXPECT_EQ(names.width, widest + 15);
  // The badges stand clear of the tree's and the grid's scroll bars, which grow with the screen.
  for (ui::WinControl* target : {static_cast<ui::WinControl*>(&form.tvPreview), static_cast<ui::WinControl*>(&grid)}) {
    ui::Panel& badge = target == &grid ? form.pHintTable : form.pHintTree;
    EXPECT_GE(badge.Left(), target->Left() + target->Width()) << target->Name();
  }
}

}  // namespace
}  // namespace vindra
