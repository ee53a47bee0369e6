// VindraCheck: finds the faults of a description file (and of a language file) that the
// plug-in itself passes over in silence, reading both with the plug-in's own code.
//
//   VindraCheck [--connect] [--host-dir DIR] [--lng FILE] Vindra.ini
//   VindraCheck --lng FILE
//   VindraCheck --keys
//
// One finding a line, "FILE:LINE: error|warning: [SECTION] message", then a one-line summary.
// Exit code 1 when there is an error, 0 otherwise, 2 for a wrong command line.
#include <cstdio>
#include <string>
#include <string_view>

#include "base/AnsiText.h"
#include "description/Keys.h"
#include "check/DescriptionCheck.h"
#include "check/Findings.h"
#include "check/LanguageCheck.h"
#include "plugin/vdrUnits.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace vindra;
using namespace vindra::check;

constexpr const char* kUsage =
    "usage: VindraCheck [--connect] [--host-dir DIR] [--lng FILE] Vindra.ini\n"
    "       VindraCheck --lng FILE\n"
    "       VindraCheck --keys\n"
    "  --connect       connect each connection section and prepare every statement (runs none)\n"
    "  --host-dir DIR  the host's working directory, from which relative document paths are taken\n"
    "                  (default: the description file's folder)\n"
    "  --lng FILE      check a language file too\n"
    "  --keys          print every key the plug-in reads: key, section, meaning (tab-separated)\n";

// Lines for a terminal: texts of the ANSI code page come out as UTF-8, or as wide text on a
// Windows console, which shows UTF-8 bytes wrongly.
class tConsole {
 public:
  // `native` is text as the command line gave it, `ansi` text in the ANSI code page.
  void WriteLine(const std::string& native, const std::string& ansi) {
#ifdef _WIN32
    // On Windows the command line is ANSI text too.
    const std::string line = native + ansi + "\n";
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode)) {
      const std::u16string wide = AnsiToUtf16(line);
      DWORD written = 0;
      WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
      return;
    }
    const std::string utf8 = AnsiToUtf8(line);
#else
    const std::string utf8 = native + AnsiToUtf8(ansi) + "\n";
#endif
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  }
};

void Print(tConsole& console, const tFinding& finding) {
  // The file name as given; the section and the message in the file's code page.
  tFinding place = finding;
  place.Section.clear();
  place.Message.clear();
  std::string head = FormatFinding(place);
  std::string rest = finding.Section.empty() ? finding.Message : "[" + finding.Section + "] " + finding.Message;
  console.WriteLine(head, rest);
}

struct tArguments {
  std::string Description;
  std::string Language;
  tDescriptionOptions Options;
  bool Keys = false;
};

bool ParseArguments(int argc, char** argv, tArguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--connect") {
      args.Options.Connect = true;
    } else if (arg == "--keys") {
      args.Keys = true;
    } else if ((arg == "--lng" || arg == "--host-dir") && i + 1 < argc) {
      (arg == "--lng" ? args.Language : args.Options.HostDirectory) = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && args.Description.empty()) {
      args.Description = arg;
    } else {
      return false;
    }
  }
  if (args.Keys) return args.Description.empty() && args.Language.empty();
  return !args.Description.empty() || !args.Language.empty();
}

std::string Counted(int n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// The plug-in's units, loaded as the library loads them: the kinds registered, the message
// table with its built-in texts.
class tUnits {
 public:
  tUnits() { LoadUnits(); }
  ~tUnits() { UnloadUnits(); }
  tUnits(const tUnits&) = delete;
  tUnits& operator=(const tUnits&) = delete;
};

int Run(const tArguments& args) {
  tConsole console;
  if (args.Keys) {
    const std::string table = KeyTableText();
    std::fwrite(table.data(), 1, table.size(), stdout);
    return 0;
  }
  tUnits units;
  tFindings findings;
  tDescriptionCounts counts;
  if (!args.Description.empty()) counts = CheckDescription(args.Description, args.Options, findings);
  if (!args.Language.empty()) CheckLanguageFile(args.Language, findings);
  findings.SortByPlace();
  for (const tFinding& finding : findings.Items()) Print(console, finding);
  std::string summary = "VindraCheck: " + Summary(findings);
  if (args.Options.Connect)
    summary += "; " + Counted(counts.Connections, "connection") + " tried, " + Counted(counts.Statements, "statement") +
               " prepared";
  console.WriteLine({}, summary);
  return findings.Count(tSeverity::Error) > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  tArguments args;
  if (!ParseArguments(argc, argv, args)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    return Run(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "VindraCheck: %s\n", e.what());
    return 2;
  }
}
