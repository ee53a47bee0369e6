// The engine's goals, each against reading its description file into memory and splitting it
// into lines:
//  - "readsection": reading one section of a 10,000-line description file;
//  - "loadtopics-200k": listing the topics of a file of 200,000 topic sections, as every opening
//    of the menu does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/IniText.h"
#include "bench/support/Goals.h"
#include "engine/vdrEngine.h"

namespace {
namespace fs = std::filesystem;

// Each section is a header, a BaseType line, eight keys and a blank line, so 1,000 sections make
// 11,000 lines, 10,000 of them not blank. The stream closes on return, so the caller finds the
// file complete.
std::string WriteDescriptionFile() {
  std::string path = (fs::temp_directory_path() / "vindra-bench-readsection.ini").string();
  std::ofstream out(path, std::ios::binary);
  for (int s = 0; s < 1000; ++s) {
    out << "[Topic" << s << ".dsc]\r\n";
    out << "BaseType=RTF\r\n";
    for (int k = 0; k < 8; ++k) out << "  Key" << k << " = some value of key " << k << " in section " << s << "\r\n";
    out << "\r\n";
  }
  return path;
}

// Each line is copied into a string of its own, so the result does not depend on the text read
// from the file.
std::vector<std::string> ReadAndSplit(const std::string& path) {
  std::vector<std::string> lines;
  vindra::ForEachLine(vindra::ReadWholeFile(path), [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

// The file is written on the first call only; later calls just return its path.
const std::string& Path() {
  static const std::string path = WriteDescriptionFile();
  return path;
}

constexpr int kTopicSections = 200'000;

// Four lines per section after the three of [Main] make 800,003 lines.
std::string WriteTopicsFile() {
  std::string path = (fs::temp_directory_path() / "vindra-bench-loadtopics.ini").string();
  std::ofstream out(path, std::ios::binary);
  out << "[Main]\r\nCodes=Topic0.dsc\r\n\r\n";
  for (int s = 0; s < kTopicSections; ++s)
    out << "[Topic" << s << ".dsc]\r\nBaseType=RTF\r\nFileName=document" << s << ".rtf\r\n\r\n";
  return path;
}

// LoadTopics against reading and splitting the same file; checks the list it makes.
void ReportLoadTopics() {
  const std::string path = WriteTopicsFile();
  vindra::tVindraEngine engine(path);
  // The constructor has already listed the topics, so the list can be checked before any timing.
  // An exact match also shows that [Main] is not counted as a topic.
  if (engine.Topics().size() != kTopicSections) {
    std::printf("LoadTopics listed %zu topics of %d\n", engine.Topics().size(), kTopicSections);
    std::exit(2);
  }
  const double baseline = vindra::bench::MedianSeconds([&] { benchmark::DoNotOptimize(ReadAndSplit(path)); });
  const double measured = vindra::bench::MedianSeconds([&] { engine.LoadTopics(); });
  std::printf("LoadTopics of %d topic sections: %.1f ms, reading and splitting the file %.1f ms\n", kTopicSections,
              measured * 1e3, baseline * 1e3);
  vindra::bench::ReportGoal("loadtopics-200k", measured, baseline, 3.0);
  fs::remove(path);
}

void BM_ReadAndSplit(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadAndSplit(Path()));
}
BENCHMARK(BM_ReadAndSplit);

// The engine is built outside the loop, so its construction is not timed. Topic500 has 500
// sections, or 5,500 lines, before it.
void BM_ReadSection(benchmark::State& state) {
  vindra::tVindraEngine engine(Path());
  vindra::TextList lines;
  for (auto _ : state) {
    engine.ReadSection("Topic500.dsc", &lines);
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_ReadSection);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Path() is called here before the timings below, so the file exists even if a command-line
  // filter ran no benchmark.
  vindra::tVindraEngine engine(Path());
  vindra::TextList lines;
  double baseline = vindra::bench::MedianSeconds([] { benchmark::DoNotOptimize(ReadAndSplit(Path())); }, 31);
  double measured = vindra::bench::MedianSeconds([&] { engine.ReadSection("Topic500.dsc", &lines); }, 31);
  vindra::bench::ReportGoal("readsection", measured, baseline, 2.0);
  // Nothing may read Path() after this, as the file would not be written again. ReportLoadTopics
  // makes its own.
  fs::remove(Path());
  ReportLoadTopics();
  return 0;
}
