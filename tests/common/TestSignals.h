#pragma once

#include <cstdint>

// The building blocks of the tests' and benchmarks' input signals, in plain arithmetic so that a
// signal made twice, in any program, is the same to the last bit.
namespace TestSignals
{
constexpr double twoPi = 6.283185307179586;

// amplitude * sin (2 pi hz t) at the given frame of a signal sampled at sampleRateHz, where
// t = frame / sampleRateHz: a tone that runs on unbroken from one block to the next when frame
// counts from the start of the signal.
double sine (double amplitude, double hz, std::int64_t frame, double sampleRateHz);
} // namespace TestSignals
