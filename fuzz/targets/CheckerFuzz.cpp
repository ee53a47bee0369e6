// The description-file checker: any bytes, read as a description file and as a language file,
// are checked without a failure; the reader's line places agree with its parse (the checker
// refuses to go on otherwise), and every finding names the file and one of its lines.
#include <string>

#include "base/IniText.h"
#include "check/DescriptionCheck.h"
#include "check/LanguageCheck.h"
#include "fuzz/FuzzCheck.h"
#include "plugin/vdrUnits.h"
#include "tests/common/TempDir.h"

namespace vindra {
namespace {

// Set up once per process: the plug-in's units, as the checker loads them.
struct Environment {
  Environment() { LoadUnits(); }
  test::TempDir folder;
};

int LineCount(std::string_view bytes) {
  int lines = 0;
  ForEachLine(bytes, [&](std::string_view) { ++lines; });
  return lines;
}

void CheckFindings(const check::tFindings& findings, const std::string& path, int lines) {
  for (const check::tFinding& f : findings.Items()) {
    FUZZ_CHECK(f.File == path);
    FUZZ_CHECK(f.Line >= 0 && f.Line <= lines);
  }
}

}  // namespace
}  // namespace vindra

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vindra;
  static Environment environment;
  const std::string_view bytes = fuzz::AsText(data, size);
  const std::string path = environment.folder.Write("Vindra.ini", bytes);
  const int lines = LineCount(bytes);

  check::tFindings description;
  check::tDescriptionOptions options;
  options.HostDirectory = environment.folder.Path();
  check::CheckDescription(path, options, description);
  CheckFindings(description, path, lines);

  check::tFindings language;
  check::CheckLanguageFile(path, language);
  CheckFindings(language, path, lines);
  return 0;
}
