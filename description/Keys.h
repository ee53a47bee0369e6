#pragma once
// The keys of the description file that the plug-in reads: every key of each topic kind, of the
// connection sections, of the menus and of [Form], with a one-line meaning each and, for a key
// that turns something on or off, the rule it is read by (ReadingRules.h). This table is the
// one place that lists them; the checker finds misspelt keys with it and judges switches by
// their rules, and `VindraCheck --keys` prints it for the reference.
//
// In a key, "<N>" stands for a number 1, 2, 3, ... written without leading zeros, as the
// plug-in spells it when it looks the key up.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "description/ReadingRules.h"

namespace vindra {

// The kind of section a key stands in.
enum class tKeyPlace { AnyTopic, RTFTopic, HTMLTopic, DBTopic, IBConnection, ADOConnection, Menu, Form };

struct tKeyInfo {
  const char* Key;  // as the plug-in spells it; letter case does not count when it reads it
  tKeyPlace Place;
  const char* Meaning;
  bool AnyName = false;  // the place reads every line: Key only names what a line holds
  // The rule of a key that turns something on or off.
  std::optional<tSwitchRule> Switch = std::nullopt;
};

const std::vector<tKeyInfo>& KnownKeys();

// "RTF topic", "IB and ADO topic", "IB connection", ...
const char* PlaceName(tKeyPlace place);

// The place of the keys that a topic kind reads besides those of every topic; nullopt for a
// kind the table does not know.
std::optional<tKeyPlace> PlaceOfKind(std::string_view kind);

// The table, one key a line: the key, the place and the meaning separated by tabs.
std::string KeyTableText();

// Whether the plug-in reads `key` (any letter case) in a section of `place`. Topic places take
// the keys of every topic too.
bool IsKnownKey(tKeyPlace place, std::string_view key);

// The key of `place` that a misspelt `key` most likely meant, written with the numbers of
// `key`; empty when none is near enough to suggest.
std::string NearestKey(tKeyPlace place, std::string_view key);

// The rule by which a section of `place` reads the switch `key`; nullopt for a key that is no
// switch there.
std::optional<tSwitchRule> SwitchRuleOf(tKeyPlace place, std::string_view key);

// The other places whose sections read `key`.
std::vector<tKeyPlace> PlacesReading(std::string_view key);

// Letters, digits and the like that two texts differ by (insertions, deletions, changes and
// swaps of neighbours), letter case ignored.
int EditDistance(std::string_view a, std::string_view b);

}  // namespace vindra
