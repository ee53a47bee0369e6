// Goal "translate-100k": translating a form from a language file whose section for it holds
// 100,000 lines, against parsing that language file. Each line names its own key (most of them
// components the form does not own), as a section grown by hand or by a tool would.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/Goals.h"
#include "support/uTranslatorWorks.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/headless/Headless.h"

namespace {
namespace fs = std::filesystem;

constexpr int kLines = 100'000, kLabels = 50;

std::string WriteLanguageFile() {
  std::string path = (fs::temp_directory_path() / "vindra-bench-translate.lng").string();
  std::ofstream out(path, std::ios::binary);
  out << "[Common]\r\nCharSet=204\r\n[Messages]\r\n0002=Searching...\r\n[frmBench]\r\nCaption=Translated form\r\n";
  for (int i = 0; i < kLines; ++i) out << "lbl" << i << ".Caption=\"Text of line " << i << "\"\r\n";
  return path;
}

}  // namespace

int main() {
  vindra::ui::HeadlessBackend backend;
  vindra::ui::ScopedBackend scoped(backend);
  const std::string path = WriteLanguageFile();
  int result = 0;
  {
    vindra::ui::Form form;
    form.SetName("frmBench");
    for (int i = 0; i < kLabels; ++i) form.Make<vindra::ui::Label>("lbl" + std::to_string(i)).SetParent(&form);

    const double baseline = vindra::bench::MedianSeconds([&] { vindra::SetLanguageFile(path); });
    // The translation discards the parsed file at its end, so each one parses it again.
    const double measured = vindra::bench::MedianSeconds([&] { vindra::TranslateForm(&form); });
    const auto* last = dynamic_cast<vindra::ui::Label*>(form.FindComponent("lbl" + std::to_string(kLabels - 1)));
    if (form.Caption() != "Translated form" || !last || last->Caption() != "Text of line 49") {
      std::printf("the form was not translated\n");
      result = 2;
    }
    std::printf("translating a form from a %d-line section: %.1f ms, parsing the language file %.1f ms\n", kLines,
                measured * 1e3, baseline * 1e3);
    vindra::bench::ReportGoal("translate-100k", measured, baseline, 3.0);
    vindra::uTranslatorWorks::Finalize();
  }
  fs::remove(path);
  return result;
}
