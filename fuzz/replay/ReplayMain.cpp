// Runs a fuzz target without libFuzzer: first every seed of its corpus, then a fixed-seed
// stream of mutated inputs. A finding (a sanitizer report, a broken property, an exception
// the target let through) leaves the input in "fuzz-failure-<target>.bin" in the working
// directory, where "<program> FILE" replays it.
//
//   <program> --corpus DIR [--runs N] [--seed S] [--max-size BYTES]
//   <program> FILE...
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Files.h"
#include "fuzz/replay/Mutator.h"

#if defined(__SANITIZE_ADDRESS__)
#define VINDRA_FUZZ_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VINDRA_FUZZ_SANITIZED 1
#endif
#endif
#ifdef VINDRA_FUZZ_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace vindra::fuzz {
namespace {
namespace fs = std::filesystem;

// Set before each input, read by the handlers that run when the process dies on it.
const std::string* gCurrentInput = nullptr;
char gFailurePath[512];

void WriteRaw(int fd, const char* text) {
  ssize_t ignored = write(fd, text, std::strlen(text));
  (void)ignored;
}

// Async-signal-safe: only open, write and close.
void SaveCurrentInput() {
  if (!gCurrentInput) return;
  int fd = open(gFailurePath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, gCurrentInput->data(), gCurrentInput->size());
  (void)ignored;
  close(fd);
  WriteRaw(2, "fuzz: the input is saved in ");
  WriteRaw(2, gFailurePath);
  WriteRaw(2, "\n");
  gCurrentInput = nullptr;
}

extern "C" void OnAbort(int) {
  SaveCurrentInput();
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

[[maybe_unused]] void OnSanitizerDeath() { SaveCurrentInput(); }

// The corpus files in name order, so every run sees them alike.
std::vector<std::string> ReadCorpus(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> seeds;
  for (const fs::path& f : files) seeds.push_back(ReadWholeFile(f.string()));
  return seeds;
}

// False when the target let an exception through (it is reported and the input saved).
bool RunOne(const std::string& input) {
  gCurrentInput = &input;
  try {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz: exception escaped the target: %s\n", e.what());
    SaveCurrentInput();
    return false;
  } catch (...) {
    std::fprintf(stderr, "fuzz: an exception of an unknown type escaped the target\n");
    SaveCurrentInput();
    return false;
  }
  gCurrentInput = nullptr;
  return true;
}

struct Options {
  fs::path corpus;
  std::vector<fs::path> files;
  unsigned long runs = 10000;
  std::uint64_t seed = 20240601;
  size_t maxSize = 4096;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--corpus" && hasValue) o.corpus = argv[++i];
    else if (arg == "--runs" && hasValue) o.runs = std::stoul(argv[++i]);
    else if (arg == "--seed" && hasValue) o.seed = std::stoull(argv[++i]);
    else if (arg == "--max-size" && hasValue) o.maxSize = std::stoul(argv[++i]);
    else o.files.emplace_back(arg);
  }
  return o;
}

int Main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const std::string target = fs::path(argv[0]).filename().string();
  std::snprintf(gFailurePath, sizeof gFailurePath, "fuzz-failure-%s.bin", target.c_str());
  std::signal(SIGABRT, OnAbort);
#ifdef VINDRA_FUZZ_SANITIZED
  __sanitizer_set_death_callback(OnSanitizerDeath);
#endif

  if (options.corpus.empty()) {
    if (options.files.empty()) {
      std::fprintf(stderr, "usage: %s --corpus DIR [--runs N] [--seed S] [--max-size BYTES] | FILE...\n", argv[0]);
      return 2;
    }
    for (const fs::path& f : options.files)
      if (!RunOne(ReadWholeFile(f.string()))) return 1;
    std::printf("%s: %zu inputs replayed\n", target.c_str(), options.files.size());
    return 0;
  }

  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> seeds = ReadCorpus(options.corpus);
  if (seeds.empty()) {
    std::fprintf(stderr, "fuzz: no seeds in %s\n", options.corpus.c_str());
    return 1;
  }
  for (const std::string& s : seeds)
    if (!RunOne(s)) return 1;
  Mutator mutator(seeds, options.seed, options.maxSize);
  for (unsigned long n = 0; n < options.runs; ++n)
    if (!RunOne(mutator.Next())) {
      std::fprintf(stderr, "fuzz: mutated input %lu of seed %llu\n", n, static_cast<unsigned long long>(options.seed));
      return 1;
    }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %zu seeds and %lu mutated inputs in %.1f s\n", target.c_str(), seeds.size(), options.runs, seconds);
  return 0;
}

}  // namespace
}  // namespace vindra::fuzz

int main(int argc, char** argv) { return vindra::fuzz::Main(argc, argv); }
