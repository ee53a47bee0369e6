#pragma once
// Whole numbers written in description-file values (field places, letter case, column widths,
// dependency numbers). The search form reads them and the checker judges them with this one
// function, so the two never disagree about what counts as a number.
#include <optional>
#include <string_view>

namespace vindra {

// A whole decimal integer with an optional sign, blanks around it allowed; nullopt for anything
// else (an empty text, other characters, a value beyond int).
std::optional<int> ReadInteger(std::string_view text);

}  // namespace vindra
