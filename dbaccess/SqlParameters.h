#pragma once
// Named statement parameters (":Name") rewritten to the positional markers ("?") that the
// client interfaces take. Names inside quoted literals, quoted identifiers and comments are
// left alone; the same name may stand several times, each standing taking one position.
#include <string>
#include <string_view>
#include <vector>

namespace vindra {

struct tPositionalSql {
  std::string Sql;
  std::vector<std::string> Names;  // the name of each position, in order
};

tPositionalSql RewriteNamedParameters(std::string_view sql);

}  // namespace vindra
