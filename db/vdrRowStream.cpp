#include "db/vdrRowStream.h"

#include <thread>

namespace vindra {

tRowStream::tRowStream(tHandOver handOver, tPace pace)
    : handOver_(std::move(handOver)), pace_(pace) {}

void tRowStream::AtRowBoundary(tDataSet& filling) {
  const std::size_t rows = filling.FilledRows();
  if (rows == 0) return;
  if (!last_) last_ = std::chrono::steady_clock::now();  // the pace counts from the first row, not the connect
  if (handed_ == 0 && rows >= pace_.FirstRows) return HandOver(filling);
  // A clock read costs a small part of a row's fetch; a slow result still shows as it comes.
  if (std::chrono::steady_clock::now() - *last_ >= pace_.Interval) HandOver(filling);
}

void tRowStream::HandOver(tDataSet& filling) {
  auto block = std::make_shared<tDataSet>();
  filling.HandOverRows(*block);
  handed_ += block->RecordCount();
  last_ = std::chrono::steady_clock::now();
  handOver_(std::move(block));
  // The user-interface thread, woken by the block, shows it now: where both share a
  // processor, the fetch would otherwise keep it for the rest of its time slice.
  std::this_thread::yield();
}

}  // namespace vindra
