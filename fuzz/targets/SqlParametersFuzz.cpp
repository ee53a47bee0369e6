// Named statement parameters: any text rewrites, and the rewrite only ever replaces a
// ":Name" by "?", the names listed in the order they stand; every other byte is kept.
#include <string>

#include "dbaccess/SqlParameters.h"
#include "fuzz/FuzzCheck.h"

namespace {

// Walks the two texts side by side: a byte of the statement is either kept as it is or is
// the ':' of the next listed name, which the rewrite holds as '?'.
bool OnlyNamesReplaced(std::string_view sql, const vindra::tPositionalSql& rewritten) {
  size_t i = 0, j = 0, name = 0;
  const std::string& out = rewritten.Sql;
  while (i < sql.size() && j < out.size()) {
    if (sql[i] == out[j]) {
      ++i, ++j;
      continue;
    }
    if (out[j] != '?' || name == rewritten.Names.size()) return false;
    const std::string& n = rewritten.Names[name++];
    if (n.empty() || sql.substr(i, n.size() + 1) != ":" + n) return false;
    i += n.size() + 1;
    ++j;
  }
  return i == sql.size() && j == out.size() && name == rewritten.Names.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vindra;
  const std::string_view sql = fuzz::AsText(data, size);
  FUZZ_CHECK(OnlyNamesReplaced(sql, RewriteNamedParameters(sql)));
  return 0;
}
