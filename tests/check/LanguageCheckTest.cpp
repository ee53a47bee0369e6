/*
 * Runs the language file checker over small files written to a temporary directory and compares
 * its findings, line number and severity included, with the expected texts. A table of faults
 * gives one finding for each file, while a file using the accepted forms and the English sample
 * must give none. The last test ties the checker to the program: it makes the forms on a headless
 * backend and sees that each takes its caption from the section the checker names for it.
 */
#include <gtest/gtest.h>

#include "check/LanguageCheck.h"
#include "support/uTranslatorWorks.h"
#include "tests/check/CheckFixture.h"
#include "ui/Forms.h"
#include "ui/headless/Headless.h"

namespace vindra::test {
namespace {

// Adds to the common fixture a way to check text given in the source; the parameterized tests
// build on it too.
class LanguageCheck : public CheckTest {
 protected:
  // The text is written in code page 1251, so Cyrillic literals reach the checker as single bytes.
  // The findings come back as plain strings for comparing whole lists.
  std::vector<std::string> CheckLng(const std::string& text) {
    const std::string path = dir.Write("Vindra.lng", Cp(text));
    check::tFindings findings;
    check::CheckLanguageFile(path, findings);
    return Texts(findings, path);
  }
};

// One faulty file and the only finding it may give. The name becomes part of the test's name, so
// it must be unique and hold only letters and digits.
struct LngCase {
  const char* name;
  const char* file;
  const char* finding;
};

// Each finding starts with the line it is reported at. For repeats that is the line or section
// that loses: a repeated message is reported at its first line, since the last one counts, but a
// repeated form key at its later line, since the first is applied. CharSet 0x1CC is 460, and its
// low 8 bits, 0xCC, give 204.
const LngCase kLngFaults[] = {
    {"MessageKeyNotFourDigits", "[Messages]\n1=Searching\n",
     "2: error: [Messages] '1' is no message number: the keys are 0001 to 0050"},
    {"MessageBeyondTheTable", "[Messages]\n0051=x\n",
     "2: error: [Messages] '0051' is no message number: the keys are 0001 to 0050"},
    {"MessageNothingReads", "[Messages]\n0030=x\n",
     "2: warning: [Messages] nothing reads message 0030: the plug-in shows messages 0001 to 0029"},
    {"SearchTimeWithoutItsPlace", "[Messages]\n0004=Search time\n",
     "2: warning: [Messages] the text has no %s: the search time does not show in it"},
    {"SaveFailureWithoutItsPlace", "[Messages]\n0029=Not saved\n",
     "2: warning: [Messages] the text has no %s: the reason does not show in it"},
    {"MessageGivenTwice", "[Messages]\n0002=Searching\n0002=Looking\n",
     "2: warning: [Messages] '0002' is given again at line 3: only that last one counts"},
    {"LineWithoutKey", "[Messages]\nSearching\n",
     "2: error: [Messages] line without '=': it has no key and is never read"},
    {"CharSetNotANumber", "[Common]\nCharSet=cyrillic\n",
     "2: error: [Common] CharSet 'cyrillic' is not a number: the forms get character set 1 (the default)"},
    {"CharSetBeyondAByte", "[Common]\nCharSet=0x1CC\n",
     "2: warning: [Common] CharSet 0x1CC is beyond 0 to 255: only its low 8 bits count, 204"},
    {"CommonKeyMisspelt", "[Common]\nChraSet=204\n",
     "2: error: [Common] 'ChraSet' is no key of [Common]: did you mean 'CharSet'?"},
    {"ComponentMisspelt", "[MainVdrWindow]\npnlCaptoin.Caption=Vindra\n",
     "2: error: [MainVdrWindow] the form has no component 'pnlCaptoin': did you mean 'pnlCaption'?"},
    {"PropertyMisspelt", "[MainVdrWindow]\npnlCaption.Captoin=Vindra\n",
     "2: error: [MainVdrWindow] 'pnlCaption' has no property 'Captoin': did you mean 'Caption'?"},
    {"PropertyNotText", "[frmDBSubTopic]\npHintTree.Tag=5\n",
     "2: error: [frmDBSubTopic] 'Tag' is no text: the line has no effect"},
    {"PropertyRenames", "[ViewDBWindow]\npBreadcrumb.Name=Crumbs\n",
     "2: error: [ViewDBWindow] the line renames 'pBreadcrumb', and the plug-in finds its components by name"},
    {"StatusBarInOtherLetters", "[MainVdrWindow]\nStatusBar.sbpanels=Ready,File\n",
     "2: error: [MainVdrWindow] 'StatusBar' is a StatusBar: only 'SBPANELS' (in these letters) changes it"},
    {"FormKeyGivenTwice", "[MainVdrWindow]\nCaption=Vindra\ncaption=Other\n",
     "3: warning: [MainVdrWindow] 'caption' is given again (first at line 2): the first value is applied"},
    {"SectionMisspelt", "[MainVdrWindw]\nCaption=Vindra\n",
     "1: error: [MainVdrWindw] no such section: did you mean 'MainVdrWindow'?"},
    {"SectionOfNoForm", "[Other]\nCaption=Vindra\n",
     "1: warning: [Other] the plug-in translates no form from this section: its lines have no effect"},
    {"SectionGivenTwice", "[Messages]\n0002=Searching\n[Messages]\n0003=Found: \n",
     "1: warning: [Messages] the section is given again at line 3: only that one counts"},
};

class LanguageFaults : public LanguageCheck, public testing::WithParamInterface<LngCase> {};

TEST_P(LanguageFaults, GiveExactlyTheirFinding) {
  // Comparing the whole list also fails a file that gives a second finding beside the expected
  // one.
  EXPECT_EQ(CheckLng(GetParam().file), std::vector<std::string>{GetParam().finding});
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, LanguageFaults, testing::ValuesIn(kLngFaults),
                         [](const testing::TestParamInfo<LngCase>& info) { return std::string(info.param.name); });

TEST_F(LanguageCheck, CleanFileGivesNoFinding) {
  // $CC is a hexadecimal number here, the same 204 as above. The doubled backslash puts a
  // backslash and a t into the file, not a tab. Messages 0004 and 0014 carry their %s, and the
  // empty text of 0002 is accepted.
  EXPECT_EQ(CheckLng("; every kind of line, as the plug-in reads it\n"
                     "[Common]\nCharSet=$CC\n"
                     "[Messages]\n0003=\"Найдено: \"\n0004=Время:\\t%s\n0014=Нет %s\n0002=\n"
                     "[MainVdrWindow]\nCaption=Vindra\npnlCaption.Caption=Vindra\nStatusBar.SBPANELS=\"a b\",c\n"
                     "lblCount.Hint=Records\n"
                     "[ViewDBWindow]\npBreadcrumb.Caption=Path\n"
                     "[frmDBSubTopic]\npHintParams.Caption=F1\nlResult.Hint=Result\n"),
            std::vector<std::string>{});
}

TEST_F(LanguageCheck, EnglishFilePasses) {
  // The macro must expand to a string literal, because it is joined to the rest of the path at
  // compile time.
  const std::string path = VINDRA_SOURCE_DIR "/samples/English.lng";
  check::tFindings findings;
  check::CheckLanguageFile(path, findings);
  // Each finding becomes a failure of its own, so one run shows all that is wrong with the sample.
  for (const check::tFinding& f : findings.Items()) ADD_FAILURE() << check::FormatFinding(f);
}

TEST_F(LanguageCheck, FormsCheckedAreThoseThePluginTranslates) {
  // Each form, made as the plug-in makes it, takes its texts from the section the check reads.
  ui::HeadlessBackend backend;
  // Declared after the backend, so it is destroyed first and the backend outlives its
  // installation.
  ui::ScopedBackend installed(backend);
  for (const check::tTranslatedForm& form : check::TranslatedForms()) {
    // The same file is rewritten for each form with only that form's section, so a form reading
    // another section would not get the caption.
    SetLanguageFile(dir.Write("Vindra.lng", std::string("[") + form.Section + "]\nCaption=Translated\n"));
    EXPECT_EQ(form.Make()->Caption(), "Translated") << form.Section;
  }
  // The language file is set outside this fixture, so it is cleared here to keep later tests from
  // using a path in the deleted directory.
  SetLanguageFile({});
}

}  // namespace
}  // namespace vindra::test
