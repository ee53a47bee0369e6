/*
 * Runs the description checker on small files written into a temporary folder and compares the
 * findings as whole texts, so line, severity, section and wording all count. The table rows take
 * one path: macros and literals join into a file, the fixture's Check writes and checks it, and
 * the sorted texts must equal a list of one. The tests after the table cover what a row cannot
 * hold: no finding, several findings, a separate host directory, a missing file, and the report
 * and description classes used directly. Expected line numbers are counted by hand through the
 * joined parts, so a line added to a shared part moves the numbers of the cases built on it.
 */
#include <gtest/gtest.h>

#include "check/DescriptionContext.h"
#include "db/vdrDBTopic.h"
#include "tests/check/CheckFixture.h"

namespace vindra::test {
namespace {

// The parts every case builds on: a menu with one RTF topic (lines 1 to 5), a database topic
// (lines 6 to 9 when it follows them) and its connection, which cases put last.
#define MAIN "[Main]\nCodes=Codes.dsc\n"
#define CODES "[Codes.dsc]\nBaseType=RTF\nFileName=codes.rtf\n"
#define STREETS "[Streets.dsc]\nBaseType=ADO\nConnect=Db\nSQL1=select CODE, NAME from STREETS\n"
// Goes after a topic's own lines, since keys written behind it would fall into [Db]. Cases that
// need another connection write their own [Db] instead: an empty one, or one with a MariaDB driver
// so that the statement is read in that dialect.
#define DB "[Db]\nDriver=SQLite3\nDatabase=streets.db\n"
// The target for the Dependency cases. It has exactly one field, so a value handed to Param1 has a
// place while "1>2" asks for a Param2 that does not exist. It connects to Db as well, so DB still
// has to follow it.
#define HOUSES "[Houses.dsc]\nBaseType=ADO\nConnect=Db\nSQL1=select 1\nParam1.Title=Street\n"

// One row of the table. All three members point at string literals, which live as long as the
// program, so rows can be copied freely.
struct FaultCase {
  // Becomes the last part of the test's name, so GoogleTest needs it unique and made of ASCII
  // letters, digits or underscores.
  const char* name;
  // May contain {dir}, which the test replaces with the temporary folder before writing the file.
  const char* file;
  // A {dir} here stays as written, because the fixture puts the same mark into the finding in
  // place of the real folder. No separator follows it in the rows.
  const char* finding;  // the one finding expected
};

const FaultCase kFaults[] = {
    // Topic sections and keys.
    {"UnknownBaseType", MAIN CODES "[Help.dsc]\nBaseType=HTM\nURL=about:blank\n",
     "7: error: [Help.dsc] BaseType 'HTM' is no kind of the plug-in (the kinds are ADO, HTML, IB, RTF): the topic "
     "cannot be made"},
    {"MissingBaseType", MAIN CODES "[Help.dsc]\nURL=about:blank\n",
     "6: error: [Help.dsc] no BaseType: the topic cannot be made (the kinds are ADO, HTML, IB, RTF)"},
    {"MisspeltKey", MAIN CODES STREETS "Param1.Tilte=Code\n" DB,
     "10: error: [Streets.dsc] 'Param1.Tilte' is no key of ADO topics: did you mean 'Param1.Title'?"},
    {"KeyOfAnotherKind", MAIN "[Codes.dsc]\nBaseType=RTF\nFileName=codes.rtf\nURL=x\n",
     "6: error: [Codes.dsc] 'URL' is no key of RTF topics (it is a key of HTML topic sections)"},
    {"LineWithoutEquals", MAIN "[Codes.dsc]\nBaseType=RTF\nFileName=codes.rtf\nWordWrap 1\n",
     "6: error: [Codes.dsc] line without '=': it has no key and is never read"},
    {"SectionGivenTwice", MAIN CODES "[Codes.dsc]\nBaseType=RTF\nFileName=codes.rtf\n",
     "3: error: [Codes.dsc] the section is given again at line 6: only that last one is read, these lines are not"},
    {"KeyGivenTwice", MAIN "[Codes.dsc]\nBaseType=RTF\nFileName=codes.rtf\nfilename=other.rtf\n",
     "6: error: [Codes.dsc] 'filename' is given again (first at line 5): only the first is read"},
    {"LineBeforeTheFirstSection", "Title=Codes\n" MAIN CODES,
     "1: warning: this line stands before the first section: nothing reads it"},
    {"UnusedSection", MAIN CODES "[Old]\nx=1\n",
     "6: warning: [Old] nothing reads this section: no menu, Connect or Dependency names it"},
    {"TopicThatCannotBeShown", MAIN CODES "[Streets]\nBaseType=RTF\nFileName=codes.rtf\n",
     "6: warning: [Streets] the topic can never be shown: its name lacks '.dsc' and no Dependency names it"},
    {"FormValueNotANumber", MAIN CODES "[Form]\nTop=abc\n",
     "7: warning: [Form] 'abc' is not a whole number: the window takes its default Top"},

    // Menus.
    {"MenuNamesAMissingSection", "[Main]\nCodes=Codes.dsc\nNews=News.dsc\n" CODES,
     "3: error: [Main] 'News.dsc' is no section of the file: choosing it shows nothing"},
    {"MenuNamesNoTopic", "[Main]\nCodes=Codes.dsc\nData=Db\n" CODES DB,
     "3: error: [Main] 'Db' is no topic section (its name lacks '.dsc'): choosing it shows nothing"},
    {"MenuNamesAMissingSubMenu", "[Main]\nCodes=Codes.dsc\nMore=More.menu\n" CODES,
     "3: error: [Main] the sub-menu 'More.menu' is no section of the file: the item opens an empty sub-menu"},
    {"MenuContainsItself", "[Main]\nCodes=Codes.dsc\nMore=A.menu\n[A.menu]\nB=B.menu\n[B.menu]\nBack=A.menu\n" CODES,
     "7: error: [B.menu] the menu contains itself: A.menu > B.menu > A.menu; this item's sub-menu stays empty"},
    {"SubMenuNeverReached", MAIN CODES "[Old.menu]\nCodes=Codes.dsc\n",
     "6: warning: [Old.menu] no menu leads to this sub-menu from [Main]"},
    {"MenuItemWithoutTarget", "[Main]\nCodes=Codes.dsc\nNothing\n" CODES,
     "3: warning: [Main] the item names no section: choosing it shows the menu again"},
    {"MenuItemGivenTwice", "[Main]\nCodes=Codes.dsc\ncodes=Other.dsc\n" CODES,
     "3: warning: [Main] 'codes' is given again (first at line 2): both items open 'Codes.dsc'"},

    // Documents.
    {"RtfDocumentMissing", MAIN "[Codes.dsc]\nBaseType=RTF\nFileName=missing.rtf\n",
     "5: error: [Codes.dsc] the document 'missing.rtf' does not exist (looked for {dir}missing.rtf; a relative path is "
     "taken from the host's working directory)"},
    {"RtfWithoutFileName", MAIN "[Codes.dsc]\nBaseType=RTF\n",
     "3: error: [Codes.dsc] no FileName: the topic shows only that the file is not found"},
    {"HtmlDocumentMissing", MAIN CODES "[Help.dsc]\nBaseType=HTML\nURL=file:///{dir}help.html\n",
     "8: error: [Help.dsc] the document 'file:///{dir}help.html' does not exist (looked for {dir}help.html)"},
    {"WordWrapOtherThanOne", MAIN "[Codes.dsc]\nBaseType=RTF\nFileName=codes.rtf\nWordWrap=yes\n",
     "6: warning: [Codes.dsc] WordWrap 'yes' leaves long lines unwrapped: only 1 wraps them"},

    // Database topics.
    {"ConnectMissingSection", MAIN CODES "[Streets.dsc]\nBaseType=ADO\nConnect=Dbx\nSQL1=select 1\n",
     "8: error: [Streets.dsc] Connect names 'Dbx', which is no section of the file"},
    {"NoConnect", MAIN CODES "[Streets.dsc]\nBaseType=ADO\nSQL1=select 1\n",
     "6: error: [Streets.dsc] no Connect: the topic has no connection to search in"},
    {"NoSQL1", MAIN CODES "[Streets.dsc]\nBaseType=ADO\nConnect=Db\n" DB,
     "6: error: [Streets.dsc] no SQL1: the topic opens no page"},
    {"StatementGap", MAIN CODES STREETS "SQL2=\nSQL3=order by NAME\nSQL4=limit 5\n" DB,
     "11: error: [Streets.dsc] 'SQL3' is never read: SQL2 is empty, and the statement ends there (1 more line after "
     "the gap is not read either)"},
    {"FieldGap", MAIN CODES STREETS "Param1.Title=A\nParam2.Title=B\nParam4.Title=D\n" DB,
     "12: error: [Streets.dsc] 'Param4.Title' is never read: Param3.Title is missing, and the fields end there"},
    {"FieldWithoutTitle", MAIN CODES STREETS "Param1.Value=7\n" DB,
     "10: error: [Streets.dsc] 'Param1.Value' is never read: Param1.Title is missing, and the fields end there"},
    {"ColumnGap", MAIN CODES STREETS "View1.FieldName=CODE\nView3.FieldName=NAME\n" DB,
     "11: error: [Streets.dsc] 'View3.FieldName' is never read: View2.FieldName is missing, and the columns end there"},
    {"OptionalMarkerInOtherCase", MAIN CODES STREETS "SQL2=where NAME = :*param1\nParam1.Title=Name\n" DB,
     "10: error: [Streets.dsc] ':*param1' is no optional-line marker (write ':*Param1': letter case counts): the line "
     "always stays, and the database gets ':*param1'"},
    {"OptionalMarkerOfNoField", MAIN CODES STREETS "SQL2=where NAME = :*Param2\nParam1.Title=Name\n" DB,
     "10: error: [Streets.dsc] ':*Param2' names no field (the topic has Param1 only): the line is never in the "
     "statement"},
    {"ListMarkerInOtherCase",
     MAIN CODES STREETS
     "Param1.Title=Region\nParam2.Title=City\nParam2.SQL=select CODE, NAME from CITIES where REGION = '(:param1)'\n" DB,
     "12: error: [Streets.dsc] '(:param1)' is no field marker (write '(:Param1)': letter case counts): the list is "
     "never read"},
    {"ListMarkerOfNoField",
     MAIN CODES STREETS "Param1.Title=City\nParam1.SQL=select CODE, NAME from CITIES where REGION = '(:Param3)'\n" DB,
     "11: error: [Streets.dsc] '(:Param3)' names no field (the topic has Param1 only): the list is never read"},
    {"ListMarkerInsideAnIdentifier",
     MAIN CODES STREETS
     "Param1.Title=Column\nParam2.Title=Value\nParam2.SQL=select CODE, \"(:Param1)\" from CITIES\n" DB,
     "12: error: [Streets.dsc] the marker of Param1 stands inside the quoted identifier \"(:Param1)\": the list is "
     "never read (a typed text never becomes part of a statement)"},
    {"NamedParameterOfNoField", MAIN CODES STREETS "SQL2=where CODE = :Code\n" DB,
     "10: warning: [Streets.dsc] ':Code' is always bound to the empty text: no field is named 'Code' (the topic has no "
     "fields)"},
    // Markers inside quotes and comments are none, as the statement is read in the connection's dialect.
    {"MarkersInQuotesAndCommentsAreNone",
     MAIN CODES STREETS "SQL2=where NAME <> ':*param1' -- and CODE = :*Param2 or :Other\nSQL3=and CODE = :Code\n" DB,
     "11: warning: [Streets.dsc] ':Code' is always bound to the empty text: no field is named 'Code' (the topic has no "
     "fields)"},
    {"ListMarkerInACommentIsNone",
     MAIN CODES STREETS
     "Param1.Title=City\nParam1.SQL=select CODE, NAME from CITIES where REGION = '(:Param3)' /* (:param1) */\n" DB,
     "11: error: [Streets.dsc] '(:Param3)' names no field (the topic has Param1 only): the list is never read"},
    {"NamedParameterAfterAMySqlEscape",
     MAIN CODES STREETS "SQL2=where NAME <> 'O\\'Reilly' and CODE = :Code\n[Db]\nDriver={MariaDB ODBC 3.1 Driver}\n",
     "10: warning: [Streets.dsc] ':Code' is always bound to the empty text: no field is named 'Code' (the topic has no "
     "fields)"},
    {"DependencyParamsNotANumber", MAIN CODES STREETS "Dependency=Houses.dsc\nDependencyParams=x\n" HOUSES DB,
     "11: error: [Streets.dsc] 'x': the column 'x' is not a number, so nothing is handed down"},
    {"DependencyParamsOfNoField", MAIN CODES STREETS "Dependency=Houses.dsc\nDependencyParams=1,1>2\n" HOUSES DB,
     "11: error: [Streets.dsc] '1>2': Houses.dsc has no Param2 (it has 1), so the value goes nowhere"},
    {"DependencyParamsWithoutDependency", MAIN CODES STREETS "DependencyParams=1\n" DB,
     "10: warning: [Streets.dsc] DependencyParams has no effect without Dependency"},
    {"DependencyNamesNoSection", MAIN CODES STREETS "Dependency=Houses.dsc\n" DB,
     "10: error: [Streets.dsc] Dependency names 'Houses.dsc', which is no section of the file"},
    {"DependencyOfAnotherKind", MAIN CODES STREETS "Dependency=Codes.dsc\n" DB,
     "10: error: [Streets.dsc] 'Codes.dsc' is an RTF topic: only IB and ADO topics open from a row"},
    {"AutomaticChainBackToItself",
     MAIN CODES "[A.dsc]\nBaseType=ADO\nConnect=Db\nSQL1=select 1\nAutorun=true\nAutorunDep=true\nDependency=B\n"
                "[B]\nBaseType=ADO\nConnect=Db\nSQL1=select 1\nAutorun=true\nAutorunDep=true\nDependency=A.dsc\n" DB,
     "12: error: [A.dsc] Dependency leads back here (A.dsc > B > A.dsc) and every topic on the way has Autorun and "
     "AutorunDep: a search that finds one record opens page after page, up to 32"},
    {"AutorunInCapitals", MAIN CODES STREETS "Autorun=True\n" DB,
     "10: warning: [Streets.dsc] 'True' leaves Autorun off: only 'true' in small letters turns it on"},
    {"TopLeftOfTwoNumbers", MAIN CODES STREETS "Param1.Title=Name\nParam1.TopLeft=10,20\n" DB,
     "11: warning: [Streets.dsc] '10,20' is not left,top,width: every field takes the automatic layout"},
    {"TopLeftNotANumber", MAIN CODES STREETS "Param1.Title=Name\nParam1.TopLeft=10,5,wide\n" DB,
     "11: warning: [Streets.dsc] 'wide' is not a whole number: the width is taken as -1"},
    {"TopLeftOnSomeFieldsOnly",
     MAIN CODES STREETS "Param1.Title=Name\nParam1.TopLeft=100,5,200\nParam2.Title=Code\n" DB,
     "11: warning: [Streets.dsc] the coordinates are ignored: Param2 has no TopLeft, so every field takes the "
     "automatic layout"},
    {"LookupLimitNotANumber", MAIN CODES STREETS "LookupLimit=0\n" DB,
     "10: warning: [Streets.dsc] '0' is not a number of at least 1: a list takes up to 100000 items"},
    {"CharCaseNotANumber", MAIN CODES STREETS "Param1.Title=Name\nParam1.CharCase=upper\n" DB,
     "11: warning: [Streets.dsc] 'upper' is not a number: the field turns its text to upper case"},
    {"TypeMisspelt", MAIN CODES STREETS "Param1.Title=Kind\nParam1.Type=string\nParam1.List=a,b\n" DB,
     "11: warning: [Streets.dsc] 'string' is neither 'strings' nor 'stringvalues': the field takes it for neither"},
    {"ListAndStatement", MAIN CODES STREETS "Param1.Title=Kind\nParam1.List=a,b\nParam1.SQL=select 1\n" DB,
     "12: warning: [Streets.dsc] the statement is never run: Param1.List gives the choices"},
    {"FilterOnNamesNoColumn", MAIN CODES STREETS "View1.FieldName=CODE\nView.FilterOn=CITY\n" DB,
     "11: warning: [Streets.dsc] 'CITY' is named by no View<N>.FieldName: the tree shows only if the result has that "
     "column"},

    // Connection sections.
    {"FirebirdParameterMisspelt",
     MAIN CODES "[Streets.dsc]\nBaseType=IB\nConnect=Fb\nSQL1=select 1 from "
                "RDB$DATABASE\n[Fb]\nDatabase=localhost:/x.fdb\nlc_type=WIN1251\n",
     "12: error: [Fb] Unknown connection parameter 'lc_type': did you mean 'lc_ctype'?; the IB topics that connect "
     "here cannot connect"},
    {"FirebirdNumberNotANumber",
     MAIN CODES "[Streets.dsc]\nBaseType=IB\nConnect=Fb\nSQL1=select 1 from "
                "RDB$DATABASE\n[Fb]\nDatabase=localhost:/x.fdb\nsql_dialect=three\n",
     "12: error: [Fb] Connection parameter 'sql_dialect' needs a number; the IB topics that connect here cannot "
     "connect"},
    {"FirebirdWithoutDatabase",
     MAIN CODES "[Streets.dsc]\nBaseType=IB\nConnect=Fb\nSQL1=select 1 from RDB$DATABASE\n[Fb]\nuser_name=reader\n",
     "10: error: [Fb] no Database: the IB topics that connect here have no database to reach"},
    {"EmptyAdoConnection", MAIN CODES STREETS "[Db]\n",
     "10: error: [Db] empty: the ADO topics that connect here get an empty connection string"},
};

// Joins the fixture with the table row, so every row runs as its own test with its own folder and
// with the units loaded before it and unloaded after it.
class DescriptionFaults : public CheckTest, public testing::WithParamInterface<FaultCase> {};

// Comparing with a list of one element checks both directions: the row fails when its finding is
// missing or worded differently, and also when a second finding appears beside it.
TEST_P(DescriptionFaults, GiveExactlyTheirFinding) {
  // Written for all rows alike. Without it, those built on CODES would gain a finding about the
  // missing document; the row that wants a missing one names missing.rtf instead.
  dir.Write("codes.rtf", "{\\rtf1 Codes}");
  std::string file = GetParam().file;
  // A file: URL needs an absolute path, which is known only at run time. The 5 is the length of
  // "{dir}" and has to change with the mark. Each round searches from the start again, so the loop
  // ends because the inserted folder path does not contain the mark itself.
  for (size_t at; (at = file.find("{dir}")) != std::string::npos;) file.replace(at, 5, dir.Path());
  // Check is called without its optional arguments, so the text is written in code page 1251 and
  // no connection is tried.
  EXPECT_EQ(Check(file), std::vector<std::string>{GetParam().finding});
}

// Without the last argument GoogleTest would number the rows. With it a failure reads
// OneFaultEach/DescriptionFaults.GiveExactlyTheirFinding/NoSQL1, and a filter can pick one row by
// name.
INSTANTIATE_TEST_SUITE_P(OneFaultEach, DescriptionFaults, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Guards against false alarms, so many lines are close neighbours of a fault in the table.
// [Houses] lacks .dsc but is named by a Dependency; DependencyParams "2>1" has a target because
// Houses has Param1; View.FilterOn=CITY matches View3.FieldName; the only field of Houses has all
// three TopLeft numbers; and the fields, columns and SQL lines run on without a gap. A new check
// that objects to a valid form should fail here, so a newly supported key or spelling is worth
// adding to this text.
TEST_F(CheckTest, CleanFileOfEveryKindGivesNoFinding) {
  dir.Write("codes.rtf", "{\\rtf1 Codes}");
  // The relative URL=help.html is looked up as a file, so it must exist. The two topics with web
  // addresses need nothing on disk.
  dir.Write("help.html", "<p>Help</p>");
  // The databases named in [Db] and [Fb] are not created by this test: with connecting left off,
  // their sections are judged by their text alone.
  EXPECT_EQ(
      Check("; every kind of section, each as the plug-in reads it\n"
            "[Main]\nКоды=Codes.dsc\nСправка=Help.dsc\nАдреса=Addr.menu\n"
            "[Addr.menu]\nУлицы=Streets.dsc\nЕщё=More.menu\n"
            "[More.menu]\nКоды=Codes.dsc\n"
            "[Codes.dsc]\nBaseType=rtf\nFileName=codes.rtf\nWordWrap=1\n"
            "[Help.dsc]\nBaseType=HTML\nURL=help.html\n"
            "[Web.dsc]\nBaseType=HTML\nURL=https://example.org/a%20b\n"
            "[Www.dsc]\nBaseType=HTML\nURL=www.example.org\n"
            "[Streets.dsc]\nBaseType=ADO\nTitle=Улицы\nConnect=Db\nAutorun=true\nAutorunDep=true\n"
            "Param1.Title=Город\nParam1.SQL=select CODE, NAME from CITIES\nParam1.AutoSelectFirstResult=false\n"
            "Param2.Title=Улица\nParam2.Type=stringvalues\nParam2.CharCase=0\n"
            "Param2.SQL=select CODE, NAME from STREETS where CITY = '(:Param1)'\nParam2.ValueList=0=Все\n"
            "Param3.Title=С\nParam3.Value=:DATE-7\n"
            "SQL1=select s.CODE, s.NAME, c.NAME as CITY from STREETS s join CITIES c on c.CODE = s.CITY\n"
            "SQL2=where s.CITY = :*Param1\nSQL3=  and s.CODE = :*Param2\nSQL4=  and s.FROM >= :*Param3\n"
            "View1.FieldName=CODE\nView1.Title=\nView2.FieldName=NAME\nView2.Title=Улица\n"
            "View3.FieldName=CITY\nView3.Title=Город\nView.FilterOn=CITY\n"
            "Dependency=Houses\nDependencyParams=1,2>1\n"
            "[Houses]\nBaseType=IB\nConnect=Fb\nAutorun=true\nParam1.Title=Улица\nParam1.TopLeft=100,5,200\n"
            "SQL1=select * from HOUSES where STREET = :Param1\n"
            "[Db]\nDriver=SQLite3\nDatabase=streets.db\n"
            "[Fb]\nDatabase=localhost:/data/houses.fdb\nuser_name=READER\npassword=secret\nisc_dpb_lc_ctype=WIN1251\n"
            "[Form]\nTop=10\nLeft=10\nHeight=400\nWidth=600\n"),
      std::vector<std::string>{});
}

TEST_F(CheckTest, MenuItemOfATopicWithoutKindIsToldAtBothEnds) {
  dir.Write("codes.rtf", "{\\rtf1 Codes}");
  EXPECT_EQ(Check("[Main]\nCodes=Codes.dsc\nHelp=Help.dsc\n" CODES "[Help.dsc]\nBaseType=HTM\nURL=about:blank\n"),
            (std::vector<std::string>{
                "3: error: [Main] 'Help.dsc' cannot be shown: its BaseType names no kind of the plug-in",
                "8: error: [Help.dsc] BaseType 'HTM' is no kind of the plug-in (the kinds are ADO, HTML, IB, RTF): the "
                "topic cannot be made"}));
}

TEST_F(CheckTest, OnlyTheSectionThatIsReadIsChecked) {
  // The first [Codes.dsc] is dead: its own faults are not reported beside that.
  EXPECT_EQ(
      Check(MAIN "[Codes.dsc]\nBaseType=RTF\nFilename=codes.rtf\n[Codes.dsc]\nBaseType=HTML\nURL=about:blank\n"),
      std::vector<std::string>{"3: error: [Codes.dsc] the section is given again at line 6: only that last one is "
                               "read, these lines are not"});
}

TEST_F(CheckTest, FileInUtf8IsTold) {
  EXPECT_EQ(
      Check("[Main]\nКоды=Codes.dsc\n" CODES, true),
      (std::vector<std::string>{"2: warning: the file is UTF-8 text: the plug-in reads it in the ANSI code page, so "
                                "these letters come out garbled; save it in the ANSI code page (1251 for Cyrillic)",
                                "5: error: [Codes.dsc] the document 'codes.rtf' does not exist (looked for "
                                "{dir}codes.rtf; a relative path is taken from the host's working directory)"}));
}

// Three ways a statement can end. In A.dsc the lower-case sql1 counts as SQL1, the first SQL2 wins
// over the repeated one, and the missing SQL3 cuts off SQL4. In B.dsc the empty SQL1 ends the
// statement before SQL2 is reached. C.dsc has no SQL line at all.
TEST_F(CheckTest, StatementIsTheOneTheKindsBuild) {
  // The checks build the statement from the file's lines; the kinds' own reading agrees.
  const std::string path = dir.Write("Vindra.ini", "[A.dsc]\nBaseType=ADO\nsql1=select 1\nSQL2=from T\nSQL2=x\n"
                                                   "SQL4=never\n[B.dsc]\nBaseType=IB\nSQL1=\nSQL2=y\n[C.dsc]\nBaseType=IB\n");
  // The report adds to these findings and the description is given the report, so they are
  // declared in this order and destroyed in reverse. The findings are not compared here.
  check::tFindings findings;
  check::tReport report(findings, path);
  check::tDescription d(path, report);
  for (const char* name : {"A.dsc", "B.dsc", "C.dsc"}) {
    const check::tSection* section = d.Find(name);
    // Stops the whole test when a section or its topic is missing, since the next line
    // dereferences both.
    ASSERT_TRUE(section && d.DBTopic(*section)) << name;
    EXPECT_EQ(d.DBDescription(*section).StatementText(), d.DBTopic(*section)->GetSQLText()) << name;
  }
  // The loop shows only that the two readings agree, which they would also do if both were wrong
  // in the same way. This fixes the actual text, including the CR LF that ends every line, the
  // last one too.
  EXPECT_EQ(d.DBDescription(*d.Find("A.dsc")).StatementText(), "select 1\r\nfrom T\r\n");
}

TEST_F(CheckTest, MissingFileIsAnError) {
  check::tFindings findings;
  check::CheckDescription(dir.File("none.ini"), {}, findings);
  ASSERT_EQ(findings.Items().size(), 1u);
  EXPECT_EQ(findings.Items()[0].Severity, check::tSeverity::Error);
  EXPECT_EQ(findings.Items()[0].Line, 0);
}

// Only the host's folder holds codes.rtf, so the two calls differ in nothing but the directory
// that relative names start from. The fixture's Check offers no way to give that directory.
TEST_F(CheckTest, RelativeDocumentsAreTakenFromTheHostDirectory) {
  TempDir host;
  host.Write("codes.rtf", "{\\rtf1 Codes}");
  const std::string path = dir.Write("Vindra.ini", MAIN CODES);
  check::tFindings findings;
  check::CheckDescription(path, {host.Path(), false}, findings);
  // Checked before the second call, which uses the same findings object: as nothing was found so
  // far, the single error counted at the end can come only from that call.
  EXPECT_EQ(findings.Items().size(), 0u);
  check::CheckDescription(path, {}, findings);  // the description file's folder has no codes.rtf
  EXPECT_EQ(findings.Count(check::tSeverity::Error), 1);
}

// Reads the sample from the source tree rather than a temporary copy, so an edit to
// samples/Vindra.ini can fail this test.
TEST_F(CheckTest, DemoDescriptionFileHasNoFinding) {
  // The pieces are joined by the compiler, so the build has to define VINDRA_SOURCE_DIR as a
  // quoted string literal.
  const std::string samples = VINDRA_SOURCE_DIR "/samples/";
  check::tFindings findings;
  check::CheckDescription(samples + "Vindra.ini", {}, findings);
  std::vector<std::string> texts;
  for (const check::tFinding& f : findings.Items()) texts.push_back(Cp1251ToUtf8(check::FormatFinding(f)));
  // Comparing texts instead of a count makes a failure print the findings themselves.
  EXPECT_EQ(texts, std::vector<std::string>{});
}

TEST_F(CheckTest, FindingsComeInTheFormEditorsJumpFrom) {
  check::tFindings findings;
  check::tReport report(findings, "Vindra.ini");
  report.Warning(9, "Main", "m2");
  report.Error(3, "Codes.dsc", "m1");
  report.Error(0, {}, "m0");
  findings.SortByPlace();
  std::vector<std::string> lines;
  for (const check::tFinding& f : findings.Items()) lines.push_back(check::FormatFinding(f));
  EXPECT_EQ(lines, (std::vector<std::string>{"Vindra.ini: error: m0", "Vindra.ini:3: error: [Codes.dsc] m1",
                                             "Vindra.ini:9: warning: [Main] m2"}));
  // The two counts also cover the plural and the singular form of the words.
  EXPECT_EQ(check::Summary(findings), "2 errors, 1 warning");
}

}  // namespace
}  // namespace vindra::test
