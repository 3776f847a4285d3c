/*
 * Stores float samples in a RIFF/WAVE file and gets them back bit for bit, moving each one as a
 * 32-bit pattern instead of converting it. Numbers pass through small helpers that fix the byte
 * order as little-endian, whatever the machine uses. Writing lays down a 44-byte header and then
 * the frames interleaved; reading walks the chunks until a data chunk follows an accepted format
 * chunk, and splits its frames into one vector per channel.
 */
#include "tests/hosts/clap-host/FloatWav.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatExtensible = 0xfffe;

void put32 (std::ofstream& out, uint32_t v)
{
    const unsigned char bytes[] = { (unsigned char) v, (unsigned char) (v >> 8), (unsigned char) (v >> 16), (unsigned char) (v >> 24) };
    out.write (reinterpret_cast<const char*> (bytes), 4);
}

void put16 (std::ofstream& out, uint16_t v)
{
    const unsigned char bytes[] = { (unsigned char) v, (unsigned char) (v >> 8) };
    out.write (reinterpret_cast<const char*> (bytes), 2);
}

uint32_t get32 (const unsigned char* p) { return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24); }
uint16_t get16 (const unsigned char* p) { return (uint16_t) (p[0] | (p[1] << 8)); }
} // namespace

bool FloatWav::write (const std::string& path, const std::vector<std::vector<float>>& channels, double sampleRateHz)
{
    const auto numChannels = (uint16_t) channels.size();
    // The first channel's length counts for all of them, so no channel may be shorter. With no
    // channels, only the header is written.
    const auto frames = channels.empty() ? 0u : (uint32_t) channels[0].size();
    const uint32_t dataBytes = frames * numChannels * 4u;

    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write ("RIFF", 4);
    // The RIFF size counts what follows it: the WAVE tag, two chunk headers, the 16-byte format
    // body and the samples. Two channels of 64 frames give 36 + 512 = 548.
    put32 (out, 4 + 8 + 16 + 8 + dataBytes);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    put32 (out, 16);
    put16 (out, formatFloat);
    put16 (out, numChannels);
    put32 (out, (uint32_t) sampleRateHz);
    put32 (out, (uint32_t) sampleRateHz * numChannels * 4u);
    put16 (out, (uint16_t) (numChannels * 4u));
    put16 (out, 32);
    out.write ("data", 4);
    put32 (out, dataBytes);

    for (uint32_t n = 0; n < frames; ++n)
        for (const auto& channel : channels)
        {
            uint32_t bits = 0;
            std::memcpy (&bits, &channel[n], 4);
            put32 (out, bits);
        }

    return out.good();
}

std::optional<FloatWav::Audio> FloatWav::read (const std::string& path, std::string& error)
{
    std::ifstream in (path, std::ios::binary);
    const std::vector<unsigned char> file ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    // A file that could not be opened reads as empty and is refused here too.
    if (file.size() < 12 || std::memcmp (file.data(), "RIFF", 4) != 0 || std::memcmp (file.data() + 8, "WAVE", 4) != 0)
    {
        error = path + " is not a WAV file";
        return std::nullopt;
    }

    Audio audio;
    uint16_t numChannels = 0;
    bool haveFormat = false;

    for (size_t at = 12; at + 8 <= file.size();)
    {
        const auto* chunk = file.data() + at;
        const auto size = get32 (chunk + 4);

        // A chunk that claims more bytes than the file holds ends the walk, which keeps the reads
        // below inside the buffer.
        if (at + 8 + size > file.size())
            break;

        if (std::memcmp (chunk, "fmt ", 4) == 0 && size >= 16)
        {
            // Offsets count from the chunk's start, so the format body begins at 8, after the ID
            // and the size.
            auto format = get16 (chunk + 8);
            numChannels = get16 (chunk + 10);
            audio.sampleRateHz = get32 (chunk + 12);
            const auto bits = get16 (chunk + 22);

            // The extensible header names the sample format in the first two bytes of its GUID.
            if (format == formatExtensible && size >= 40)
                format = get16 (chunk + 8 + 24);

            // Zero channels must be refused here, because the frame count below divides by
            // numChannels.
            if (format != formatFloat || bits != 32 || numChannels == 0)
            {
                error = path + " does not hold 32-bit float samples";
                return std::nullopt;
            }

            haveFormat = true;
        }
        else if (std::memcmp (chunk, "data", 4) == 0 && haveFormat)
        {
            // Bytes short of a whole frame are dropped: 20 bytes of stereo make 2 frames.
            const auto frames = size / (4u * numChannels);
            audio.channels.assign (numChannels, std::vector<float> (frames));

            for (uint32_t n = 0; n < frames; ++n)
                for (uint16_t c = 0; c < numChannels; ++c)
                {
                    const auto bits = get32 (chunk + 8 + 4u * (n * numChannels + c));
                    std::memcpy (&audio.channels[c][n], &bits, 4);
                }

            return audio;
        }

        // Chunks start on even offsets, so an odd size is followed by a pad byte: size 5 advances
        // 14.
        at += 8 + size + (size & 1u);
    }

    error = path + " has no float sample data";
    return std::nullopt;
}
