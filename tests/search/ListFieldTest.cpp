// List fields and the drop-down selector on the headless backend, driven as the user drives
// them: keys, typed text, focus changes and clicks; the list's drawing read back from the
// recording canvas.
#include <gtest/gtest.h>

#include "base/AnsiText.h"
#include "tests/db/DBTopicFixture.h"

namespace vindra {
namespace {

using test::Cp;
using Texts = std::vector<std::string>;

// A text run drawn in a row of the list: its text, where it starts and its colour.
struct TextRun {
  std::string text;
  // Pixels from the left edge of the row. An item starts at 2 and each character drawn is 8 wide,
  // so the run after a three-letter one starts at 26.
  int x = 0;
  ui::Color color = 0;
  // Lets a test compare a whole row with one EXPECT_EQ: text, position and colour must all agree,
  // and so must the order of the runs.
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// GoogleTest prints the runs of a failed comparison through this operator. The colour goes out in
// hex, and the stream is then set back to decimal, or the numbers printed after it would turn
// hexadecimal too.
std::ostream& operator<<(std::ostream& out, const TextRun& r) {
  return out << "{\"" << r.text << "\", " << r.x << ", " << std::hex << r.color << std::dec << "}";
}

class ListFieldTest : public test::DBTopicTest {
 protected:
  // Starts a one-topic setup whose parameter fields come from `keys`, and returns once the lists
  // read by SQL are filled. Some tests call it again inside a loop, so take fields anew from
  // Form() or List() after each call.
  TfrmDBSubTopic& Show(const std::string& keys) {
    StartOn("ADO", "[S.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=S\r\nSQL1=select CODE, NAME from REGIONS\r\n" + keys +
                       "\r\n");
    engine->ShowTopic("S.dsc");
    EXPECT_TRUE(WaitForSearches());  // the lists are read beside the window
    return Form();
  }
  TfrmDDSelector& Selector() { return Form().Selector(); }
  TEditList& List(int n) { return Field<TEditList>(n); }
  // The selector holds indexes into its source, not texts; they are turned into item texts here,
  // in the order the list shows them. This is the filtered content, whether or not a row fits in
  // the visible part.
  Texts Shown() {
    Texts texts;
    for (int index : Selector().Shown()) texts.push_back((*Selector().Source())[index].text);
    return texts;
  }
  // The runs of text the list's last painting drew in row `row` (counted from its top).
  std::vector<TextRun> RowRuns(int row) {
    // With no painting recorded yet the row counts as having no runs, so a comparison fails with a
    // readable message.
    const ui::RecordingCanvas* painting = backend.LastPainting(Selector().lb);
    std::vector<TextRun> runs;
    if (!painting) return runs;
    // A row is 20 pixels high and its text is drawn at its top edge, so row 2 is made of the text
    // operations at y = 40.
    for (const ui::DrawOp* op : painting->OpsOf(ui::DrawOp::Text))
      if (op->at.y == row * 20) runs.push_back({op->text, op->at.x, op->color});
    return runs;
  }
  ui::Color RowBackground(int row) {
    const ui::RecordingCanvas* painting = backend.LastPainting(Selector().lb);
    // Stays clNone when no fill covers exactly this row. When several do, the last one counts,
    // being the one left visible.
    ui::Color color = ui::clNone;
    for (const ui::DrawOp* op : painting->OpsOf(ui::DrawOp::Fill))
      if (op->rect.top == row * 20 && op->rect.Height() == 20) color = op->color;
    return color;
  }
  // A point of row `row` of the open list, in the selector's coordinates.
  ui::Point ListPoint(int row) {
    // Takes 30 pixels in from the left and the middle of the 20-pixel row. The row need not hold
    // an item: the click test asks for row 5 of a three-item list.
    const ui::Point origin = Selector().lb.ClientOriginInForm();
    return {origin.x + 30, origin.y + row * 20 + 10};
  }

  // The canvas records resolved colours, so the system colours are turned into RGB before they are
  // compared with it.
  const ui::Color text = ui::ColorToRgb(ui::clWindowText);
  const ui::Color highlightText = ui::ColorToRgb(ui::clHighlightText);
  const ui::Color highlight = ui::ColorToRgb(ui::clHighlight);
};

TEST_F(ListFieldTest, TypingOpensTheListUnderTheFieldWithTheMatchesMarked) {
  Show("Param1.Title=Город\r\nParam1.List=1=MOSCOW,2=Moscow,3=SMOSK,4=TVER\r\n");
  ASSERT_TRUE(List(1).Focused());
  Type("mos");  // the field writes capitals
  ASSERT_EQ(List(1).Text(), "MOS");
  TfrmDDSelector& selector = Selector();
  // A match may stand anywhere in the item: MOS opens MOSCOW but is in the middle of SMOSK. TVER
  // has none and is left out.
  ASSERT_TRUE(List(1).IsDroppedDown());
  // The filter ignores letter case; the first item shown is highlighted.
  EXPECT_EQ(Shown(), (Texts{"MOSCOW", "Moscow", "SMOSK"}));
  EXPECT_EQ(selector.lb.ItemIndex(), 0);
  EXPECT_EQ(List(1).SelectedItemText(), "MOSCOW");
  EXPECT_EQ(List(1).SelectedItemPos(), 0);
  // Right under the field, as wide as it, above the window, and the caret stays in the field.
  const ui::Point bottomLeft = List(1).ClientToScreen({0, List(1).Height()});
  EXPECT_EQ(selector.BoundsRect(), ui::MakeRect(bottomLeft.x, bottomLeft.y, List(1).Width(), 200));
  EXPECT_EQ(selector.PopupParent(), &Window());
  EXPECT_TRUE(selector.ShownWithoutActivation());
  EXPECT_TRUE(List(1).Focused());
  EXPECT_EQ(List(1).SelStart(), 3);
  // The component is looked up first, since the cast to a reference needs an object to work on.
  EXPECT_TRUE(Form().FindComponent("DBParam1") && dynamic_cast<ui::SpeedButton&>(*Form().FindComponent("DBParam1")).Down());
  // The match in yellow on the highlighted row, in red on the others.
  EXPECT_EQ(RowBackground(0), highlight);
  // Three characters of 8 pixels after the margin of 2 put COW at 26. The unmatched rest takes the
  // highlight's text colour here and the window's in the rows below.
  EXPECT_EQ(RowRuns(0), (std::vector<TextRun>{{"MOS", 2, ui::clYellow}, {"COW", 2 + 3 * 8, highlightText}}));
  EXPECT_EQ(RowBackground(1), ui::ColorToRgb(ui::clWindow));
  EXPECT_EQ(RowRuns(1), (std::vector<TextRun>{{"Mos", 2, ui::clRed}, {"cow", 2 + 3 * 8, text}}));
  // A match in the middle splits the row into three runs: S at 2, MOS at 10 and K at 10 + 24 = 34.
  EXPECT_EQ(RowRuns(2), (std::vector<TextRun>{{"S", 2, text}, {"MOS", 10, ui::clRed}, {"K", 34, text}}));
  EXPECT_TRUE(RowRuns(3).empty());
  // The two note rows under the list.
  auto& enter = dynamic_cast<ui::Label&>(*selector.FindComponent("p2Label2"));
  auto& esc = dynamic_cast<ui::Label&>(*selector.FindComponent("pNoteLabel2"));
  EXPECT_EQ(enter.Caption(), "Enter");
  EXPECT_TRUE(enter.GetFont().Bold());
  EXPECT_EQ(esc.Caption(), "Esc");
  EXPECT_EQ(dynamic_cast<ui::Label&>(*selector.FindComponent("p2Label3")).Caption(),
            Cp("чтобы скопировать выбранный элемент списка в поле ввода"));
  EXPECT_EQ(selector.p2.Height(), 18);
  EXPECT_EQ(selector.lb.Top() + selector.lb.Height(), selector.p2.Top());
}

TEST_F(ListFieldTest, TheMarkIgnoresLetterCaseAndTakesTheFirstOccurrence) {
  Show("Param1.Title=A\r\nParam1.List=1=ABab,2=xab\r\nParam1.CharCase=0\r\n");
  Type("ab");
  EXPECT_EQ(Shown(), (Texts{"ABab", "xab"}));
  // ABab holds the typed text twice, but only the first two letters are marked; the rest starts at
  // 2 + 16 = 18. The runs keep the item's own letters, not those typed.
  EXPECT_EQ(RowRuns(0), (std::vector<TextRun>{{"AB", 2, ui::clYellow}, {"ab", 18, highlightText}}));
  EXPECT_EQ(RowRuns(1), (std::vector<TextRun>{{"x", 2, text}, {"ab", 10, ui::clRed}}));
}

// The filter folds letter case as the mark does, Cyrillic included: typing in small letters
// finds the names written with capitals, and a strict field keeps the item then chosen.
TEST_F(ListFieldTest, TheFilterIgnoresLetterCaseCyrillicIncluded) {
  Show("Param1.Title=A\r\nParam1.List=" + std::string("1=Воронеж,2=ГАЗПРОМ,3=Газель,4=Тверь") +
       "\r\nParam1.CharCase=0\r\n");
  struct Case {
    const char* typed;
    Texts shown;
  };
  for (const Case& c : {Case{"воронеж", {Cp("Воронеж")}}, Case{"газ", {Cp("ГАЗПРОМ"), Cp("Газель")}},
                        Case{"ВЕРЬ", {Cp("Тверь")}}, Case{"xyz", {}}}) {
    // Typing adds to what the field holds, so each case starts from an empty text.
    List(1).SetText("");
    Type(c.typed);
    EXPECT_EQ(Shown(), c.shown) << c.typed;
  }
  List(1).SetText("");
  // These letters fit only one of the two items that the shorter text found. Enter replaces them
  // with the item's own spelling, and leaving the field then keeps it.
  Type("газел");
  Press(ui::vk::Return);
  EXPECT_EQ(List(1).Text(), Cp("Газель"));
  Press(ui::vk::Tab);
  EXPECT_EQ(List(1).Text(), Cp("Газель"));
}

TEST_F(ListFieldTest, ArrowsMoveTheHighlightWhileTheCaretStaysAndEnterChooses) {
  // Both items contain AB, so the highlight has a second row to move to. The keys 7 and 8 differ
  // from the positions 0 and 1, which tells a key from an index in the checks below.
  Show("Param1.Title=A\r\nParam1.List=7=XABC,8=ABC\r\nParam1.CharCase=0\r\n");
  Type("AB");
  ASSERT_EQ(Shown(), (Texts{"XABC", "ABC"}));
  Press(ui::vk::Down);
  EXPECT_EQ(Selector().lb.ItemIndex(), 1);
  EXPECT_EQ(List(1).Text(), "AB");
  EXPECT_EQ(List(1).SelStart(), 2);
  EXPECT_TRUE(List(1).Focused());
  // The marks follow the highlight: row 1 now has the yellow match and the highlight's text
  // colour.
  EXPECT_EQ(RowRuns(1), (std::vector<TextRun>{{"AB", 2, ui::clYellow}, {"C", 18, highlightText}}));
  Press(ui::vk::Return);
  EXPECT_EQ(List(1).Text(), "ABC");
  EXPECT_EQ(List(1).ItemIndex(), 1);
  EXPECT_EQ(List(1).SelStart(), 3);
  EXPECT_TRUE(List(1).Modified());
  EXPECT_FALSE(Selector().Visible());
  EXPECT_FALSE(dynamic_cast<ui::SpeedButton&>(*Form().FindComponent("DBParam1")).Down());
  EXPECT_FALSE(Form().Searching());  // Enter in the list chooses; it does not search
  EXPECT_EQ(Form().GetParamValue(&List(1), false), "8");

  // Open again: End and Page Up move the highlight, Shift+Home the caret.
  Press(ui::vk::Down);
  ASSERT_TRUE(List(1).IsDroppedDown());
  // The field holds ABC, which both items contain, so a filter by that text would let both through
  // as well.
  EXPECT_EQ(Shown(), (Texts{"XABC", "ABC"}));  // opened by the key: every item
  Press(ui::vk::End);
  EXPECT_EQ(Selector().lb.ItemIndex(), 1);
  Press(ui::vk::Prior);
  EXPECT_EQ(Selector().lb.ItemIndex(), 0);
  Press(ui::vk::Home, ui::ssShift);
  EXPECT_EQ(List(1).SelStart(), 0);
  EXPECT_EQ(Selector().lb.ItemIndex(), 0);
  Press(ui::vk::Back);  // characters and Backspace still edit the field
  EXPECT_TRUE(List(1).IsDroppedDown());
}

TEST_F(ListFieldTest, EnterInAnOpenListWithNothingHighlightedEmptiesTheField) {
  // The field is not strict, so the strict rule for texts that are no item cannot be what empties
  // it.
  Show("Param1.Title=A\r\nParam1.List=1=Moscow\r\nParam1.StrictSelection=false\r\n");
  Type("zz");
  ASSERT_TRUE(List(1).IsDroppedDown());
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(List(1).SelectedItemPos(), TfrmDDSelector::kNoPosition);
  Press(ui::vk::Return);
  EXPECT_EQ(List(1).Text(), "");
  EXPECT_FALSE(List(1).IsDroppedDown());
}

TEST_F(ListFieldTest, EnterWithTheListClosedSearchesUnlessAStrictFieldHoldsANonItem) {
  struct Case {
    const char* keys;
    const char* typed;
    bool opens;
  };
  // Naming Case in the first entry is enough for the compiler to deduce the type of the list. Only
  // a non-empty text that is no item holds the search back in a strict field; moscow passes
  // because the comparison ignores letter case.
  for (const Case& c : {Case{"", "Kazan", true}, {"Param1.StrictSelection=false\r\n", "Kazan", false},
                        {"", "", false}, {"", "moscow", false}}) {
    Show(std::string("Param1.Title=A\r\nParam1.List=1=Moscow\r\nParam1.AutoDropDown=false\r\n") + c.keys);
    Type(c.typed);
    ASSERT_FALSE(List(1).IsDroppedDown());  // typing leaves it closed
    Press(ui::vk::Return);
    EXPECT_EQ(List(1).IsDroppedDown(), c.opens) << c.keys << c.typed;
    EXPECT_EQ(Form().Searching(), !c.opens) << c.keys << c.typed;
    if (c.opens) {
      EXPECT_TRUE(Shown().empty());  // filtered by the text
    }
    // Lets a search that Enter started finish before the next round shows the topic again.
    ASSERT_TRUE(WaitForSearches());
  }
}

TEST_F(ListFieldTest, LeavingAStrictFieldEmptiesATextThatIsNoItem) {
  Show("Param1.Title=A\r\nParam1.List=1=Moscow\r\n"
       "Param2.Title=B\r\nParam2.List=1=Moscow\r\nParam2.StrictSelection=false\r\n");
  Type("Kaz");
  Press(ui::vk::Tab);  // closes the list the typing opened
  EXPECT_TRUE(List(1).Focused());
  Press(ui::vk::Tab);
  EXPECT_EQ(List(1).Text(), "");
  EXPECT_FALSE(Selector().Visible());
  EXPECT_TRUE(List(2).Focused());
  Type("Kaz");
  Press(ui::vk::Tab, ui::ssShift);
  // As with Tab, the first press only closes the list opened by typing and the second one leaves.
  // The field that is not strict keeps its text.
  Press(ui::vk::Tab, ui::ssShift);
  EXPECT_TRUE(List(1).Focused());
  EXPECT_EQ(List(2).Text(), "KAZ");
}

TEST_F(ListFieldTest, EscapeClosesTheOpenListFirstAndThenTheTopic) {
  Show("Param1.Title=A\r\nParam1.List=1=Moscow\r\n");
  Press(ui::vk::Down);
  ASSERT_TRUE(List(1).IsDroppedDown());
  Press(ui::vk::Escape);
  EXPECT_FALSE(List(1).IsDroppedDown());
  EXPECT_TRUE(Window().Visible());
  EXPECT_TRUE(List(1).Focused());
  // With the list already closed, the same key now reaches the window and closes it.
  Press(ui::vk::Escape);
  EXPECT_FALSE(Window().Visible());
}

TEST_F(ListFieldTest, DownOrAltDownOpenTheListAndTabClosesIt) {
  Show("Param1.Title=A\r\nParam1.List=1=Moscow,2=Kazan\r\nParam2.Title=B\r\n");
  auto& button = dynamic_cast<ui::SpeedButton&>(*Form().FindComponent("DBParam1"));
  // Ctrl or Shift alone with Down must not open the list. Alt opens it even together with Ctrl, as
  // the next loop shows.
  for (ui::ShiftState shift : {ui::ShiftState{ui::ssCtrl}, ui::ShiftState{ui::ssShift}}) {
    Press(ui::vk::Down, shift);
    EXPECT_FALSE(List(1).IsDroppedDown()) << shift;
  }
  for (ui::ShiftState shift : {ui::ShiftState{0}, ui::ShiftState{ui::ssAlt}, ui::ShiftState{ui::ssAlt | ui::ssCtrl}}) {
    Press(ui::vk::Down, shift);
    EXPECT_TRUE(List(1).IsDroppedDown()) << shift;
    EXPECT_TRUE(button.Down());
    EXPECT_EQ(Shown(), (Texts{"Moscow", "Kazan"}));
    // Each round must end with the list closed and the focus still here, or the next Down would
    // move the highlight instead of opening the list.
    Press(ui::vk::Tab);  // closes the list and stays
    EXPECT_FALSE(List(1).IsDroppedDown());
    EXPECT_FALSE(button.Down());
    EXPECT_TRUE(List(1).Focused());
  }
  Press(ui::vk::Tab);
  EXPECT_TRUE(Field(2).Focused());
}

TEST_F(ListFieldTest, AClickChoosesAnItemAndOneBelowTheLastChoosesTheLast) {
  for (int row : {1, 5}) {
    // The topic is shown anew for each row, so the second click starts from an empty field and a
    // full list.
    Show("Param1.Title=A\r\nParam1.List=1=Moscow,2=Kazan,3=Tver\r\nParam1.CharCase=0\r\nParam2.Title=B\r\n");
    Press(ui::vk::Down);
    ASSERT_EQ(Shown().size(), 3u);
    backend.Click(Selector(), ListPoint(row));
    EXPECT_EQ(List(1).Text(), row == 1 ? "Kazan" : "Tver");
    EXPECT_EQ(List(1).ItemIndex(), row == 1 ? 1 : 2);
    EXPECT_FALSE(List(1).IsDroppedDown());
    EXPECT_TRUE(List(1).Focused());  // the list never takes the focus
    EXPECT_EQ(Selector().ActiveControl(), nullptr);
  }
  // Opened again, the list shows what matches the field's text.
  Press(ui::vk::Down);
  // The last round clicked row 5, which chose Tver, and that text now filters the list down to one
  // item.
  EXPECT_EQ(Shown(), (Texts{"Tver"}));
}

TEST_F(ListFieldTest, TheDropDownButtonTogglesTheListAndBringsTheFocus) {
  Show("Param1.Title=A\r\nParam1.List=1=Moscow\r\nParam2.Title=B\r\n");
  // The focus starts on the other field, so the click itself has to bring it to the list field.
  Field(2).SetFocus();
  auto& button = dynamic_cast<ui::SpeedButton&>(*Form().FindComponent("DBParam1"));
  const ui::Point origin = button.OriginInForm();
  const ui::Point centre{origin.x + 10, origin.y + 10};
  backend.Click(Window(), centre);
  EXPECT_TRUE(List(1).Focused());
  EXPECT_TRUE(List(1).IsDroppedDown());
  EXPECT_TRUE(button.Down());
  backend.Click(Window(), centre);
  EXPECT_FALSE(List(1).IsDroppedDown());
  EXPECT_FALSE(button.Down());
}

TEST_F(ListFieldTest, TheSharedListFollowsTheFocus) {
  Show("Param1.Title=A\r\nParam1.List=1=Moscow\r\nParam1.CharCase=0\r\nParam2.Title=B\r\nParam2.List=1=Kazan,2=Tver\r\n");
  Type("Mo");
  ASSERT_EQ(Shown(), (Texts{"Moscow"}));
  Press(ui::vk::Tab);
  EXPECT_FALSE(Selector().Visible());
  // The first Tab only closed the list; this one moves on to the second field.
  Press(ui::vk::Tab);
  ASSERT_TRUE(List(2).Focused());
  Press(ui::vk::Down);
  EXPECT_EQ(Selector().Attached(), &List(2));
  // The Mo typed in the first field must not filter here: the second field is empty, so both of
  // its items appear.
  EXPECT_EQ(Shown(), (Texts{"Kazan", "Tver"}));
  EXPECT_EQ(Selector().Left(), List(2).ClientToScreen({0, 0}).x);
  EXPECT_EQ(Selector().Top(), List(2).ClientToScreen({0, 20}).y);
}

// The first lookup row gives a code-typed list its key as initial value; texts that look like
// keys must not choose another item.
TEST_F(ListFieldTest, TheInitialValueOfACodeTypedListIsFoundByItsKey) {
  Show("Param1.Title=A\r\nParam1.Type=stringvalues\r\n"
       "Param1.SQL=select CODE, cast(4 - CODE as varchar(5)) from REGIONS order by CODE\r\n"
       "Param2.Title=B\r\nParam2.Type=strings\r\n"
       "Param2.SQL=select CODE, cast(4 - CODE as varchar(5)) from REGIONS order by CODE\r\n"
       "Param3.Title=C\r\nParam3.List=A=Alpha,B=Beta\r\nParam3.Value=b\r\n"
       "Param4.Title=D\r\nParam4.Type=strings\r\nParam4.List=A=Alpha,B=Beta\r\nParam4.Value=beta\r\n");
  // The row with CODE 1 has the text 4 - 1 = 3. A region with CODE 3 would have the text 1, so
  // looking for the initial key among the texts could choose that row instead.
  EXPECT_EQ(List(1).ItemIndex(), 0);
  EXPECT_EQ(List(1).Text(), "3");
  EXPECT_EQ(Form().GetParamValue(&List(1), false), "1");
  // The same rows in a list of type strings: the first item is chosen again, but the value given
  // is its text, 3, rather than its key.
  EXPECT_EQ(List(2).ItemIndex(), 0);
  EXPECT_EQ(Form().GetParamValue(&List(2), false), "3");
  EXPECT_EQ(List(3).Text(), "BETA");
  // The initial value b finds the key B in spite of its case, and the value comes back as the key
  // is written. The strings list below finds beta by text and gives Beta.
  EXPECT_EQ(Form().GetParamValue(&List(3), false), "B");
  EXPECT_EQ(Form().GetParamValue(&List(4), false), "Beta");
}

TEST_F(ListFieldTest, AHundredThousandChoicesAreFilteredAndChosen) {
  Show("Param1.Title=A\r\nParam1.CharCase=0\r\nParam1.AutoSelectFirstResult=false\r\n"
       "Param1.SQL=with recursive C(X) as (select 0 union all select X + 1 from C where X < 99999) "
       "select X, 'Item ' || X from C\r\n");
  ASSERT_EQ(List(1).Items().size(), 100000u);
  Type("99");
  // The field starts empty, as the first result is not selected, so 99 is the whole filter. The
  // prefix has no digits, so the items expected are the numbers containing 99, in ascending order.
  Texts expected;
  for (int i = 0; i < 100000; ++i)
    if (std::to_string(i).find("99") != std::string::npos) expected.push_back("Item " + std::to_string(i));
  EXPECT_EQ(Shown(), expected);
  Press(ui::vk::Next);
  // The matches run 99, 199, 299 and so on, which puts Item 899 at position 8.
  EXPECT_EQ(Selector().lb.ItemIndex(), 8);  // a page of eight rows on
  Press(ui::vk::Return);
  EXPECT_EQ(List(1).Text(), expected[8]);
  // Cutting the five characters of the prefix from the text leaves the number, which is the item's
  // key.
  EXPECT_EQ(Form().GetParamValue(&List(1), false), expected[8].substr(5));
}

TEST_F(ListFieldTest, ALongItemIsDrawnAsFarAsTheRowGoes) {
  Show("Param1.Title=A\r\nParam1.CharCase=0\r\nParam1.AutoSelectFirstResult=false\r\n"
       "Param1.SQL=select 1, 'xy' || 'MATCH' || replace(hex(zeroblob(5120)), '00', 'ab') from REGIONS where CODE = 1\r\n");
  // The blob's 5120 bytes give 10240 hex digits, and each pair 00 becomes ab, so the length stays
  // 10240. The 7 are xy and MATCH.
  ASSERT_EQ(List(1).Items()[0].text.size(), 7u + 10240u);
  Type("MATCH");
  ASSERT_EQ(Shown().size(), 1u);
  const std::vector<TextRun> runs = RowRuns(0);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (TextRun{"xy", 2, highlightText}));
  EXPECT_EQ(runs[1], (TextRun{"MATCH", 18, ui::clYellow}));
  // The tail is cut before it is drawn: no more characters than the list has pixels in width,
  // instead of all 10240.
  EXPECT_LE(runs[2].text.size(), static_cast<size_t>(Selector().lb.ClientWidth()));
}

TEST_F(ListFieldTest, KeysRepeatedInOtherLetterCaseShowTheirFirstText) {
  Show("Param1.Title=A\r\nParam1.List=a=Alpha,A=Other,b=Beta\r\nParam1.CharCase=0\r\n");
  EXPECT_EQ(FieldChoices(1), "a=Alpha,A=Other,b=Beta");
  Press(ui::vk::Down);
  // The texts are looked up by key without regard to case, so the second item shows the text of
  // the first key a, and Other never appears.
  EXPECT_EQ(Shown(), (Texts{"Alpha", "Alpha", "Beta"}));
  Press(ui::vk::Down);
  Press(ui::vk::Return);
  // The two rows look alike, so the choice must be kept by position: the second row gives its own
  // key A, not the a of the first item with that text.
  EXPECT_EQ(List(1).ItemIndex(), 1);
  EXPECT_EQ(Form().GetParamValue(&List(1), false), "A");
}

}  // namespace
}  // namespace vindra
