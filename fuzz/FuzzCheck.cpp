/*
 * Ends the process through abort, flushing the message first because abort need not flush open
 * streams.
 */
#include "fuzz/FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

namespace vindra::fuzz {

void PropertyFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "fuzz property broken: %s (%s:%d)\n", condition, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace vindra::fuzz
