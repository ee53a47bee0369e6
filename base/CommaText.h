#pragma once
// Comma text: the one-line form of a list of texts.
//  - items are separated by ","; bytes 1..32 around an item are skipped, and an unquoted item
//    also ends at such a byte;
//  - an item that begins with a double quote runs to the next lone double quote, a doubled
//    double quote inside standing for one;
//  - an empty item stands between two commas in a row, before a leading comma and after a
//    trailing one; an empty text gives no items.
// When written, an item holding a byte up to the blank, a comma or a double quote is quoted;
// a list whose only item is empty is written as two double quotes.
#include <string>
#include <string_view>
#include <vector>

namespace vindra {

std::vector<std::string> SplitCommaText(std::string_view text);
std::string JoinCommaText(const std::vector<std::string>& items);

}  // namespace vindra
