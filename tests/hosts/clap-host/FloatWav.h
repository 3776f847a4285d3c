#pragma once

#include <optional>
#include <string>
#include <vector>

// 32-bit floating-point WAV files, which hold every float sample exactly: what the tests hand
// palvero-render and read back from it (--bits 32). Reads the plain and the extensible format
// header and skips chunks it does not know.
namespace FloatWav
{
struct Audio
{
    double sampleRateHz = 0.0;
    std::vector<std::vector<float>> channels;
};

bool write (const std::string& path, const std::vector<std::vector<float>>& channels, double sampleRateHz);

// Nothing (with the reason in error) when the file is not a 32-bit float WAV file.
std::optional<Audio> read (const std::string& path, std::string& error);
} // namespace FloatWav
