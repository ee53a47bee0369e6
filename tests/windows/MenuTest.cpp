/*
 * Checks how the sections of the settings file become the window's popup menu, and what choosing
 * an item does. Each test writes its sections through Start, then either calls BuildMenu to
 * inspect the items alone or opens the menu by ShowMenu, a key or the empty topic name. An item's
 * hint carries the section it opens, which is either another menu level or a topic. Several tests
 * feed in cyclic, very deep or fast-growing menus, and check both where the building stops and
 * what the log says about it. The rest covers drawing, scaling and rereading the file.
 */
#include "tests/windows/WindowsFixture.h"

#include "support/uLog.h"
#include "support/uTranslatorStrings.h"

namespace vindra {
namespace {
using test::Cp;
using test::WindowsTest;
using Strings = std::vector<std::string>;

// The name of the sub-menu section of level k, "L<k>.menu" (built by appending: GCC 12 warns
// wrongly about a literal concatenated with a temporary).
std::string Level(int k) { return std::string(1, 'L').append(std::to_string(k)).append(".menu"); }

// Takes the direct children only; nested levels need a call of their own.
Strings Captions(ui::MenuItem& parent) {
  Strings out;
  for (int i = 0; i < parent.Count(); ++i) out.push_back(parent.Item(i).Caption());
  return out;
}

TEST_F(WindowsTest, MenuItemsAreNumberedPerSectionAndNestSubMenus) {
  std::string main = "[Main]\r\n";
  // Eleven items, one more than there are digits to number them with.
  for (int i = 1; i <= 11; ++i) main += "Item " + std::to_string(i) + "=T" + std::to_string(i) + ".dsc\r\n";
  main += "Lists=Lists.menu\r\n[Lists.menu]\r\nFirst=A.dsc\r\nSame=B.dsc\r\nSame=C.dsc\r\nNoEquals\r\n";
  Start(main);
  TMainVdrWindow& w = Window();
  w.ShowMenu();
  ASSERT_EQ(backend.Menus().size(), 1u);
  // The menu opens at the top left corner of the client area, in screen coordinates.
  EXPECT_EQ(backend.Menus()[0].at, w.pnlClientSite.ClientToScreen({0, 0}));
  ui::MenuItem& root = w.FPopupMenu.Items();
  // The tenth item gets the digit 0, and later ones get neither digit nor ampersand.
  EXPECT_EQ(Captions(root), (Strings{"&1  Item 1", "&2  Item 2", "&3  Item 3", "&4  Item 4", "&5  Item 5", "&6  Item 6",
                                     "&7  Item 7", "&8  Item 8", "&9  Item 9", "&0  Item 10", "Item 11", "Lists"}));
  EXPECT_EQ(root.Item(0).Hint(), "T1.dsc");
  ui::MenuItem& lists = root.Item(11);
  // Numbering starts again in each section. A line without an equals sign still takes a number,
  // but has an empty caption and opens no section.
  EXPECT_EQ(Captions(lists), (Strings{"&1  First", "&2  Same", "&3  Same", "&4  "}));
  EXPECT_EQ(lists.Item(2).Hint(), "B.dsc");  // a repeated key opens its first line's section
  EXPECT_EQ(lists.Item(3).Hint(), "");
  // An item that opens a sub-menu is no choice in itself, so only the items inside it react to a
  // click.
  EXPECT_FALSE(lists.OnClick);
  EXPECT_TRUE(lists.Item(0).OnClick);
}

TEST_F(WindowsTest, ChoosingAnItemShowsTheTopicAndNamesItInTheCaptionBar) {
  Start("[Main]\r\nКоды=Codes.dsc\r\nВиндра: справка=Help.dsc\r\n[Codes.dsc]\r\nBaseType=RTF\r\nFileName=x.rtf\r\n"
        "[Help.dsc]\r\nBaseType=RTF\r\nFileName=y.rtf\r\n");
  TMainVdrWindow& w = Window();
  backend.SetMenuChooser([](ui::PopupMenu& m) { return &m.Items().Item(0); });
  w.ShowMenu();
  ASSERT_NE(engine->CurrentTopic(), nullptr);
  EXPECT_EQ(engine->CurrentTopic()->Name(), "Codes.dsc");
  // The caption bar shows the item's caption with its digit and ampersand, after the title word.
  EXPECT_EQ(w.pnlCaption.Caption(), Cp("Виндра - &1  Коды"));
  // A caption that holds the title word in any letter case stands alone.
  backend.SetMenuChooser([](ui::PopupMenu& m) { return &m.Items().Item(1); });
  w.ShowMenu();
  EXPECT_EQ(w.pnlCaption.Caption(), Cp("&2  Виндра: справка"));
  EXPECT_EQ(engine->CurrentTopic()->Name(), "Help.dsc");
}

TEST_F(WindowsTest, ASingleItemIsChosenWithoutAPopup) {
  Start("[Main]\r\nКоды=Codes.dsc\r\n[Codes.dsc]\r\nBaseType=RTF\r\nFileName=x.rtf\r\n");
  engine->ShowTopic("");  // the menu topic
  EXPECT_TRUE(backend.Menus().empty());
  ASSERT_NE(engine->CurrentTopic(), nullptr);
  EXPECT_EQ(Window().pnlCaption.Caption(), Cp("Виндра - &1  Коды"));

  // A single item is taken at once even when it opens a sub-menu. No topic results, but the
  // section is remembered as the last one.
  Start("[Main]\r\nLists=Lists.menu\r\n[Lists.menu]\r\nA=A.dsc\r\n");
  engine->ShowTopic("");
  EXPECT_TRUE(backend.Menus().empty());
  EXPECT_EQ(engine->CurrentTopic(), nullptr);
  EXPECT_EQ(Window().LastTopic(), "Lists.menu");
}

TEST_F(WindowsTest, MenusThatCannotBeShownEndQuietly) {
  struct Case {
    const char* file;
    size_t popups;
  };
  // In the third case the only item has an empty section name, which is also the name of the menu
  // topic, so choosing it would open the menu again without end. The last case has two top items,
  // so it pops up once and closes without a choice.
  for (Case c : {Case{"", 0}, Case{"[Main]\r\n", 0},
                 Case{"[Main]\r\nNoEquals\r\n", 0},  // a single item leading back to the menu does not loop
                 Case{"[Main]\r\nLoop=A.menu\r\nOther=X.dsc\r\n[A.menu]\r\nB=B.menu\r\n[B.menu]\r\nBack=a.menu\r\nT=T.dsc\r\n",
                      1}}) {
    // The backend keeps its records across the cases, so only the difference counts.
    const size_t before = backend.Menus().size();
    Start(c.file);
    engine->ShowTopic("");
    EXPECT_EQ(backend.Menus().size() - before, c.popups) << c.file;
    EXPECT_TRUE(Window().Visible());
    engine.reset();
  }
}

TEST_F(WindowsTest, AMenuThatContainsItselfStopsThereAndKeepsTheRest) {
  // The cycle is closed by "a.menu", spelled unlike the section "A.menu", so it is found only if
  // letter case is ignored.
  Start("[Main]\r\nLoop=A.menu\r\nOther=X.dsc\r\n[A.menu]\r\nB=B.menu\r\n[B.menu]\r\nBack=a.menu\r\nT=T.dsc\r\n");
  StartLog();
  TMainVdrWindow& w = Window();
  w.ShowMenu();
  ui::MenuItem& root = w.FPopupMenu.Items();
  EXPECT_EQ(Captions(root), (Strings{"&1  Loop", "&2  Other"}));
  // The first step opens A.menu through "Loop", and the second opens B.menu.
  ui::MenuItem& b = root.Item(0).Item(0);
  EXPECT_EQ(Captions(b), (Strings{"&1  Back", "&2  T"}));
  // The item that would repeat stays in the menu as a leaf, and its neighbour "T" is kept as well.
  EXPECT_EQ(b.Item(0).Count(), 0);  // the cycle is cut here
  StopLog();
  EXPECT_NE(LogText().find("Menu section a.menu contains itself"), std::string::npos) << LogText();
}

// Counts all items below the parent at any depth, but not the parent itself.
int CountItems(const ui::MenuItem& parent) {
  int n = parent.Count();
  for (int i = 0; i < parent.Count(); ++i) n += CountItems(parent.Item(i));
  return n;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Moving on by one character means that overlapping matches would count too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(WindowsTest, NestedMenusStopAtTheDepthLimitWithOneLogRecord) {
  // L1 opens L2 opens ... L40: every level beyond the limit is left out.
  std::string file = "[Main]\r\nDeep=L1.menu\r\nTopic=T.dsc\r\n";
  // With the main section this makes 41 levels, so the test has something to cut only while the
  // limit is 40 or less.
  for (int k = 1; k <= 40; ++k)
    file.append(1, '[').append(Level(k)).append("]\r\nNext=").append(Level(k + 1)).append("\r\nTopic=T.dsc\r\n");
  Start(file);
  StartLog();
  TMainVdrWindow& w = Window();
  w.BuildMenu();
  // Starts at 1 because the root list is itself a level.
  int levels = 1;
  const ui::MenuItem* menu = &w.FPopupMenu.Items();
  while (menu->Item(0).Count() > 0) {
    menu = &menu->Item(0);
    ++levels;
    // The cast is needed only because Captions takes a non-const item; nothing is changed.
    EXPECT_EQ(Captions(const_cast<ui::MenuItem&>(*menu)), (Strings{"&1  Next", "&2  Topic"}));
  }
  EXPECT_EQ(levels, kMaxMenuDepth);
  // The first item of the root list opens L1, that of the second list opens L2, and so on, so the
  // last list kept ends with an item that names the section at the limit.
  EXPECT_EQ(menu->Item(0).Hint(), Level(kMaxMenuDepth));  // stays, without its items
  StopLog();
  EXPECT_EQ(CountOf(LogText(), "lies deeper than"), 1u) << LogText();
  EXPECT_NE(LogText().find(std::string("Menu section ").append(Level(kMaxMenuDepth)).append(" lies deeper")), std::string::npos);
}

TEST_F(WindowsTest, SharedSubMenusStopAtTheItemLimitWithTheUpperLevelsWhole) {
  // Two items open L1, and each L<k> names L<k+1> twice: 2^18 items without a limit.
  std::string file = "[Main]\r\nA=L1.menu\r\nB=L1.menu\r\n";
  for (int k = 1; k <= 17; ++k) {
    const std::string next = Level(k + 1);
    file.append(1, '[').append(Level(k)).append("]\r\nX=").append(next).append("\r\nY=").append(next).append("\r\n");
  }
  Start(file);
  StartLog();
  TMainVdrWindow& w = Window();
  w.BuildMenu();
  ui::MenuItem& root = w.FPopupMenu.Items();
  // The limit is reached exactly: the last section is filled as far as there is room rather than
  // dropped whole.
  EXPECT_EQ(CountItems(root), kMaxMenuItems);
  // Levels are filled from the top: both top items open their whole first levels.
  EXPECT_EQ(Captions(root), (Strings{"&1  A", "&2  B"}));
  EXPECT_EQ(Captions(root.Item(1)), (Strings{"&1  X", "&2  Y"}));
  EXPECT_EQ(Captions(root.Item(1).Item(1)), (Strings{"&1  X", "&2  Y"}));
  StopLog();
  EXPECT_EQ(CountOf(LogText(), "the rest of the menu is left out"), 1u) << LogText();
  // Filling level by level, the root gives 2 items and the copies of L1 to L7 add 4, 8 and so on
  // up to 256, which makes 510. The 256 copies of L8 would add 512 more and reach 1022, so the
  // limit falls within L8.
  EXPECT_NE(LogText().find("Menu section L8.menu goes past the menu's 1000 items"), std::string::npos) << LogText();
}

TEST_F(WindowsTest, MenuItemsAreDrawnWithTheHotDigitInRed) {
  Start("[Main]\r\nCodes=C.dsc\r\nAbcb=&b.dsc\r\n");
  TMainVdrWindow& w = Window();
  w.BuildMenu();
  struct Case {
    int item;
    bool selected;
    Strings texts;
    std::vector<ui::Color> colors;
  };
  const ui::Color text = backend.SystemColorRgb(8), highlightText = backend.SystemColorRgb(14);
  ui::MenuItem& root = w.FPopupMenu.Items();
  // The coloured run is the first place where the hot character occurs in the text. "Abcb" is
  // therefore split into "A", "b" and "cb", not at its last letter.
  root.Item(1).SetCaption("Abc&b");  // the hot character also stands earlier
  // Colours hold red in the lowest byte, so 0x0000FF is red and 0x00FFFF, used on a selected item,
  // is yellow.
  for (Case c : {Case{0, false, {"1", "  Codes"}, {0x0000FF, text}},
                 Case{0, true, {"1", "  Codes"}, {0x00FFFF, highlightText}},
                 Case{1, false, {"A", "b", "cb"}, {text, 0x0000FF, text}}}) {
    ui::RecordingCanvas canvas(200, 30);
    w.DrawMenuItem(root.Item(c.item), canvas, ui::MakeRect(0, 5, 200, 20), c.selected);
    auto runs = canvas.OpsOf(ui::DrawOp::Text);
    ASSERT_EQ(runs.size(), c.texts.size());
    int x = 8;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i]->text, c.texts[i]);
      EXPECT_EQ(runs[i]->color, c.colors[i]) << i;
      // The text starts 8 pixels in and 2 below the item's top at 5, and each run begins where the
      // one before it ended.
      EXPECT_EQ(runs[i]->at, (ui::Point{x, 7}));
      EXPECT_EQ(runs[i]->fontName, "Verdana");
      EXPECT_TRUE(runs[i]->bold);
      // Text is drawn without a background of its own, so the single fill shows through behind it.
      EXPECT_EQ(runs[i]->background, ui::clNone);
      x += canvas.TextWidth(c.texts[i]);
    }
    auto fills = canvas.OpsOf(ui::DrawOp::Fill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->color, backend.SystemColorRgb(c.selected ? 13 : 5));
  }
  int width = 0, height = 0;
  ui::RecordingCanvas canvas(10, 10);
  w.MeasureMenuItem(root.Item(0), canvas, width, height);
  // The ampersand is measured although it is not drawn, so the item comes out slightly wider than
  // its text.
  EXPECT_EQ(width, canvas.TextWidth("&1  Codes"));
  EXPECT_EQ(height, canvas.TextHeight("&1  Codes") + 4);
  EXPECT_EQ(canvas.GetFont().Name(), "Verdana");
}

// At 144 pixels per inch the window's bars, their fonts and the menu's items are those of 96
// scaled by 1.5 (rounded as the window system rounds): the 10-point item font is 20 pixels high.
TEST_F(WindowsTest, TheWindowAndItsMenuScaleWithTheScreen) {
  // Set before Start, so that the window is created at this resolution.
  backend.SetPixelsPerInch(144);
  Start("[Main]\r\nCodes=C.dsc\r\n");
  TMainVdrWindow& w = Window();
  // 25 * 1.5 = 37.5, which rounds up to 38. The font height below rounds away from zero in the
  // same way, from -22.5 to -23.
  EXPECT_EQ(w.pnlCaption.Height(), 38);
  EXPECT_EQ(w.pnlCaption.GetFont().Height(), -23);
  EXPECT_EQ(w.StatusBar.Height(), 44);
  EXPECT_EQ(w.StatusBar.GetFont().Height(), -20);
  EXPECT_EQ(w.StatusBar.GetPanel(0).width, 375);
  EXPECT_EQ(w.GetFont().Height(), -24);
  w.BuildMenu();
  ui::MenuItem& item = w.FPopupMenu.Items().Item(0);
  int width = 0, height = 0;
  ui::RecordingCanvas measuring(10, 10);
  w.MeasureMenuItem(item, measuring, width, height);
  EXPECT_EQ(measuring.GetFont().PixelHeight(), 20);
  // The margin of 4 pixels scales to 6.
  EXPECT_EQ(height, 20 + 6);
  EXPECT_EQ(width, measuring.TextWidth("&1  Codes"));
  ui::RecordingCanvas canvas(300, 40);
  w.DrawMenuItem(item, canvas, ui::MakeRect(0, 5, 300, height), false);
  auto runs = canvas.OpsOf(ui::DrawOp::Text);
  ASSERT_FALSE(runs.empty());
  // The left offset of 8 becomes 12, and the 2 pixels below the item's top at 5 become 3.
  EXPECT_EQ(runs[0]->at, (ui::Point{12, 8}));
}

// The menu reads the topics again; the topic on show stays until an item is chosen, so a menu
// closed without a choice leaves it, and the caption bar, as they were.
TEST_F(WindowsTest, BuildingTheMenuRereadsTheTopicsAndOnlyAChoiceDropsTheCurrentOne) {
  Start("[Main]\r\nA=A.dsc\r\nB=B.dsc\r\n[A.dsc]\r\nBaseType=RTF\r\n");
  engine->ShowTopic("A.dsc");
  tCustomTopic* shown = engine->CurrentTopic();
  ASSERT_NE(shown, nullptr);
  Window().pnlCaption.SetCaption("A");
  // The file changes while the engine is running: B.dsc goes and New.dsc comes, so a menu built
  // from the old contents would be noticed.
  dir.Write("Vindra.ini", "[Main]\r\nA=A.dsc\r\nNew=New.dsc\r\n[A.dsc]\r\nBaseType=RTF\r\n[New.dsc]\r\nBaseType=RTF\r\n");
  // The Pause key opens the menu. Without a chooser it closes again with nothing chosen.
  backend.PressKey(Window(), ui::vk::Pause);
  ASSERT_EQ(backend.Menus().size(), 1u);
  // The same object, not a new topic with the same name.
  EXPECT_EQ(engine->CurrentTopic(), shown);
  EXPECT_EQ(engine->Topics(), (Strings{"A.dsc", "New.dsc"}));
  EXPECT_EQ(Window().pnlCaption.Caption(), "A");
  backend.SetMenuChooser([](ui::PopupMenu& m) { return &m.Items().Item(1); });
  backend.PressKey(Window(), ui::vk::Pause);
  ASSERT_NE(engine->CurrentTopic(), nullptr);
  EXPECT_EQ(engine->CurrentTopic()->Name(), "New.dsc");
  EXPECT_EQ(Window().pnlCaption.Caption(), Cp("Виндра - &2  New"));
}

}  // namespace
}  // namespace vindra
