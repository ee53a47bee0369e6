/*
 * Answers questions about description keys from one constant table: whether a place reads a key,
 * which known key a misspelt one is nearest to, which rule a switch follows and which places have
 * a key. Matches compares a key with a pattern, reading "<N>" as a number; NearestKey goes the
 * other way, putting a number into each pattern and measuring the result with EditDistance.
 * PlaceReads decides which rows count for a section, so that topics also take the rows for every
 * topic.
 */
#include "description/Keys.h"

#include <algorithm>

#include "base/AnsiText.h"

namespace vindra {
namespace {

using P = tKeyPlace;

// The fields are filled by position, so a row with a switch rule has to spell out AnyName before
// it. The order of the rows is the order of KeyTableText, and it settles ties in NearestKey.
const std::vector<tKeyInfo> kKeys = {
    {"BaseType", P::AnyTopic, "RTF, HTML, IB or ADO: which kind of topic the section is"},

    {"FileName", P::RTFTopic, "the document, a path taken from the host's working directory when relative"},
    {"WordWrap", P::RTFTopic, "1 wraps long lines; any other value does not", false, tSwitchRule::ExactlyOne},

    {"URL", P::HTMLTopic, "the address shown, passed to the browser as written"},

    {"Title", P::DBTopic, "the page's caption and its label in the breadcrumb"},
    {"Connect", P::DBTopic, "the name of the connection section"},
    {"SQL<N>", P::DBTopic, "one line of the search statement; the first number missing or empty ends it"},
    {"View<N>.FieldName", P::DBTopic, "a result column given a heading; the first number missing or empty ends them"},
    {"View<N>.Title", P::DBTopic, "the heading of that column; empty or missing hides the column"},
    {"View.FilterOn", P::DBTopic, "comma text of result columns: the levels of the tree over the grid"},
    {"LookupLimit", P::DBTopic, "the most items a list statement gives a field (100000 when missing); more are cut"},
    {"Autorun", P::DBTopic, "true (in small letters): the topic searches at once when it is shown", false,
     tSwitchRule::ExactlyTrue},
    {"AutorunDep", P::DBTopic, "true (in small letters): a search that finds one record opens the dependent topic",
     false, tSwitchRule::ExactlyTrue},
    {"Dependency", P::DBTopic, "the section of the dependent topic that Enter on a row opens (an IB or ADO topic)"},
    {"DependencyParams", P::DBTopic,
     "comma text of items column or column>field: cells of the row become the dependent topic's initial values"},
    {"Param<N>.Title", P::DBTopic, "the label of parameter field N; the first number missing or empty ends the fields"},
    {"Param<N>.Type", P::DBTopic,
     "strings: a list field that sends the item's text; stringvalues: one that sends its code"},
    {"Param<N>.IntType", P::DBTopic,
     "the Type used when the value goes into another field's list statement (default: Type)"},
    {"Param<N>.AutoDropDown", P::DBTopic, "true or missing: typing opens the list; any other value: it does not", false,
     tSwitchRule::TrueInAnyCaseOrEmpty},
    // The topic reads it by ExactlyTrueOrEmpty too, where a lookup's first row may become the
    // initial value (tParamDescription::FirstRowIsInitialValue).
    {"Param<N>.AutoSelectFirstResult", P::DBTopic,
     "true or missing: a list read from the database chooses its first row", false, tSwitchRule::TrueInAnyCaseOrEmpty},
    {"Param<N>.StrictSelection", P::DBTopic,
     "true or missing: only items of the list are taken; any other value: any text", false,
     tSwitchRule::TrueInAnyCaseOrEmpty},
    {"Param<N>.TopLeft", P::DBTopic,
     "left,top,width of the field in pixels; one field without it: all laid out automatically"},
    {"Param<N>.CharCase", P::DBTopic, "1 (or missing) capitals, 2 small letters, any other number the text as typed"},
    {"Param<N>.List", P::DBTopic, "the fixed choices as comma text, each code=text or a text alone"},
    {"Param<N>.SQL", P::DBTopic, "the statement whose rows are the choices (code and text, or text alone)"},
    {"Param<N>.ValueList", P::DBTopic, "the choices shown until a list statement that names another field runs"},
    {"Param<N>.Value", P::DBTopic,
     "the initial value; in capitals for a plain field, where :DATE, :NOW, :TIME, :TIMEH (+days) give the clock"},

    {"Database", P::IBConnection, "the database: server and path, as the Firebird client takes it"},
    {"user_name", P::IBConnection, "the user the client connects as"},
    {"password", P::IBConnection, "that user's password (never written to the log)"},
    {"lc_ctype", P::IBConnection, "the connection's character set, e.g. WIN1251 or UTF8"},
    {"sql_role_name", P::IBConnection, "the role the connection takes"},
    {"sql_dialect", P::IBConnection, "the SQL dialect, a number"},
    {"num_buffers", P::IBConnection, "the number of cache pages, a number"},
    {"connect_timeout", P::IBConnection, "seconds to wait for the server to answer, a number (15 when missing)"},
    {"dummy_packet_interval", P::IBConnection, "seconds between keep-alive packets, a number"},
    {"process_name", P::IBConnection, "the process name the server shows"},
    {"auth_plugin_list", P::IBConnection, "the authentication plug-ins to try"},

    {"<part>", P::ADOConnection, "one part of the connection string: Provider, Data Source, User ID, Password, ...",
     true},
    {"<caption>", P::Menu, "one item: its caption = the topic or .menu section it opens", true},

    {"Top", P::Form, "the window's top, pixels (written back when the plug-in shuts down)"},
    {"Left", P::Form, "the window's left, pixels"},
    {"Height", P::Form, "the window's height, pixels"},
    {"Width", P::Form, "the window's width, pixels"},
};

// Matches and Instantiate handle only the first "<N>" of a pattern, so a key in the table may hold
// no more than one.
constexpr std::string_view kNumber = "<N>";

// Compares through capitals, so that EditDistance counts a difference in letter case as no change.
bool SameChar(char a, char b) { return AnsiUpperChar(a) == AnsiUpperChar(b); }

// Whether `key` is the pattern with a number 1, 2, ... in place of "<N>", letter case ignored.
bool Matches(std::string_view pattern, std::string_view key) {
  size_t at = pattern.find(kNumber);
  if (at == std::string_view::npos) return SameText(pattern, key);
  // The key must be longer than the part before the number, which also keeps key[at] inside the
  // text: for "SQL<N>", "SQL" alone stops here.
  if (key.size() <= at || !SameText(pattern.substr(0, at), key.substr(0, at))) return false;
  size_t end = at;
  // Refuses "SQL0" and "SQL01"; later digits may be 0, so "SQL10" passes.
  if (key[end] < '1' || key[end] > '9') return false;
  while (end < key.size() && key[end] >= '0' && key[end] <= '9') ++end;
  // In "Param12.Type" the digits end at position 7 and ".Type" is compared with the rest of the
  // pattern. For "SQL<N>" that rest is empty, which refuses "SQL1x".
  return SameText(pattern.substr(at + kNumber.size()), key.substr(end));
}

// The rule works one way: a topic place takes AnyTopic rows, but asking for AnyTopic itself finds
// no row of a particular topic kind. Connections, menus and Form take their own rows only.
bool PlaceReads(tKeyPlace place, const tKeyInfo& info) {
  if (info.Place == place) return true;
  const bool topic = place == P::RTFTopic || place == P::HTMLTopic || place == P::DBTopic;
  return topic && info.Place == P::AnyTopic;
}

// The number written in a key (the first run of digits), or 1.
std::string NumberIn(std::string_view key) {
  // Only the first run of digits counts: "Param02.Titel3" gives "2".
  size_t start = key.find_first_of("0123456789");
  if (start == std::string_view::npos) return "1";
  size_t end = key.find_first_not_of("0123456789", start);
  std::string_view digits = key.substr(start, end == std::string_view::npos ? end : end - start);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  // The loop above keeps one digit, so "00" has become "0" by now; it turns into 1 because the
  // numbering starts there.
  return digits == "0" ? "1" : std::string(digits);
}

// "Param<N>.Type" with "3" gives "Param3.Type"; a pattern without "<N>" comes back unchanged.
std::string Instantiate(std::string_view pattern, const std::string& number) {
  std::string key(pattern);
  if (size_t at = key.find(kNumber); at != std::string::npos) key.replace(at, kNumber.size(), number);
  return key;
}

}  // namespace

const std::vector<tKeyInfo>& KnownKeys() { return kKeys; }

const char* PlaceName(tKeyPlace place) {
  switch (place) {
    case P::AnyTopic: return "topic";
    case P::RTFTopic: return "RTF topic";
    case P::HTMLTopic: return "HTML topic";
    case P::DBTopic: return "IB and ADO topic";
    case P::IBConnection: return "IB connection";
    case P::ADOConnection: return "ADO connection";
    case P::Menu: return "menu";
    case P::Form: return "Form";
  }
  // Reached only by a value outside the enumerators, each of which returns above.
  return "";
}

std::optional<tKeyPlace> PlaceOfKind(std::string_view kind) {
  if (SameText(kind, "RTF")) return P::RTFTopic;
  if (SameText(kind, "HTML")) return P::HTMLTopic;
  // Both kinds share one place, as the table lists their keys once.
  if (SameText(kind, "IB") || SameText(kind, "ADO")) return P::DBTopic;
  return std::nullopt;
}

// Nothing is escaped, so a key or meaning in the table must hold no tab or line break. The switch
// rules are not printed.
std::string KeyTableText() {
  std::string text;
  for (const tKeyInfo& info : kKeys) {
    text += info.Key;
    text += '\t';
    text += PlaceName(info.Place);
    text += '\t';
    text += info.Meaning;
    text += '\n';
  }
  return text;
}

bool IsKnownKey(tKeyPlace place, std::string_view key) {
  return std::any_of(kKeys.begin(), kKeys.end(), [&](const tKeyInfo& info) {
    // An AnyName row accepts every key before Matches is asked, so no key is unknown in an ADO
    // connection or a menu.
    return PlaceReads(place, info) && (info.AnyName || Matches(info.Key, key));
  });
}

std::string NearestKey(tKeyPlace place, std::string_view key) {
  const std::string number = NumberIn(key);
  std::string best;
  int bestDistance = 0;
  for (const tKeyInfo& info : kKeys) {
    // The Key of an AnyName row is a label such as "<part>", not a spelling to suggest. ADO
    // connections and menus have no other rows, so they get an empty answer.
    if (!PlaceReads(place, info) || info.AnyName) continue;
    std::string candidate = Instantiate(info.Key, number);
    int distance = EditDistance(candidate, key);
    // The first candidate is taken at any distance; after that only a smaller one replaces it, so
    // the earlier row wins a tie.
    if (best.empty() || distance < bestDistance) best = std::move(candidate), bestDistance = distance;
  }
  // Near enough to be a slip of the fingers rather than another word.
  const int allowed = std::min<int>(3, 1 + static_cast<int>(best.size()) / 6);
  // Distance 0 means that the key is already right or that nothing was compared, so nothing is
  // suggested. The allowance grows with the length of the candidate: 1 for "URL" (1 + 3/6), 2 for
  // "Param1.Type" (1 + 11/6), and the cap of 3 from 12 characters on.
  return bestDistance > 0 && bestDistance <= allowed ? best : std::string();
}

std::optional<tSwitchRule> SwitchRuleOf(tKeyPlace place, std::string_view key) {
  // A known key that is no switch and an unknown key both end in nullopt; IsKnownKey tells them
  // apart.
  for (const tKeyInfo& info : kKeys)
    if (info.Switch && PlaceReads(place, info) && Matches(info.Key, key)) return info.Switch;
  return std::nullopt;
}

std::vector<tKeyPlace> PlacesReading(std::string_view key) {
  std::vector<tKeyPlace> places;
  // Rows are taken by their own Place, without PlaceReads, so "BaseType" gives AnyTopic alone and
  // not the three topic kinds. Each place is listed once, in table order.
  for (const tKeyInfo& info : kKeys)
    if (!info.AnyName && Matches(info.Key, key) && std::find(places.begin(), places.end(), info.Place) == places.end())
      places.push_back(info.Place);
  return places;
}

int EditDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment: three rows of the table are enough for the swap of neighbours.
  std::vector<int> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  // Row 0: an empty `a` needs j insertions to become the first j characters of `b`. When `a` is
  // empty the loop below does not run and this row holds the result.
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int cost = SameChar(a[i - 1], b[j - 1]) ? 0 : 1;
      // In this order: drop a character of `a`, insert one of `b`, or keep or change the current
      // one.
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // A swap of neighbours costs 1 on top of the row two back. For "Tpye" against "Type" at i =
      // 3, j = 3, before[1] is 0, so the distance is 1 where two changes would make 2.
      if (i > 1 && j > 1 && SameChar(a[i - 1], b[j - 2]) && SameChar(a[i - 2], b[j - 1]))
        current[j] = std::min(current[j], before[j - 2] + 1);
    }
    // After both swaps `before` holds row i - 1 and `previous` row i, while `current` gets the
    // oldest row to overwrite. The result is therefore read from `previous`.
    before.swap(previous);
    previous.swap(current);
  }
  return previous[b.size()];
}

}  // namespace vindra
