// The search form: its parameter panel in both layouts, the keys of the form and of the
// result grid, the status line, and the sizing and sorting of the result's columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/AnsiText.h"
#include "base/WorkerThread.h"
#include "tests/db/DBTopicFixture.h"

namespace vindra {
namespace {

using test::Cp;
using test::Slurp;
using Rows = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;

class SearchFormTest : public test::DBTopicTest {
 protected:
  // An ADO topic over the geography database with the given parameter and other keys.
  TfrmDBSubTopic& Show(const std::string& keys) {
    StartOn("ADO", "[S.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=S\r\nSQL1=select CODE, NAME, NOTE from REGIONS "
                   "order by CODE\r\n" + keys + "\r\n");
    engine->ShowTopic("S.dsc");
    return Form();
  }
  TfrmDBSubTopic& ShowRegions() {
    TfrmDBSubTopic& form = Show("Autorun=true\r\nView3.FieldName=X");
    EXPECT_TRUE(WaitForSearches());
    form.grGrid.SetFocus();
    return form;
  }
  ui::Label& Caption(int n) { return dynamic_cast<ui::Label&>(*Form().FindComponent("LParam" + std::to_string(n))); }
  bool WaitForSave() {
    return backend.PumpUntil([this] { return !Form().Saving(); }, std::chrono::seconds(60));
  }
};

// ---------------------------------------------------------------- the parameter panel

TEST_F(SearchFormTest, CoordinatesPlaceEveryFieldWithItsCaptionBeforeIt) {
  TfrmDBSubTopic& form = Show("Param1.Title=Код\r\nParam1.TopLeft=200,10,120\r\n"
                              "Param2.Title=Имя\r\nParam2.TopLeft=10,40,abc\r\n");
  EXPECT_EQ(Field(1).BoundsRect(), (ui::Rect{200, 10, 320, 30}));
  EXPECT_EQ(Field(2).Left(), 10);
  EXPECT_EQ(Field(2).Top(), 40);
  // Captions end 5 px before their field and are as high as it, in bold Tahoma.
  EXPECT_EQ(Caption(1).Left() + Caption(1).Width(), 195);
  EXPECT_EQ(Caption(1).Height(), 20);
  EXPECT_EQ(Caption(1).GetFont().Name(), "Tahoma");
  EXPECT_TRUE(Caption(1).GetFont().Bold());
  EXPECT_EQ(Caption(1).FocusControl(), &Field(1));
  EXPECT_EQ(form.FindComponent("UParam1"), nullptr);
  EXPECT_EQ(form.pSearch.Height(), 125);
  // The first field has the focus, as in the automatic layout: the first typing reaches it.
  EXPECT_TRUE(Field(1).Focused());
  Type("77");
  EXPECT_EQ(Field(1).Text(), "77");
}

TEST_F(SearchFormTest, OneParameterWithoutCoordinatesArrangesThemAllInAColumn) {
  for (const char* second : {"", "Param2.TopLeft=1,2", "Param2.TopLeft=1,2,3,4"}) {
    TfrmDBSubTopic& form = Show(std::string("Param1.Title=Код\r\nParam1.TopLeft=300,10,50\r\nParam2.Title=Наименование\r\n") +
                                second + "\r\nParam3.Title=Х\r\nParam3.TopLeft=1,2,3\r\n");
    const int column = Caption(2).Width() + 10;  // the widest caption
    const int width = form.ScrollBox.ClientWidth() - column - 20;
    for (int n = 1; n <= 3; ++n) {
      EXPECT_EQ(Field(n).BoundsRect(), (ui::Rect{column, 5 + 25 * (n - 1), column + width, 25 + 25 * (n - 1)})) << second;
      EXPECT_EQ(Caption(n).Top(), 4 + 25 * (n - 1));
      EXPECT_EQ(Caption(n).Left() + Caption(n).Width(), column - 5);
      auto& underline = dynamic_cast<ui::Shape&>(*form.FindComponent("UParam" + std::to_string(n)));
      EXPECT_EQ(underline.BoundsRect(), (ui::Rect{column, 24 + 25 * (n - 1), column + width, 26 + 25 * (n - 1)}));
    }
    EXPECT_EQ(form.pSearch.Height(), 86);
    EXPECT_TRUE(Field(1).Focused());
    auto& underline = dynamic_cast<ui::Shape&>(*form.FindComponent("UParam1"));
    EXPECT_EQ(underline.GetPen().style, ui::PenStyle::Solid);  // the focused field's line
    Press(ui::vk::Tab);
    EXPECT_EQ(underline.GetPen().style, ui::PenStyle::Dot);
    EXPECT_EQ(underline.GetPen().color, 5953752);
  }
}

TEST_F(SearchFormTest, AThousandParametersLeaveTheResultItsRoom) {
  std::string keys;
  for (int n = 1; n <= 1000; ++n) keys += "Param" + std::to_string(n) + ".Title=P" + std::to_string(n) + "\r\n";
  StartOn("ADO", "[S.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=S\r\nSQL1=select CODE, NAME, NOTE from REGIONS\r\n"
          "SQL2=where CODE = :*Param1000\r\n" + keys);
  engine->ShowTopic("S.dsc");
  TfrmDBSubTopic& form = Form();
  EXPECT_EQ(Field(1000).Top(), 5 + 25 * 999);
  // The fields scroll in their box; the grid keeps at least half the form.
  EXPECT_LE(form.pSearch.Height(), form.ClientHeight() / 2);
  Field(1000).SetFocus();
  Type("2");
  Press(ui::vk::Return);
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(GridRows(), (Rows{{"2", Cp("Юг"), ""}}));
  EXPECT_GE(form.grGrid.Height(), form.ClientHeight() / 2 - form.pStatus.Height() - form.splTree.Height());
}

TEST_F(SearchFormTest, LetterCaseFollowsCharCase) {
  struct Case {
    const char* charCase;
    ui::CharCase expected;
  };
  for (const Case& c : {Case{"", ui::CharCase::Upper}, {"x", ui::CharCase::Upper}, {"1", ui::CharCase::Upper},
                        {"2", ui::CharCase::Lower}, {"0", ui::CharCase::Normal}, {"7", ui::CharCase::Normal}}) {
    Show(std::string("Param1.Title=A\r\nParam1.CharCase=") + c.charCase);
    EXPECT_EQ(Field(1).GetCharCase(), c.expected) << c.charCase;
  }
  Show("Param1.Title=A\r\nParam1.CharCase=2\r\nParam1.Value=ЁжИк");
  EXPECT_EQ(Field(1).Text(), Cp("ёжик"));
}

TEST_F(SearchFormTest, ListFieldsNormaliseTheirItemsAndChooseTheInitialValue) {
  TfrmDBSubTopic& form = Show(
      "Param1.Title=A\r\nParam1.List=A,1=Moscow\r\nParam1.Value=moscow\r\n"
      "Param2.Title=B\r\nParam2.List=1=Moscow\r\nParam2.Value=Kazan\r\n"
      "Param3.Title=C\r\nParam3.List=1=Moscow\r\nParam3.Value=Kazan\r\nParam3.StrictSelection=yes\r\n"
      "Param4.Title=D\r\nParam4.Type=StringValues\r\n"
      "Param5.Title=E\r\nParam5.StrictSelection=TRUE\r\nParam5.List=x\r\n");
  EXPECT_EQ(FieldChoices(1), "A=A,1=Moscow");
  auto& first = Field<TEditList>(1);
  ASSERT_EQ(first.Items().size(), 2u);
  EXPECT_EQ(first.Items()[1].text, "Moscow");
  EXPECT_EQ(first.ItemIndex(), 1);
  EXPECT_EQ(first.Text(), "MOSCOW");  // chosen, then upper-cased like everything typed
  EXPECT_EQ(Field<TEditList>(2).Text(), "");  // strict by default: not an item, dropped
  EXPECT_EQ(Field<TEditList>(3).Text(), "KAZAN");
  EXPECT_TRUE(Field<TEditList>(5).FStrictSelection);
  // A "stringvalues" field without choices is still a list field with its drop-down button.
  EXPECT_TRUE(Field<TEditList>(4).Items().empty());
  auto* button = dynamic_cast<ui::SpeedButton*>(form.FindComponent("DBParam4"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(Field<TEditList>(4).FDropDownButton, button);
  EXPECT_EQ(button->TagComponent(), &Field(4));
  auto& panel = dynamic_cast<ui::Panel&>(*form.FindComponent("DPParam4"));
  EXPECT_EQ(Field(4).TagComponent(), &panel);
  EXPECT_EQ(panel.Left() + panel.Width(), Field(4).Left() + Field(4).Width());
  EXPECT_EQ(panel.Width(), 23);
}

TEST_F(SearchFormTest, ListFieldsGiveKeyOrTextAsTheirTypeSays) {
  TfrmDBSubTopic& form = Show(
      "Param1.Title=A\r\nParam1.List=77=Moscow,78=Kazan\r\nParam1.Value=Moscow\r\nParam1.CharCase=0\r\n"
      "Param2.Title=B\r\nParam2.Type=strings\r\nParam2.IntType=stringvalues\r\nParam2.List=77=Moscow\r\n"
      "Param2.Value=Moscow\r\nParam2.CharCase=0\r\n"
      "Param3.Title=C\r\nParam3.List=77=Moscow\r\nParam3.StrictSelection=false\r\nParam3.Value=Tver\r\n");
  EXPECT_EQ(form.GetParamValue(&Field(1), false), "77");
  EXPECT_EQ(form.GetParamValue(&Field(2), false), "Moscow");
  EXPECT_EQ(form.GetParamValue(&Field(2), true), "77");
  EXPECT_EQ(form.GetParamValue(&Field(3), false), "TVER");
  EXPECT_EQ(form.CollectParamValues(), "Param1=77,Param2=Moscow,Param3=TVER");
}

TEST_F(SearchFormTest, FunctionKeysFocusTheirPartsAndEscapeHidesTheFirstTopic) {
  TfrmDBSubTopic& form = Show("Param1.Title=A\r\nAutorun=true");
  ASSERT_TRUE(WaitForSearches());
  Press(ui::vk::F3);
  EXPECT_TRUE(form.grGrid.Focused());
  Press(ui::vk::F2);  // the tree is hidden: nothing
  EXPECT_TRUE(form.grGrid.Focused());
  Press(ui::vk::F1);
  EXPECT_TRUE(Field(1).Focused());
  // The badges sit at the right edge of their targets, the hidden tree's hidden with it.
  EXPECT_TRUE(form.pHintTable.Visible());
  EXPECT_FALSE(form.pHintTree.Visible());
  EXPECT_EQ(form.pHintTable.Left(), form.ClientWidth() - 20);
  // The hidden tree leaves no gap: the splitter follows the fields, the grid the splitter.
  EXPECT_EQ(form.splTree.BoundsRect(), (ui::Rect{0, form.pSearch.Height(), form.ClientWidth(), form.pSearch.Height() + 4}));
  EXPECT_EQ(form.grGrid.Top(), form.pSearch.Height() + form.splTree.Height());
  EXPECT_EQ(form.pHintParams.Top(), (form.ScrollBox.Height() - form.pHintParams.Height()) / 2);
  Press(ui::vk::Escape);
  EXPECT_FALSE(Window().Visible());
}

// A field entered from the keyboard, or focused as its page opens, has its whole text selected,
// so that typing replaces a value handed down or given in advance; a click places the caret.
TEST_F(SearchFormTest, AFieldEnteredByKeysOrOnOpeningSelectsItsTextAndAClickPlacesTheCaret) {
  StartOn("ADO", "[R.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=R\r\nAutorun=true\r\n"
                 "SQL1=select CODE, NAME from REGIONS order by CODE\r\nDependency=C.dsc\r\nDependencyParams=1\r\n"
                 "[C.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=C\r\nSQL1=select NAME from CITIES\r\n"
                 "SQL2=where REGION = :*Param1\r\nParam1.Title=Region\r\n"
                 "Param2.Title=City\r\nParam2.Value=ARKH\r\nParam2.CharCase=0\r\n");
  engine->ShowTopic("R.dsc");
  ASSERT_TRUE(WaitForSearches());
  Press(ui::vk::F3);
  Press(ui::vk::Return);  // the cities of region 1, on a page of their own
  ASSERT_TRUE(WaitForSearches());
  ASSERT_EQ(View()->TopicPageCount(), 2);
  ASSERT_EQ(Field(1).Text(), "1");
  EXPECT_TRUE(Field(1).Focused());
  EXPECT_EQ(Field(1).SelLength(), 1);
  Type("2");
  EXPECT_EQ(Field(1).Text(), "2");  // not "12"
  Press(ui::vk::Tab);
  EXPECT_EQ(Field(2).SelStart(), 0);
  EXPECT_EQ(Field(2).SelLength(), 4);
  Press(ui::vk::F3);
  Press(ui::vk::F1);
  EXPECT_TRUE(Field(1).Focused());
  EXPECT_EQ(Field(1).SelLength(), 1);
  Press(ui::vk::Return);
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(GridRows(), (Rows{{Cp("Краснодар")}}));
  // A click puts the caret where it falls, here before the first letter, and selects nothing.
  const ui::Point origin = Field(2).ClientOriginInForm();
  backend.Click(Window(), {origin.x + 1, origin.y + 5});
  EXPECT_TRUE(Field(2).Focused());
  EXPECT_EQ(Field(2).SelStart(), 0);
  EXPECT_EQ(Field(2).SelLength(), 0);
  Type("x");
  EXPECT_EQ(Field(2).Text(), "xARKH");
}

// The focused field stands in a frame of the selection colour, in either layout; the frame
// follows the focus, leaves with it, and never gives the fields' box a scroll bar.
TEST_F(SearchFormTest, TheFocusedFieldStandsInAFrame) {
  const ui::Color highlight = backend.SystemColorRgb(13);
  struct Case {
    const char* layout;
    const char* keys;
  };
  for (const Case& c : {Case{"automatic", "Param1.Title=A\r\nParam2.Title=B\r\n"},
                        // the second field ends where the box does
                        Case{"coordinates", "Param1.Title=A\r\nParam1.TopLeft=100,5,200\r\n"
                                            "Param2.Title=B\r\nParam2.TopLeft=100,103,200\r\n"}}) {
    TfrmDBSubTopic& form = Show(c.keys);
    auto framed = [&]() -> std::vector<ui::Rect> {
      std::vector<ui::Rect> frames;
      const std::unique_ptr<ui::RecordingCanvas> painting = backend.Paint(form.ScrollBox);
      for (const ui::DrawOp* op : painting->OpsOf(ui::DrawOp::Rectangle))
        if (op->penColor == highlight && op->penWidth == 2) frames.push_back(op->rect);
      return frames;
    };
    const bool automatic = std::string(c.layout) == "automatic";
    for (int n : {1, 2}) {
      ASSERT_TRUE(Field(n).Focused()) << c.layout << n;
      const ui::Rect field = Field(n).BoundsRect();
      // 2 px around the field and, in the automatic layout, its underline; in the box as it is.
      auto* frame = dynamic_cast<ui::Shape*>(form.FindComponent("FocusFrame"));
      ASSERT_NE(frame, nullptr) << c.layout << n;
      const int bottom = automatic ? field.bottom + 3 : std::min(field.bottom + 2, form.ScrollBox.ClientHeight());
      EXPECT_EQ(frame->BoundsRect(), (ui::Rect{field.left - 2, field.top - 2, field.right + 2, bottom})) << c.layout << n;
      EXPECT_FALSE(form.ScrollBox.VertScrollBarShown()) << c.layout << n;
      const std::vector<ui::Rect> frames = framed();
      ASSERT_EQ(frames.size(), 1u) << c.layout << n;
      EXPECT_LT(frames[0].left, field.left) << c.layout << n;
      EXPECT_LT(frames[0].top, field.top) << c.layout << n;
      EXPECT_GT(frames[0].right, field.right) << c.layout << n;
      Press(ui::vk::Tab);
    }
    Press(ui::vk::F3);
    EXPECT_TRUE(form.grGrid.Focused()) << c.layout;
    EXPECT_TRUE(framed().empty()) << c.layout;
  }
}

// ---------------------------------------------------------------- the result

// The badges stand clear of what they name: beside the tree and the grid, in the strip the two
// leave on their right, and in the fields' box left of its scroll bar, in the room the fields
// leave at the right of the box's client area.
TEST_F(SearchFormTest, TheBadgesStandClearOfCellsAndScrollBars) {
  std::string keys;
  for (int n = 1; n <= 12; ++n) keys += "Param" + std::to_string(n) + ".Title=P" + std::to_string(n) + "\r\n";
  StartOn("ADO", "[B.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=B\r\nAutorun=true\r\nView.FilterOn=G\r\n"
                 "SQL1=with recursive C(X) as (select 1 union all select X + 1 from C where X < 60) "
                 "select X as N, X / 3 as G from C\r\n" + keys);
  engine->ShowTopic("B.dsc");
  ASSERT_TRUE(WaitForSearches());
  TfrmDBSubTopic& form = Form();
  ASSERT_TRUE(form.ScrollBox.VertScrollBarShown());
  ASSERT_TRUE(form.tvPreview.VertScrollBarShown());
  ASSERT_TRUE(form.grGrid.VertScrollBarShown());
  const ui::Point formOrigin = form.ClientOriginInForm();
  auto placed = [&](const ui::Control& c) {
    const ui::Point at = c.OriginInForm();
    return ui::MakeRect(at.x - formOrigin.x, at.y - formOrigin.y, c.Width(), c.Height());
  };
  for (auto [badge, target] : {std::pair<ui::Control*, ui::Control*>{&form.pHintTree, &form.tvPreview},
                               {&form.pHintTable, &form.grGrid}}) {
    const ui::Rect b = placed(*badge), t = placed(*target);
    EXPECT_TRUE(badge->Visible()) << badge->Name();
    EXPECT_TRUE(b.Intersect(t).Empty()) << badge->Name();
    EXPECT_EQ(b.left, t.right) << badge->Name();
    EXPECT_LE(b.right, form.ClientWidth()) << badge->Name();
    EXPECT_EQ(b.top, t.top + (t.Height() - 20) / 2) << badge->Name();
  }
  const ui::Rect f1 = placed(form.pHintParams);
  const ui::Point boxClient = form.ScrollBox.ClientOriginInForm();
  EXPECT_EQ(f1.right, boxClient.x - formOrigin.x + form.ScrollBox.ClientWidth()) << "left of the box's scroll bar";
}

TEST(FormatDuration, WritesOnlyThePartsThatAreThere) {
  struct Case {
    std::uint32_t ms;
    const char* text;
  };
  for (const Case& c : {Case{5, "  5мсек "}, {1235, " 1сек 235мсек "}, {61005, " 1мин  1сек   5мсек "},
                        {3600000, " 1ч   0мсек "}, {0, "  0мсек "}, {216000000, "60ч   0мсек "}}) {
    EXPECT_EQ(Cp1251ToUtf8(TfrmDBSubTopic::FormatDuration(c.ms)), c.text) << c.ms;
  }
}

TEST_F(SearchFormTest, ColumnsFitTheirWidestTitleOrCell) {
  TfrmDBSubTopic& form = ShowRegions();
  // Headless text: 13 px bold titles 7 px a byte, 16 px cells 8 px a byte; 10 px to spare.
  EXPECT_EQ(form.grGrid.Columns()[0].width, 4 * 7 + 10);   // CODE
  EXPECT_EQ(form.grGrid.Columns()[1].width, 5 * 8 + 10);   // Запад
  EXPECT_EQ(form.grGrid.Columns()[2].width, 7 * 8 + 10);   // холодно
}

// The widths that repainting the grid until they hold gives, each painting recording the widest
// cell text it draws: the way the columns were once fitted, and what FitColumnWidths must give.
std::vector<int> WidthsByRepainting(ui::DataGrid& grid) {
  auto trimmed = [](std::string text) {
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
    return text;
  };
  std::vector<int> recorded;
  for (const ui::GridColumn& c : grid.Columns())
    recorded.push_back(ui::CurrentBackend().MeasureText(grid.TitleFont(), trimmed(c.ShownTitle())).cx + 10);
  grid.OnDrawColumnCell = [&](ui::DataGrid& g, ui::Canvas& canvas, const ui::Rect& rect, int column, unsigned state) {
    g.DefaultDrawColumnCell(canvas, rect, column, state);
    canvas.SetFont(g.GetFont());
    const int width = canvas.TextExtent(trimmed(g.CellText(g.DrawingRecord(), column))).cx + 10;
    recorded[column] = std::max(recorded[column], width);
  };
  for (int round = 0; round < 16; ++round) {
    grid.Repaint();
    bool same = true;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
      same = same && recorded[i] == grid.Columns()[i].width;
      grid.SetColumnWidth(i, recorded[i]);
    }
    if (same) break;
  }
  grid.OnDrawColumnCell = nullptr;
  std::vector<int> widths;
  for (const ui::GridColumn& c : grid.Columns()) widths.push_back(c.width);
  return widths;
}

TEST_F(SearchFormTest, ColumnsFitAsRepaintingTheGridFitsThem) {
  // Sixty rows whose texts grow and shrink, in more columns than the grid shows at once.
  StartOn("ADO",
          "[W.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=W\r\nAutorun=true\r\n"
          "SQL1=with recursive C(X) as (select 1 union all select X + 1 from C where X < 60) select X as N, "
          "replace(hex(zeroblob(X)), '00', 'ab') as A, replace(hex(zeroblob(61 - X)), '00', 'cd') as B, "
          "replace(hex(zeroblob(X % 7 + 1)), '00', 'ef') as C, replace(hex(zeroblob(X / 3 + 1)), '00', 'gh') as D, "
          "'e' as E from C\r\n");
  engine->ShowTopic("W.dsc");
  ASSERT_TRUE(WaitForSearches());
  TfrmDBSubTopic& form = Form();
  ui::DataGrid& grid = form.grGrid;
  ASSERT_EQ(grid.ColumnCount(), 6);
  auto setAll = [&](int width) {
    for (int i = 0; i < grid.ColumnCount(); ++i) grid.SetColumnWidth(i, width);
  };
  auto widths = [&] {
    std::vector<int> w;
    for (const ui::GridColumn& c : grid.Columns()) w.push_back(c.width);
    return w;
  };
  for (int top : {0, 40}) {
    grid.SetTopRecord(top);
    for (int start : {64, 5, 400}) {
      setAll(start);
      const std::vector<int> expected = WidthsByRepainting(grid);
      setAll(start);
      form.FitColumnWidths();
      EXPECT_EQ(widths(), expected) << "top " << top << ", columns " << start << " px wide";
    }
  }
  // Sorted: the mark is measured with its title.
  grid.SetTopRecord(0);
  const std::vector<int> before = widths();
  form.SortByField(-2);
  const std::vector<int> sorted = widths();
  for (int i = 0; i < grid.ColumnCount(); ++i) grid.SetColumnWidth(i, before[i]);
  EXPECT_EQ(WidthsByRepainting(grid), sorted);
  // A form that is not showing paints nothing: the titles alone count.
  Window().Hide();
  setAll(64);
  form.FitColumnWidths();
  EXPECT_EQ(widths()[1], ui::CurrentBackend().MeasureText(grid.TitleFont(), "- A").cx + 10);
}

// A column of texts of a megabyte is as wide as the screen (millions of pixels would overflow
// the window system's coordinates), and fitting it measures about a screen's worth of each.
TEST_F(SearchFormTest, AColumnOfMegabyteTextsFitsTheScreenMeasuringOnlyThat) {
  StartOn("ADO", "[L.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=L\r\nAutorun=true\r\n"
                 "SQL1=select CODE, NAME || replace(hex(zeroblob(524288)), '00', 'ab') as BIG, NOTE from REGIONS "
                 "order by CODE\r\n");
  engine->ShowTopic("L.dsc");
  ASSERT_TRUE(WaitForSearches());
  ui::DataGrid& grid = Form().grGrid;
  grid.SetFocus();
  ASSERT_EQ(grid.CellText(0, 1).size(), 1048576u + Cp("Север").size());
  EXPECT_EQ(grid.Columns()[1].width, ui::ScreenSize().cx);
  grid.SetColumnWidth(1, 64);
  backend.ResetTextWork();
  Press(ui::vk::Multiply, ui::ssCtrl);
  EXPECT_EQ(grid.Columns()[1].width, ui::ScreenSize().cx);
  // Three such cells: a screen is 128 of their bytes.
  EXPECT_LT(backend.TextWorkDone().measured, 1000u);
  EXPECT_LT(backend.TextWorkDone().drawn, 1000u);  // the grid painted with its new widths
}

TEST_F(SearchFormTest, NumericPadSortsAndMarksTheTitle) {
  TfrmDBSubTopic& form = ShowRegions();
  form.grGrid.SetSelectedColumn(1);
  Press(ui::vk::Add);
  EXPECT_EQ(Titles(), (Texts{"CODE", "+ NAME", "NOTE"}));
  EXPECT_EQ(GridRows()[0][1], Cp("Запад"));
  EXPECT_EQ(form.SortField(), 2);
  Press(ui::vk::Subtract);
  EXPECT_EQ(Titles(), (Texts{"CODE", "- NAME", "NOTE"}));
  EXPECT_EQ(GridRows()[0][1], Cp("Юг"));
  form.grGrid.SetSelectedColumn(2);
  Press(ui::vk::Add);  // nulls first
  EXPECT_EQ(Titles(), (Texts{"CODE", "NAME", "+ NOTE"}));
  EXPECT_EQ(GridRows()[0][1], Cp("Юг"));
  EXPECT_EQ(form.SortField(), 3);
  EXPECT_EQ(form.grGrid.SelectedColumn(), 2);
}

TEST_F(SearchFormTest, CtrlCAndCtrlInsertCopyTheCellAndEnterWithoutDependencyIsLeftAlone) {
  TfrmDBSubTopic& form = ShowRegions();
  form.grGrid.SetSelectedColumn(1);
  Press(ui::vk::Down);
  Press('C', ui::ssCtrl);
  EXPECT_EQ(backend.ClipboardText(), Cp("Юг"));
  backend.SetClipboard({"", ""});
  Press(ui::vk::Insert, ui::ssCtrl);
  EXPECT_EQ(backend.ClipboardText(), Cp("Юг"));
  int key = ui::vk::Return;
  EXPECT_EQ(Window().KeyDown(form.grGrid, key, 0), ui::vk::Return);  // not consumed
}

// The whole result as it shows leaves with its titles: the sort applied, the sort's mark and
// hidden columns left out; as text and as an HTML table.
TEST_F(SearchFormTest, CtrlShiftCCopiesWhatTheGridShowsWithItsTitles) {
  TfrmDBSubTopic& form = Show("Autorun=true\r\nView1.FieldName=NOTE\r\nView1.Title=");
  ASSERT_TRUE(WaitForSearches());
  form.grGrid.SetFocus();
  form.grGrid.SetSelectedColumn(1);
  Press(ui::vk::Subtract);
  std::string expected = "CODE\tNAME\r\n";
  for (const std::vector<std::string>& row : GridRows()) expected += row[0] + "\t" + row[1] + "\r\n";
  Press('C', ui::ssCtrl | ui::ssShift);
  EXPECT_EQ(backend.ClipboardText(), expected);
  EXPECT_EQ(GridRows()[0][1], Cp("Юг"));
  const std::string html = backend.ClipboardHtml();
  EXPECT_NE(html.find("<tr><th>CODE</th><th>NAME</th></tr>"), std::string::npos) << html;
  EXPECT_NE(html.find("<td>Юг</td>"), std::string::npos) << html;
}

// Ctrl+S asks where, offering the topic's title and the date, and writes CSV with the desktop's
// list separator; a place that cannot be written says why and leaves what was there.
TEST_F(SearchFormTest, CtrlSSavesTheShownResultAsCsvAndAFailedSaveSaysWhy) {
  backend.SetLocale({",", "dd.MM.yyyy", "H:mm:ss", ";"});
  ShowRegions();
  const std::string path = dir.File("regions.csv");
  backend.SetSaveFileAnswer(path);
  Press('S', ui::ssCtrl);
  ASSERT_TRUE(WaitForSave());
  ASSERT_EQ(backend.SaveQuestions().size(), 1u);
  const std::string suggested = backend.SaveQuestions()[0].suggestedName;
  EXPECT_EQ(suggested.rfind("S ", 0), 0u) << suggested;
  EXPECT_EQ(suggested.substr(suggested.size() - 4), ".csv");
  const std::string saved = Slurp(path);
  EXPECT_EQ(saved.rfind("\xEF\xBB\xBF" "CODE;NAME;NOTE\r\n1;", 0), 0u) << saved;
  EXPECT_NE(saved.find("Юг"), std::string::npos) << "UTF-8";

  backend.SetSaveFileAnswer(dir.Path());  // a folder
  Press('S', ui::ssCtrl);
  ASSERT_TRUE(WaitForSave());
  ASSERT_EQ(backend.Errors().size(), 1u);
  EXPECT_EQ(backend.Errors()[0].rfind(Cp("Не удалось сохранить файл: "), 0), 0u) << backend.Errors()[0];
  EXPECT_EQ(Slurp(path), saved);
}

// A large result is saved beside the window: the form waits locked with the gauge, Escape
// stops the save and no file is left; the file that was there stays. Left to run, the save
// replaces it whole.
TEST_F(SearchFormTest, ASaveRunsBesideTheWindowAndEscapeStopsItLeavingNoFile) {
  StartOn("ADO", "[Many.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=Many\r\nAutorun=true\r\n"
                 "SQL1=WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 200000) "
                 "SELECT X AS N, 'row ' || X AS T FROM C\r\n");
  engine->ShowTopic("Many.dsc");
  ASSERT_TRUE(WaitForSearches());
  TfrmDBSubTopic& form = Form();
  ASSERT_EQ(form.dsGrid.RecordCount(), 200000u);
  form.grGrid.SetFocus();
  const std::string path = dir.Write("rows.csv", "what was there");
  auto filesThere = [&] { return std::distance(std::filesystem::directory_iterator(dir.Path()), {}); };
  const auto files = filesThere();
  backend.SetSaveFileAnswer(path);
  Press('S', ui::ssCtrl);
  EXPECT_TRUE(form.Saving());
  EXPECT_TRUE(form.InputLocked());
  EXPECT_TRUE(form.FGauge->Visible());
  Press(ui::vk::Down);  // nothing but Escape meanwhile
  Press(ui::vk::Escape);
  ASSERT_TRUE(WaitForSave());
  EXPECT_FALSE(form.InputLocked());
  EXPECT_FALSE(form.FGauge->Visible());
  EXPECT_TRUE(Window().Visible()) << "the Escape stopped the save, not the topic";
  EXPECT_EQ(form.grGrid.CurrentRecord(), 0);
  EXPECT_EQ(Slurp(path), "what was there");
  EXPECT_EQ(filesThere(), files) << "no part file is left";
  EXPECT_TRUE(backend.Errors().empty());

  Press('S', ui::ssCtrl);
  ASSERT_TRUE(WaitForSave());
  const std::string saved = Slurp(path);
  EXPECT_TRUE(saved.ends_with("200000,row 200000\r\n")) << saved.substr(saved.size() - std::min<size_t>(saved.size(), 40));

  // The topic goes while a save reads its rows: the save lets go of them first.
  Press('S', ui::ssCtrl);
  engine->ClearTopics();
  EXPECT_TRUE(tWorkerThread::WaitForAll(std::chrono::seconds(60)));
  backend.ProcessMessages();  // the save's end finds nobody
}

// A result 300 columns wide, with a cell of a megabyte (Cyrillic, so every byte is converted)
// and null cells, leaves whole: every column with its title, the long cell complete and nulls
// as empty cells, on the clipboard and in the CSV file.
TEST_F(SearchFormTest, AWideResultWithAMegabyteCellAndNullCellsLeavesWhole) {
  backend.SetLocale({",", "dd.MM.yyyy", "H:mm:ss", ";"});
  // The driver takes a statement's Cyrillic only as char(code points).
  std::string sql = "select replace(hex(zeroblob(500000)), '00', char(1070, 1075)) as BIG, NOTE, NULL as ABSENT";
  std::string titles = "BIG\tNOTE\tABSENT", row = "\t\t";
  for (int c = 4; c <= 300; ++c) {
    sql += ", " + std::to_string(c) + " as C" + std::to_string(c);
    titles += "\tC" + std::to_string(c);
    row += "\t" + std::to_string(c);
  }
  StartOn("ADO", "[W.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=W\r\nAutorun=true\r\nSQL1=" + sql +
                     " from REGIONS where CODE = 2\r\n");
  engine->ShowTopic("W.dsc");
  ASSERT_TRUE(WaitForSearches());
  TfrmDBSubTopic& form = Form();
  ASSERT_EQ(form.grGrid.ColumnCount(), 300) << form.lResult.Caption();
  std::string big;
  for (int i = 0; i < 500000; ++i) big += Cp("Юг");
  form.grGrid.SetFocus();

  Press('C', ui::ssCtrl | ui::ssShift);
  const std::string copied = backend.ClipboardText();
  EXPECT_EQ(copied.size(), titles.size() + big.size() + row.size() + 4);
  EXPECT_TRUE(copied == titles + "\r\n" + big + row + "\r\n") << "the clipboard's text differs";
  const std::string html = backend.ClipboardHtml();
  EXPECT_NE(html.find("<th>C300</th></tr><tr><td>ЮгЮг"), std::string::npos);
  EXPECT_NE(html.find("</td><td></td><td></td><td>4</td>"), std::string::npos) << "null cells are empty cells";

  const std::string path = dir.File("wide.csv");
  backend.SetSaveFileAnswer(path);
  Press('S', ui::ssCtrl);
  ASSERT_TRUE(WaitForSave());
  EXPECT_TRUE(backend.Errors().empty());
  std::string csvTitles = titles, csvRow = row, bigUtf8;
  std::replace(csvTitles.begin(), csvTitles.end(), '\t', ';');
  std::replace(csvRow.begin(), csvRow.end(), '\t', ';');
  for (int i = 0; i < 500000; ++i) bigUtf8 += "Юг";
  const std::string saved = Slurp(path);
  EXPECT_EQ(saved.size(), 3 + csvTitles.size() + bigUtf8.size() + csvRow.size() + 4);
  EXPECT_TRUE(saved == "\xEF\xBB\xBF" + csvTitles + "\r\n" + bigUtf8 + csvRow + "\r\n") << "the file differs";
}

// The right button opens the grid's popup menu, and its items act on the grid. (The
// Applications key and F10 stay the main window's: the topics' menu, the last topic again.)
TEST_F(SearchFormTest, TheRightButtonOpensTheGridsMenuWhoseItemsCopy) {
  TfrmDBSubTopic& form = ShowRegions();
  Press(ui::vk::Down);
  std::vector<std::string> captions;
  backend.SetMenuChooser([&](ui::PopupMenu& menu) {
    for (int i = 0; i < menu.Items().Count(); ++i) captions.push_back(menu.Items().Item(i).Caption());
    return &menu.Items().Item(1);  // the row
  });
  const ui::Point at = form.grGrid.ClientOriginInForm();
  backend.MouseDown(Window(), {at.x + 20, at.y + 30}, ui::MouseButton::Right);
  backend.MouseUp(Window(), {at.x + 20, at.y + 30}, ui::MouseButton::Right);
  ASSERT_EQ(captions.size(), 5u);
  EXPECT_EQ(captions[2], Cp("Копировать всё с заголовками\tCtrl+Shift+C"));
  const int row = form.grGrid.CurrentRecord();
  EXPECT_EQ(backend.ClipboardText(), GridRows()[row][0] + "\t" + GridRows()[row][1] + "\t" + GridRows()[row][2]);
}

// A click on a title sorts by its column as numeric-pad + does, a second click the other way;
// the column widens for the mark, so the title shows whole.
TEST_F(SearchFormTest, AClickOnATitleSortsByItsColumnAndASecondTheOtherWay) {
  TfrmDBSubTopic& form = ShowRegions();
  ui::DataGrid& grid = form.grGrid;
  const int plainWidth = grid.Columns()[1].width;
  auto clickTitle = [&](int column) {
    const ui::Rect cell = grid.CellRect(0, column);
    const ui::Point at = grid.ClientOriginInForm();
    backend.Click(Window(), {at.x + cell.left + 20, at.y + 5});
  };
  clickTitle(1);
  EXPECT_EQ(Titles(), (Texts{"CODE", "+ NAME", "NOTE"}));
  EXPECT_EQ(form.SortField(), 2);
  EXPECT_EQ(GridRows()[0][1], Cp("Запад"));
  EXPECT_EQ(grid.Columns()[1].width, std::max(plainWidth, 6 * 7 + 10)) << "\"+ NAME\" in 7 px bold letters";
  clickTitle(1);
  EXPECT_EQ(Titles(), (Texts{"CODE", "- NAME", "NOTE"}));
  EXPECT_EQ(form.SortField(), -2);
  EXPECT_EQ(GridRows()[0][1], Cp("Юг"));
  clickTitle(0);  // another column: ascending, and the first one's mark goes
  EXPECT_EQ(Titles(), (Texts{"+ CODE", "NAME", "NOTE"}));
  EXPECT_EQ(GridRows()[0][0], "1");
  EXPECT_EQ(grid.Columns()[0].width, 6 * 7 + 10);
}

// Numbers show with the desktop's decimal separator, and Ctrl+C copies the cell as it shows;
// the order is the numbers' own.
TEST_F(SearchFormTest, NumbersShowInTheDesktopsWayCopyAsTheyShowAndSortByValue) {
  backend.SetLocale({",", "dd.MM.yyyy", "H:mm:ss"});
  StartOn("ADO", "[N.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=N\r\nAutorun=true\r\n"
                 "SQL1=select CODE, 1000.5 / (CODE * CODE) as SHARE from REGIONS order by CODE\r\n");
  engine->ShowTopic("N.dsc");
  ASSERT_TRUE(WaitForSearches());
  TfrmDBSubTopic& form = Form();
  ui::DataGrid& grid = form.grGrid;
  EXPECT_EQ(GridRows(), (Rows{{"1", "1000,5"}, {"2", "250,125"}, {"3", "111,166666666667"}}));
  EXPECT_EQ(grid.Columns()[1].alignment, ui::Alignment::Right);
  grid.SetFocus();
  grid.SetSelectedColumn(1);
  Press(ui::vk::Down);
  Press('C', ui::ssCtrl);
  EXPECT_EQ(backend.ClipboardText(), "250,125");
  Press(ui::vk::Add);
  EXPECT_EQ(GridRows()[0][1], "111,166666666667");
  EXPECT_EQ(GridRows()[2][1], "1000,5");
}

TEST_F(SearchFormTest, CtrlStarFitsTheColumnsAgain) {
  TfrmDBSubTopic& form = ShowRegions();
  form.grGrid.SetColumnWidth(1, 300);
  Press(ui::vk::Multiply);  // without Ctrl: nothing
  EXPECT_EQ(form.grGrid.Columns()[1].width, 300);
  Press(ui::vk::Multiply, ui::ssCtrl);
  EXPECT_EQ(form.grGrid.Columns()[1].width, 50);
}

}  // namespace
}  // namespace vindra
