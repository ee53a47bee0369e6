/*
 * Checks a language file for sections, keys and values that would have no effect, or not the
 * written one, when the plug-in translates its forms and messages. CheckLanguageFile reads the
 * bytes, installs a headless backend and runs a tLanguageCheck, which passes each section that
 * counts to the check for [Common], [Messages] or a translated form. A form section is compared
 * with a newly made form, whose own components and properties decide which lines are valid, so the
 * backend has to be in place before the run. What is found goes through one tReport into the
 * caller's list.
 */
#include "check/LanguageCheck.h"

#include <map>

#include "base/AnsiText.h"
#include "base/Files.h"
#include "base/IniText.h"
#include "description/Keys.h"
#include "check/DescriptionFile.h"
#include "db/vdrDBView.h"
#include "search/uDropdownSelector.h"
#include "search/vdrDBView_SubTopic.h"
#include "support/uTranslatorStrings.h"
#include "support/uTranslatorWorks.h"
#include "ui/ComCtrls.h"
#include "ui/StdCtrls.h"
#include "ui/headless/Headless.h"
#include "windows/vdrMainWnd.h"

namespace vindra::check {
namespace {

// The entries of the message table that the plug-in reads; the others stay empty.
constexpr int kMessagesRead = msgSaveFailed;

// Gives every form class the same plain function signature, so that TranslatedForms can keep them
// side by side as function pointers.
template <class Form>
std::unique_ptr<ui::Form> MakeForm() {
  return std::make_unique<Form>();
}

// The component of a form section's line, as the translation finds it.
struct tTarget {
  // Null once the key names a component that the form does not have.
  ui::Component* Component = nullptr;
  std::string ComponentName;  // empty for the form itself
  std::string Property;
};

// What a message shows in place of its %s; null for a message without one.
const char* FilledIn(int message) {
  switch (message) {
    case msgSearchTime: return "search time";
    case msgFileNotFound: return "file name";
    case msgSaveFailed: return "reason";
    default: return nullptr;
  }
}

// A message's key as the file writes it: its number in four digits.
std::string MessageKey(int n) {
  std::string digits = std::to_string(n);
  // Expects 0 to 9999: 7 becomes "0007", while five digits would make the unsigned subtraction
  // wrap around.
  return std::string(4 - digits.size(), '0') + digits;
}

std::string Nearest(const std::vector<std::string>& names, std::string_view written) {
  std::string best;
  // Starting at 3 admits only names one or two edits away, and the strict comparison keeps the
  // earlier name on a tie. Distance 0 is skipped, since it would suggest what is already written.
  int bestDistance = 3;
  for (const std::string& name : names)
    if (int distance = EditDistance(name, written); distance > 0 && distance < bestDistance)
      best = name, bestDistance = distance;
  return best;
}

// Empty when there is no suggestion, so callers can append the result without testing it.
std::string DidYouMean(const std::string& nearest) {
  return nearest.empty() ? std::string() : ": did you mean " + Quoted(nearest) + "?";
}

// Parses the text once, on construction, and keeps references to the bytes and the report, which
// must both outlive it. The raw bytes are kept beside the parsed file because the UTF-8 test works
// on them.
class tLanguageCheck {
 public:
  tLanguageCheck(const std::string& bytes, tReport& report) : bytes_(bytes), file_(bytes), report_(report) {}

  void Run() {
    if (int line = FirstUtf8Line(bytes_); line > 0)
      report_.Warning(line, {},
                      "the file is UTF-8 text: the plug-in takes its bytes as they are, in the ANSI code page");
    if (!file_.LinesBeforeFirstSection().empty())
      report_.Warning(file_.LinesBeforeFirstSection().front(), {}, "text before the first section: nothing reads it");
    for (const tSection& s : file_.Sections()) {
      // Find gives the section that counts for a name. Comparing addresses tells whether this is
      // the one, so `s` has to be a reference into the file and not a copy.
      const tSection* read = file_.Find(s.Name);
      if (read != &s) {
        report_.Warning(
            s.Header, s.Name,
            "the section is given again at line " + std::to_string(read->Header) + ": only that one counts");
        continue;
      }
      CheckSection(s);
    }
  }

 private:
  void CheckSection(const tSection& s) {
    if (SameText(s.Name, "Common")) return CheckCommon(s);
    if (SameText(s.Name, "Messages")) return CheckMessages(s);
    for (const tTranslatedForm& form : TranslatedForms())
      if (SameText(s.Name, form.Section)) return CheckForm(s, form);
    std::vector<std::string> names{"Common", "Messages"};
    for (const tTranslatedForm& form : TranslatedForms()) names.push_back(form.Section);
    // A name close to a known section is an error with a suggestion; one that resembles none is
    // only a warning.
    if (std::string nearest = Nearest(names, s.Name); !nearest.empty())
      report_.Error(s.Header, s.Name, "no such section" + DidYouMean(nearest));
    else
      report_.Warning(s.Header, s.Name, "the plug-in translates no form from this section: its lines have no effect");
  }

  // In "Common" and "Messages" the last line of a key counts.
  bool IsLastOfKey(const tSection& s, const tLine& line) {
    // Searching from the end makes the first match the last line of the key. If that is another
    // line, this one is reported and the caller skips it, so a value that is overridden gets no
    // findings of its own.
    for (auto it = s.Lines.rbegin(); it != s.Lines.rend(); ++it)
      if (it->HasKey && SameText(it->Key, line.Key)) {
        if (&*it == &line) return true;
        report_.Warning(
            line.Number, s.Name,
            Quoted(line.Key) + " is given again at line " + std::to_string(it->Number) + ": only that last one counts");
        return false;
      }
    return true;
  }

  // Reports the fault as well as testing for it, so callers only have to move on to the next line.
  bool HasKey(const tSection& s, const tLine& line) {
    if (line.HasKey && !line.Key.empty()) return true;
    report_.Error(line.Number, s.Name,
                  line.HasKey ? "no key before '=': the line is never read"
                              : "line without '=': it has no key and is never read");
    return false;
  }

  void CheckCommon(const tSection& s) {
    for (const tLine& line : s.Lines) {
      if (!HasKey(s, line)) continue;
      if (!SameText(line.Key, "CharSet")) {
        report_.Error(line.Number, s.Name,
                      Quoted(line.Key) + " is no key of [Common]" + DidYouMean(Nearest({"CharSet"}, line.Key)));
        continue;
      }
      if (!IsLastOfKey(s, line)) continue;
      std::optional<long long> value = ParseLngInteger(line.Value);
      // The low byte is what remains of a number out of range: 460 gives 204 and -1 gives 255.
      if (!value)
        report_.Error(
            line.Number, s.Name,
            "CharSet " + Quoted(line.Value) + " is not a number: the forms get character set 1 (the default)");
      else if (*value < 0 || *value > 255)
        report_.Warning(line.Number, s.Name,
                        "CharSet " + line.Value + " is beyond 0 to 255: only its low 8 bits count, " +
                            std::to_string(*value & 0xFF));
    }
  }

  void CheckMessages(const tSection& s) {
    for (const tLine& line : s.Lines) {
      if (!HasKey(s, line)) continue;
      // The length is tested first: it refuses "12", which the digit loop would accept, and keeps
      // the number at 9999 or below, so it cannot overflow.
      std::optional<int> n = line.Key.size() == 4 ? ReadMessageNumber(line.Key) : std::nullopt;
      if (!n || *n < 1 || *n > kMessageCount) {
        report_.Error(line.Number, s.Name, Quoted(line.Key) + " is no message number: the keys are 0001 to 0050");
        continue;
      }
      if (!IsLastOfKey(s, line)) continue;
      // Numbers above kMessagesRead but within kMessageCount are valid keys, hence a warning here
      // and an error above.
      if (*n > kMessagesRead) {
        report_.Warning(line.Number, s.Name,
                        "nothing reads message " + line.Key + ": the plug-in shows messages 0001 to " +
                            MessageKey(kMessagesRead));
        continue;
      }
      // The placeholder is looked for in the decoded text, not in the value as the file writes it.
      const std::string text = DecodeLngValue(line.Value);
      if (const char* what = FilledIn(*n); what && text.find("%s") == std::string::npos)
        report_.Warning(line.Number, s.Name, std::string("the text has no %s: the ") + what + " does not show in it");
    }
  }

  // "0042" runs through 0, 0, 4 and 42. "0000" gives 0, which the caller's range test refuses.
  static std::optional<int> ReadMessageNumber(const std::string& key) {
    int n = 0;
    for (char c : key) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    return n;
  }

  // Every line names a component the form owns (or the form) and one of its text properties.
  void CheckForm(const tSection& s, const tTranslatedForm& translated) {
    std::unique_ptr<ui::Form> form = translated.Make();
    std::map<std::string, const tLine*> first;
    for (const tLine& line : s.Lines) {
      if (!HasKey(s, line)) continue;
      // Upper-casing makes keys that differ only in case collide, and emplace leaves the earlier
      // entry alone, so `at` leads to the first line. Unlike in [Common], a repeated line is still
      // checked afterwards.
      auto [at, added] = first.emplace(AnsiUpperCase(line.Key), &line);
      if (!added)
        report_.Warning(line.Number, s.Name,
                        Quoted(line.Key) + " is given again (first at line " + std::to_string(at->second->Number) +
                            "): the first value is applied");
      CheckFormLine(s, *form, line);
    }
  }

  void CheckFormLine(const tSection& s, ui::Form& form, const tLine& line) {
    // A key without a dot means a property of the form itself. Otherwise the first dot splits it:
    // "Label1.Caption" is property Caption of component Label1.
    tTarget target{&form, {}, line.Key};
    if (size_t dot = line.Key.find('.'); dot != std::string::npos) {
      target.ComponentName = line.Key.substr(0, dot);
      target.Property = line.Key.substr(dot + 1);
      target.Component = form.FindComponent(target.ComponentName);
    }
    if (!target.Component) {
      std::vector<std::string> names;
      for (const auto& c : form.Components()) names.push_back(c->Name());
      report_.Error(line.Number, s.Name,
                    "the form has no component " + Quoted(target.ComponentName) +
                        DidYouMean(Nearest(names, target.ComponentName)));
      return;
    }
    const std::string what = target.ComponentName.empty() ? std::string("the form") : Quoted(target.ComponentName);
    // Has to come before the general property lookup: these components accept one special name
    // only, compared letter for letter, and their ordinary properties are not considered.
    if (auto* special = SpecialProperty(*target.Component)) {
      if (target.Property != special)
        report_.Error(line.Number, s.Name,
                      what + " is a " + target.Component->ClassName() + ": only " + Quoted(special) +
                          " (in these letters) changes it");
      return;
    }
    std::vector<ui::Property> properties = target.Component->Properties();
    const ui::Property* property = target.Component->FindProperty(properties, target.Property);
    // The order of the tests matters: string lists come before the test for plain text, which
    // would otherwise report them as no text even on components that take items.
    if (!property) {
      std::vector<std::string> names;
      for (const ui::Property& p : properties) names.push_back(p.name);
      report_.Error(line.Number, s.Name,
                    what + " has no property " + Quoted(target.Property) + DidYouMean(Nearest(names, target.Property)));
    } else if (property->type == ui::PropertyType::StringList) {
      if (!TakesItems(*target.Component))
        report_.Error(line.Number, s.Name,
                      Quoted(property->name) + " of a " + target.Component->ClassName() +
                          " is not translated: the line has no effect");
    } else if (property->type != ui::PropertyType::String || !property->set) {
      report_.Error(line.Number, s.Name, Quoted(property->name) + " is no text: the line has no effect");
    } else if (SameText(property->name, "Name")) {
      report_.Error(line.Number, s.Name, "the line renames " + what + ", and the plug-in finds its components by name");
    }
  }

  // A list view takes only its column captions, a status bar only its panel texts.
  static const char* SpecialProperty(ui::Component& component) {
    // The casts also match classes derived from these two.
    if (dynamic_cast<ui::ListView*>(&component)) return "LVCOLUMNS";
    if (dynamic_cast<ui::StatusBar*>(&component)) return "SBPANELS";
    return nullptr;
  }

  static bool TakesItems(ui::Component& component) {
    return dynamic_cast<ui::RichEdit*>(&component) || dynamic_cast<ui::ComboBox*>(&component) ||
           dynamic_cast<ui::ListBox*>(&component);
  }

  const std::string& bytes_;
  tIniFile file_;
  tReport& report_;
};

}  // namespace

// Built on the first call and shared after that. Both the choice of a section's check and the
// suggestions for misspelt section names draw on this list, so a form added here is covered by
// both.
const std::vector<tTranslatedForm>& TranslatedForms() {
  static const std::vector<tTranslatedForm> forms = {
      {"MainVdrWindow", MakeForm<TMainVdrWindow>},
      {"ViewDBWindow", MakeForm<TViewDBWindow>},
      {"frmDBSubTopic", MakeForm<TfrmDBSubTopic>},
      {"frmDDSelector", MakeForm<TfrmDDSelector>},
  };
  return forms;
}

void CheckLanguageFile(const std::string& path, tFindings& findings) {
  tReport report(findings, path);
  std::string bytes;
  try {
    bytes = IniFileText(ReadWholeFile(path));  // as the plug-in reads it
  } catch (const FileError& e) {
    report.Error(0, {}, std::string("the file cannot be read: ") + e.what());
    return;
  }
  // The forms are made without windows; a backend the caller installed stays as it was.
  ui::HeadlessBackend backend;
  // Declared after `backend`, so it is destroyed first and the backend outlives its installation.
  ui::ScopedBackend installed(backend);
  tLanguageCheck(bytes, report).Run();
}

}  // namespace vindra::check
