// The file as a whole and the keys of each section: sections given twice, keys given twice,
// keys that no reader of the section reads, BaseType, [Form], the connection sections.
#include <map>
#include <set>

#include "base/AnsiText.h"
#include "base/TextList.h"
#include "description/Keys.h"
#include "check/DescriptionContext.h"
#include "dbaccess/DataSetError.h"
#include "dbaccess/FbClient.h"

namespace vindra::check {
namespace {

// The kinds of the database topics that name each connection section (names upper-cased).
std::map<std::string, std::set<std::string>> ConnectionKinds(tDescription& d) {
  // One section can collect several kinds when topics of different kinds connect through it;
  // CheckSectionKeys then applies the rules of each. Topics without a Connect value add nothing.
  std::map<std::string, std::set<std::string>> kinds;
  for (const tSection* s : d.ReadSections()) {
    const std::string kind = d.KindOf(*s);
    if (!tDescription::IsDatabaseKind(kind)) continue;
    const std::string& connect = d.DBDescription(*s).Connect.Value;
    if (!connect.empty()) kinds[AnsiUpperCase(connect)].insert(kind);
  }
  return kinds;
}

// A key given again in a section is never read (the first line of a key counts).
void CheckRepeatedKeys(tDescription& d, const tSection& s, bool isError, const char* consequence) {
  std::map<std::string, const tLine*> first;
  for (const tLine& line : s.Lines) {
    if (!line.HasKey) continue;
    auto [at, added] = first.emplace(AnsiUpperCase(line.Key), &line);
    if (added) continue;
    std::string message =
        Quoted(line.Key) + " is given again (first at line " + std::to_string(at->second->Number) + "): " + consequence;
    if (isError)
      d.Report().Error(line.Number, s.Name, std::move(message));
    else
      d.Report().Warning(line.Number, s.Name, std::move(message));
  }
}

// A similar key of the same place is the first choice. Only without one is the key looked up in
// other places, and just the first of those is named.
std::string UnknownKeyMessage(const std::string& key, tKeyPlace place, const std::string& readers) {
  std::string message = Quoted(key) + " is no key of " + readers;
  if (std::string nearest = NearestKey(place, key); !nearest.empty())
    return message + ": did you mean " + Quoted(nearest) + "?";
  std::vector<tKeyPlace> others = PlacesReading(key);
  if (!others.empty()) return message + " (it is a key of " + PlaceName(others.front()) + " sections)";
  return message;
}

// `place` decides which keys are known, while `readers` is only the wording for the message. A
// line without '=' has no key to look up, so it gets its own error.
void CheckKeysOfPlace(tDescription& d, const tSection& s, tKeyPlace place, const std::string& readers) {
  for (const tLine& line : s.Lines) {
    if (!line.HasKey) {
      d.Report().Error(line.Number, s.Name, "line without '=': it has no key and is never read");
      continue;
    }
    if (!IsKnownKey(place, line.Key))
      d.Report().Error(line.Number, s.Name, UnknownKeyMessage(line.Key, place, readers));
  }
}

void CheckTopicSection(tDescription& d, const tSection& s) {
  const tLine* baseType = s.Find("BaseType");
  // A missing BaseType is reported at the section header, an empty one at its own line. Either way
  // the check ends here, because the kind decides which keys are valid.
  if (!baseType || baseType->Value.empty()) {
    d.Report().Error(baseType ? baseType->Number : s.Header, s.Name,
                     "no BaseType: the topic cannot be made (the kinds are " + d.KindList() + ")");
    return;
  }
  const std::string kind = d.KindOf(s);
  if (kind.empty()) {
    d.Report().Error(baseType->Number, s.Name,
                     "BaseType " + Quoted(baseType->Value) + " is no kind of the plug-in (the kinds are " +
                         d.KindList() + "): the topic cannot be made");
    return;
  }
  CheckRepeatedKeys(d, s, true, "only the first is read");
  // Keys are checked only for a kind that has a place of its own; for others just the repeats are
  // reported.
  if (std::optional<tKeyPlace> place = PlaceOfKind(kind)) CheckKeysOfPlace(d, s, *place, kind + " topics");
}

void CheckFormSection(tDescription& d, const tSection& s) {
  CheckRepeatedKeys(d, s, true, "only the first is read");
  CheckKeysOfPlace(d, s, tKeyPlace::Form, "[Form]");
  // A key that is absent is passed over; only a value that is there and does not read as an
  // integer is reported.
  for (const char* key : {"Top", "Left", "Height", "Width"})
    if (const tLine* line = s.Find(key); line && !ReadInteger(line->Value))
      d.Report().Warning(line->Number, s.Name,
                         Quoted(line->Value) + " is not a whole number: the window takes its default " + key);
}

// Every line but the first Database line is a parameter of the Firebird client, which refuses
// names it does not know and numbers that are none: the client's own rules decide.
void CheckIBConnection(tDescription& d, const tSection& s) {
  const tLine* database = IBDatabaseLine(s);
  if (!database || database->Value.empty())
    d.Report().Error(database ? database->Number : s.Header, s.Name,
                     "no Database: the IB topics that connect here have no database to reach");
  // A warning here, while topics and [Form] get an error, because the repeated line is still
  // passed to the client.
  CheckRepeatedKeys(d, s, false, "the client is given both");
  for (const tLine& line : s.Lines) {
    // Compares addresses, not keys, so only that one line is exempt; a second Database line is
    // judged like any other parameter.
    if (&line == database) continue;
    if (!line.HasKey) {
      d.Report().Warning(line.Number, s.Name, "line without '=': the client is not given it");
      continue;
    }
    // Each line is tried alone, so an exception can be tied to its line number and the lines after
    // it are still tested. The buffer itself is dropped: only whether building it throws matters.
    try {
      BuildDatabaseParameterBuffer(TextList({line.Text}));
    } catch (const tDbError& e) {
      std::string message = e.what();
      if (std::string nearest = NearestKey(tKeyPlace::IBConnection, line.Key); !nearest.empty())
        message += ": did you mean " + Quoted(nearest) + "?";
      d.Report().Error(line.Number, s.Name, message + "; the IB topics that connect here cannot connect");
    }
  }
}

void CheckADOConnection(tDescription& d, const tSection& s) {
  // No key is looked up in a list here, unlike in the other sections: just an empty section,
  // repeated keys and lines without '=' are reported.
  if (s.Lines.empty())
    d.Report().Error(s.Header, s.Name, "empty: the ADO topics that connect here get an empty connection string");
  CheckRepeatedKeys(d, s, false, "both go into the connection string");
  for (const tLine& line : s.Lines)
    if (!line.HasKey)
      d.Report().Warning(line.Number, s.Name, "line without '=': a part of the connection string that names nothing");
}

}  // namespace

void CheckFileLayout(tDescription& d) {
  if (int line = FirstUtf8Line(d.Bytes()); line > 0)
    d.Report().Warning(line, {},
                       "the file is UTF-8 text: the plug-in reads it in the ANSI code page, so these letters come out "
                       "garbled; save it in the ANSI code page (1251 for Cyrillic)");
  const std::vector<int>& orphans = d.File().LinesBeforeFirstSection();
  // One finding covers all of these lines: with three of them it stands at the first and says
  // "this line and 2 more".
  if (!orphans.empty())
    d.Report().Warning(orphans.front(), {},
                       orphans.size() == 1 ? std::string("this line stands before the first section: nothing reads it")
                                           : "this line and " + std::to_string(orphans.size() - 1) +
                                                 " more stand before the first section: nothing reads them");
  for (const tSection& s : d.File().Sections()) {
    // Find returns the section that is read for this name, so a different address means that this
    // one is a superseded duplicate. The loop variable must stay a reference for the comparison to
    // hold.
    const tSection* read = d.Find(s.Name);
    if (read != &s)
      d.Report().Error(s.Header, s.Name,
                       "the section is given again at line " + std::to_string(read->Header) +
                           ": only that last one is read, these lines are not");
  }
}

void CheckSectionKeys(tDescription& d) {
  // Collected before the loop, since a topic anywhere in the file can make a section a connection.
  const auto connectionKinds = ConnectionKinds(d);
  for (const tSection* s : d.ReadSections()) {
    // The first branch that fits decides. A section with a BaseType is checked as a topic even if
    // its name is not a topic name, since a Dependency may name it. One that fits no branch gets
    // no key check.
    if (d.IsTopicName(s->Name) || s->Find("BaseType")) {
      CheckTopicSection(d, *s);
    } else if (tDescription::IsFormName(s->Name)) {
      CheckFormSection(d, *s);
    } else if (tDescription::IsMenuName(s->Name)) {
      continue;  // the menu check reads menus
    } else if (auto kinds = connectionKinds.find(AnsiUpperCase(s->Name)); kinds != connectionKinds.end()) {
      // Two separate tests, not alternatives: a section named by both IB and ADO topics has to
      // satisfy both sets of rules.
      if (kinds->second.count("IB")) CheckIBConnection(d, *s);
      if (kinds->second.count("ADO")) CheckADOConnection(d, *s);
    }
  }
}

// Works in two passes, because a section may stand before the line that names it: all names are
// gathered first, in upper case, and only then is each section looked up.
void CheckUnusedSections(tDescription& d) {
  // What names a section: a Connect, a Dependency, a menu line.
  std::set<std::string> named;
  for (const tSection* s : d.ReadSections()) {
    if (tDescription::IsMenuName(s->Name)) {
      for (const tLine& line : s->Lines)
        if (line.HasKey) named.insert(AnsiUpperCase(line.Value));
    } else if (tDescription::IsDatabaseKind(d.KindOf(*s))) {
      const tDBTopicDescription& topic = d.DBDescription(*s);
      named.insert(AnsiUpperCase(topic.Connect.Value));
      named.insert(AnsiUpperCase(topic.Dependency.Value));
    }
  }
  for (const tSection* s : d.ReadSections()) {
    // Topics, menus and forms are recognised by their own names and need nothing to refer to them
    // here; CheckMenus reports the sub-menus that are out of reach.
    if (d.IsTopicName(s->Name) || tDescription::IsMenuName(s->Name) || tDescription::IsFormName(s->Name)) continue;
    if (named.count(AnsiUpperCase(s->Name))) continue;
    // Only sections that nothing names get this far, so a BaseType here marks a topic that neither
    // its name nor a reference makes available.
    if (s->Find("BaseType"))
      d.Report().Warning(s->Header, s->Name,
                         "the topic can never be shown: its name lacks '.dsc' and no Dependency names it");
    else
      d.Report().Warning(s->Header, s->Name, "nothing reads this section: no menu, Connect or Dependency names it");
  }
}

}  // namespace vindra::check
