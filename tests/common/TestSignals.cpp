/*
 * Computes each sample from its frame number alone, with no state between calls.
 */
#include "tests/common/TestSignals.h"

#include <cmath>

namespace TestSignals
{
double sine (double amplitude, double hz, std::int64_t frame, double sampleRateHz)
{
    const double t = (double) frame / sampleRateHz;
    return amplitude * std::sin (twoPi * hz * t);
}
} // namespace TestSignals
