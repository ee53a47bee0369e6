// Goal "menu-build": building a topic menu of 500 items in nested sections from the description
// file, against reading those sections with ReadSection.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/Goals.h"
#include "engine/vdrEngine.h"
#include "ui/headless/Headless.h"
#include "windows/vdrMainWnd.h"

namespace {
namespace fs = std::filesystem;

constexpr int kSubMenus = 20, kItemsPerMenu = 25;  // 20 sub-menus of 25 topics: 500 items and 20 more

// Main lists 20 groups, and each group's section lists 25 topics. Binary mode keeps the written
// line ends as they are; text mode on Windows would add a second carriage return. The stream
// closes on return, so the file is complete before the engine gets its path, and the caller
// removes it.
std::string WriteDescriptionFile() {
  std::string path = (fs::temp_directory_path() / "vindra-bench-menu.ini").string();
  std::ofstream out(path, std::ios::binary);
  out << "[Main]\r\n";
  for (int m = 0; m < kSubMenus; ++m) out << "Group " << m << "=Group" << m << ".menu\r\n";
  for (int m = 0; m < kSubMenus; ++m) {
    out << "[Group" << m << ".menu]\r\n";
    for (int i = 0; i < kItemsPerMenu; ++i) out << "Topic " << m << "-" << i << "=T" << m << "_" << i << ".dsc\r\n";
  }
  for (int m = 0; m < kSubMenus; ++m)
    for (int i = 0; i < kItemsPerMenu; ++i) out << "[T" << m << "_" << i << ".dsc]\r\nBaseType=RTF\r\nFileName=x.rtf\r\n";
  return path;
}

// These 21 names must match the headers that WriteDescriptionFile writes. The 500 topic sections
// are left out, as the baseline covers only the sections that list menu entries.
std::vector<std::string> Sections() {
  std::vector<std::string> s{"Main"};
  for (int m = 0; m < kSubMenus; ++m) s.push_back("Group" + std::to_string(m) + ".menu");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vindra::ui::HeadlessBackend backend;
  vindra::ui::ScopedBackend scoped(backend);
  const std::string path = WriteDescriptionFile();
  {
    // The inner block ends the engine's life before the file it was given is removed.
    vindra::tVindraEngine engine(path);
    vindra::TMainVdrWindow* window = vindra::MainWindowOf(&engine);
    const std::vector<std::string> sections = Sections();
    vindra::TextList lines;
    // One timed call reads all 21 sections into the same list, to set against one whole build of
    // the menu.
    double baseline = vindra::bench::MedianSeconds([&] {
      for (const std::string& s : sections) engine.ReadSection(s, &lines);
    }, 15);
    double measured = vindra::bench::MedianSeconds([&] { window->BuildMenu(); }, 15);
    std::printf("menu of %d items: build %.3f ms, reading its sections %.3f ms\n",
                window->FPopupMenu.Items().Count() * kItemsPerMenu, measured * 1e3, baseline * 1e3);
    // Building may take up to three times as long as the reading: 6 ms against 2 ms gives 3.00 and
    // still meets the goal.
    vindra::bench::ReportGoal("menu-build", measured, baseline, 3.0);
  }
  fs::remove(path);
  return 0;
}
