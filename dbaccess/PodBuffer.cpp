/*
 * Thin wrappers over realloc and free; a failed resize throws std::bad_alloc and leaves the old
 * block valid.
 */
#include "dbaccess/PodBuffer.h"

namespace vindra {

void* ResizeBlock(void* block, size_t oldBytes, size_t newBytes) {
  (void)oldBytes;
  void* resized = std::realloc(block, newBytes);
  if (!resized) throw std::bad_alloc();
  return resized;
}

void FreeBlock(void* block, size_t bytes) {
  (void)bytes;
  std::free(block);
}

}  // namespace vindra
