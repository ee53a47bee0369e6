#include "ui/Scaling.h"

#include <cstdint>
#include <cstdlib>

#include "ui/Backend.h"

namespace vindra::ui {

int MulDivRounded(int number, int numerator, int denominator) {
  if (denominator == 0) return number;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const std::int64_t half = std::llabs(denominator) / 2;
  // Round the magnitude, then give it the quotient's sign: halves go away from zero.
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(denominator);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

int ScreenPixelsPerInch() { return HasBackend() ? CurrentBackend().PixelsPerInch() : kDesignPixelsPerInch; }

int Scaled(int designedPixels) { return MulDivRounded(designedPixels, ScreenPixelsPerInch(), kDesignPixelsPerInch); }

}  // namespace vindra::ui
