/*
 * Writes small language files to a temporary directory, applies them to a form full of controls
 * and checks which texts change. Each control starts with a designed text, so a value left alone
 * can be told from a translated one. The lines of a section address either the form's own property
 * or a component by name, and the cases cover quoting, escapes, list splitting, letter case and
 * lines that must be ignored. The character set is tested apart from the texts, because it follows
 * its own rules on how far it reaches.
 */
#include "base/AnsiText.h"
#include "support/imGauge.h"
#include "support/uTranslatorWorks.h"
#include "tests/common/TempDir.h"
#include "tests/ui/UiFixture.h"
#include "ui/ComCtrls.h"

namespace vindra::ui::test {
namespace {

class TranslateTest : public UiTest {
 protected:
  vindra::test::TempDir dir;
  StatusBar& bar = Add<StatusBar>("StatusBar");
  Panel& caption = Add<Panel>("pnlCaption");
  // Its parent is the caption panel, which makes it a grandchild of the form for the character set
  // test.
  Label& count = Add<Label>("lblCount", &caption);
  ListView& columns = Add<ListView>("lvColumns");
  ListBox& list = Add<ListBox>("lb");
  ComboBox& combo = Add<ComboBox>("cb");
  RichEdit& memo = Add<RichEdit>("memo");
  Edit& edit = Add<Edit>("edt");
  TimGauge& gauge = Add<TimGauge>("gauge");

  void SetUp() override {
    form->SetName("MainVdrWindow");
    form->SetCaption("Designed");
    bar.AddPanel(250, "p0");
    bar.AddPanel(50, "p1");
    bar.AddPanel(50, "p2");
    caption.SetCaption("Designed caption");
    columns.AddColumn("c0");
    columns.AddColumn("c1");
    columns.AddColumn("c2");
    list.Items().Assign({"l0", "l1"});
    combo.Items().Assign({"a", "b", "c"});
    combo.SetItemIndex(2);
    memo.SetText("m0\r\nm1");
    Font own;
    own.SetName("Tahoma");
    count.SetFont(own);  // a grandchild with a font of its own
  }
  // Runs before the fixture's members are destroyed, so the form and the directory still exist.
  void TearDown() override { uTranslatorWorks::Finalize(); }

  // With an empty section name the translation uses the section named after the form, here
  // MainVdrWindow.
  void Translate(const std::string& lng, std::string_view section = "") {
    SetLanguageFile(dir.Write("Vindra.lng", lng));
    TranslateForm(form.get(), section);
  }
};

TEST_F(TranslateTest, FormSectionSetsStringsListsPanelsAndColumns) {
  Translate(
      "[Common]\r\nCharSet=$CC\r\n"
      "[MainVdrWindow]\r\n"
      "Caption=Title\\tone\r\n"
      "pnlCaption.Caption=\"  Spaced  \"\r\n"
      "lblCount.caption=first\r\n"
      "LBLCOUNT.Caption=second\r\n"
      "StatusBar.SBPANELS=Ready now,x,y,z\r\n"
      "lvColumns.LVCOLUMNS=Name,\"Long name\",Code\r\n"
      "lb.Items=one,two,three\r\n"
      "cb.ITEMS=x\r\n"
      "memo.Lines=first\r\n"
      "edt.text=line\\nbreak\r\n"
      "edt.NoSuchProperty=1\r\n"
      "gauge.Percent=50\r\n"
      "NoSuchComponent.Caption=x\r\n");
  // The two characters \t in the file become one tab.
  EXPECT_EQ(form->Caption(), "Title\tone");
  // The quotes go, but the spaces they protect stay.
  EXPECT_EQ(caption.Caption(), "  Spaced  ");
  EXPECT_EQ(count.Caption(), "first");  // every line of a key takes the first line's value
  // A space separates list items just as a comma does, so "Ready now,x,y,z" holds five items for
  // three panels.
  EXPECT_EQ(bar.GetPanel(0).text, "Ready");
  EXPECT_EQ(bar.GetPanel(1).text, "now");
  EXPECT_EQ(bar.GetPanel(2).text, "x");  // surplus items ignored
  EXPECT_EQ(columns.Column(1).caption, "Long name");
  EXPECT_EQ(columns.Column(2).caption, "Code");
  // The list keeps its length of two, so "three" is dropped. In the combo box a single value
  // replaces the first entry only, and the selection stays.
  EXPECT_EQ(list.Items().All(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(combo.Items().All(), (std::vector<std::string>{"x", "b", "c"}));
  EXPECT_EQ(combo.ItemIndex(), 2);
  // Lines are replaced by position too, so the second one keeps its designed text.
  EXPECT_EQ(memo.Lines(), (std::vector<std::string>{"first", "m1"}));
  EXPECT_EQ(edit.Text(), "line\r\nbreak");
  EXPECT_EQ(gauge.Percent(), 0);  // not a string property
  // The file is read afresh by the next translation.
  EXPECT_EQ(LanguageFile(), nullptr);
}

TEST_F(TranslateTest, CharSetReachesTheFormAndItsDirectChildrenOnly) {
  // 0xCC is 12 * 16 + 12 = 204.
  Translate("[Common]\r\nCharSet=0xCC\r\n[MainVdrWindow]\r\n");
  EXPECT_EQ(form->GetFont().CharSet(), 204);
  EXPECT_EQ(bar.GetFont().CharSet(), 204);
  EXPECT_EQ(caption.GetFont().CharSet(), 204);
  // The label has a font of its own and is not a direct child, so the form's new character set
  // does not reach it.
  EXPECT_EQ(count.GetFont().CharSet(), kDefaultCharSet);
  // Without the key the character set becomes 1 again.
  Translate("[MainVdrWindow]\r\n");
  EXPECT_EQ(form->GetFont().CharSet(), 1);
  EXPECT_EQ(bar.GetFont().CharSet(), 1);
}

TEST_F(TranslateTest, WithoutALanguageFileNothingChanges) {
  Font f = form->GetFont();
  f.SetCharSet(kRussianCharSet);
  form->SetFont(f);
  SetLanguageFile(dir.File("missing.lng"));
  TranslateForm(form.get());
  // With no file the font is not touched at all, unlike a file without the key, which sets the
  // character set to 1.
  EXPECT_EQ(form->GetFont().CharSet(), kRussianCharSet);
  EXPECT_EQ(form->Caption(), "Designed");
}

TEST_F(TranslateTest, QuotedListValueLosesItsOuterQuotesBeforeSplitting) {
  Translate("[MainVdrWindow]\r\nlvColumns.LVCOLUMNS=\"Name\",\"Code\"\r\n");
  // Without its outer quotes the value is Name","Code. The first item runs up to the comma and
  // keeps its stray quote; the second opens with a quote, which is removed.
  EXPECT_EQ(columns.Column(0).caption, "Name\"");
  EXPECT_EQ(columns.Column(1).caption, "Code");
  EXPECT_EQ(columns.Column(2).caption, "c2");
}

TEST_F(TranslateTest, ListViewsAndStatusBarsTakeOnlyTheirExactListKeys) {
  // Labels accept their key in any letter case, but these two controls take neither another
  // spelling of the list key nor another property such as Hint.
  Translate(
      "[MainVdrWindow]\r\n"
      "StatusBar.sbpanels=a,b\r\n"
      "StatusBar.Hint=h\r\n"
      "lvColumns.lvcolumns=a\r\n"
      "lvColumns.Hint=h\r\n");
  EXPECT_EQ(bar.GetPanel(0).text, "p0");
  EXPECT_EQ(bar.Hint(), "");
  EXPECT_EQ(columns.Column(0).caption, "c0");
  EXPECT_EQ(columns.Hint(), "");
}

TEST_F(TranslateTest, NamedSectionAndComponentsOfAnotherForm) {
  Form& other = form->Make<Form>("frmDBSubTopic");
  (void)other;
  Translate(
      "[frmDBSubTopic]\r\n"
      "Caption=Sub\r\n"
      "pHintParams.Caption=F1\r\n"  // a component this form does not own
      "edt.Text=from sub\r\n");
  // The file has no section for this form's own name, so the first pass changes nothing.
  EXPECT_EQ(form->Caption(), "Designed");
  EXPECT_EQ(edit.Text(), "");
  TranslateForm(form.get(), "frmDBSubTopic");  // the file is read again: still there
  EXPECT_EQ(form->Caption(), "Sub");
  EXPECT_EQ(edit.Text(), "from sub");
}

TEST_F(TranslateTest, ARefusedValueIsSkipped) {
  Translate("[MainVdrWindow]\r\nedt.Name=lb\r\nedt.Text=ok\r\n");
  // The list box already bears the name "lb". The refused rename must not stop the lines after it.
  EXPECT_EQ(edit.Name(), "edt");
  EXPECT_EQ(edit.Text(), "ok");
}

}  // namespace
}  // namespace vindra::ui::test
