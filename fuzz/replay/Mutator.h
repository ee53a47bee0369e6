#pragma once
// A deterministic stream of inputs grown from seed inputs: each is a seed or an earlier
// output with a few byte-level changes (flips, inserts, deletes, repeats, splices). The same
// seeds and number give the same stream on every machine, so a failure in CI can be replayed.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vindra::fuzz {

class Mutator {
 public:
  Mutator(std::vector<std::string> seeds, std::uint64_t seed, size_t maxSize);
  std::string Next();

 private:
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(random_() % n); }
  char SomeByte();
  const std::string& SomeSeed();
  void MutateOnce(std::string& s);

  std::vector<std::string> seeds_;
  std::vector<std::string> recent_;  // earlier outputs, so changes build on each other
  size_t nextRecent_ = 0;
  size_t maxSize_;
  std::mt19937_64 random_;  // fully specified by the standard, unlike its distributions
};

}  // namespace vindra::fuzz
