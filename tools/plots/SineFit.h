#pragma once

#include <vector>

// The amplitude of a sine of known frequency in a stretch of samples, by least squares over a
// sine, a cosine and a constant: exact for a pure tone whatever the number of cycles, and blind to
// whatever is not at that frequency to the extent the stretch is long.
class SineFit
{
public:
    static double amplitude (const std::vector<double>& samples, double frequencyHz, double sampleRateHz);
};
