// Comma text: any text splits; the input's lines, joined, split back to the same items; and
// the items of any text, written again, read back unchanged.
#include <string>
#include <vector>

#include "base/CommaText.h"
#include "fuzz/FuzzCheck.h"

namespace {

// The input's lines as a list of items. A zero byte ends every text of the system, so an
// item never holds one.
std::vector<std::string> LinesOf(std::string_view bytes) {
  std::vector<std::string> items(1);
  for (char c : bytes) {
    if (c == '\n') items.emplace_back();
    else if (c != '\0') items.back() += c;
  }
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vindra;
  const std::string_view text = fuzz::AsText(data, size);

  const std::vector<std::string> items = SplitCommaText(text);
  FUZZ_CHECK(SplitCommaText(JoinCommaText(items)) == items);

  const std::vector<std::string> lines = LinesOf(text);
  FUZZ_CHECK(SplitCommaText(JoinCommaText(lines)) == lines);
  return 0;
}
