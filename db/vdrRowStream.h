#pragma once
// The rows of a search handed to the user-interface thread while the fetch goes on: the first
// block as soon as a screen's worth has come, then a block at most a few times a second, so
// that the grid fills and scrolls while the rest arrives and the handing over costs the fetch
// next to nothing.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "dbaccess/DataSet.h"

namespace vindra {

class tRowStream {
 public:
  // Runs on the fetching thread; the block is the receiver's from then on.
  using tHandOver = std::function<void(std::shared_ptr<tDataSet> block)>;

  struct tPace {
    std::size_t FirstRows = 100;  // the first block: more than a screen shows
    std::chrono::milliseconds Interval{250};
  };

  explicit tRowStream(tHandOver handOver) : tRowStream(std::move(handOver), tPace{}) {}
  tRowStream(tHandOver handOver, tPace pace);

  // On the fetching thread, between two rows of a fill into `filling`: hands the rows it holds
  // over when they are due.
  void AtRowBoundary(tDataSet& filling);
  // The rows handed over so far: the fill's result is these and what `filling` still holds.
  std::size_t RowsHandedOver() const { return handed_; }

 private:
  void HandOver(tDataSet& filling);

  tHandOver handOver_;
  tPace pace_;
  std::size_t handed_ = 0;
  // The last hand-over, or the first row before any; none before the first row.
  std::optional<std::chrono::steady_clock::time_point> last_;
};

}  // namespace vindra
