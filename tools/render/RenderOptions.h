#pragma once

#include <juce_core/juce_core.h>

#include "processor/ParameterTable.h"

// What one run of palvero-render was asked to do, read from its command line.
//
// Parameter values (enable, trim, amount, wide, bass, out) are the plain 0..1 values a host sees;
// defaults are the parameters' own.
class RenderOptions : public ParameterTable::PlainValues
{
public:
    enum class Mode
    {
        renderFile, // IN OUT: render a file
        demo,       // --demo DRY_OUT WET_OUT: write the built-in demo signal and its render
        help        // --help: print the usage
    };

    Mode mode = Mode::renderFile;

    // renderFile: the file to read and the file to write. demo: where the dry demo signal and its
    // render go.
    juce::File input;
    juce::File output;

    int blockSize = 512;
    bool doublePrecision = false;
    // 16, 24 or 32; 0 leaves it to the output's format (AudioFileOutput::defaultBitsFor).
    int bitsPerSample = 0;

    int bitsFor (const juce::File& file) const;

    static constexpr int maxBlockSize = 65536;

    // Reads the arguments (without the program name). Relative paths are taken from the current
    // working directory. On failure the result's message is one line, fit to print as it stands.
    static juce::Result parse (const juce::StringArray& arguments, RenderOptions& options);

    static juce::String usage();
};
