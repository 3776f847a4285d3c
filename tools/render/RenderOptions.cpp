/*
 * Turns the command line into a RenderOptions and builds the help text. Parsing runs in two
 * stages: a loop sorts the arguments into options and file names, then the two names are resolved
 * and checked once the mode and sample size are known. That is why options may stand before,
 * between or after the files. The first problem found ends parsing with its message.
 */
#include "tools/render/RenderOptions.h"

#include "tools/render/AudioFileOutput.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
// Writes to value only on success. The whole text must be a number: \"0.8x\" leaves end at the x
// and is refused, and \"nan\" or \"inf\", which strtod accepts, fail the finite test.
juce::Result parseUnitValue (const juce::String& option, const juce::String& text, float& value)
{
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    const double parsed = utf8.empty() ? 0.0 : std::strtod (utf8.c_str(), &end);

    if (utf8.empty() || end == nullptr || *end != '\0' || errno == ERANGE || ! std::isfinite (parsed))
        return juce::Result::fail (option + " needs a number from 0 to 1, not \"" + text + "\"");

    if (parsed < 0.0 || parsed > 1.0)
        return juce::Result::fail (option + " " + text + " is out of range: values go from 0 to 1");

    value = (float) parsed;
    return juce::Result::ok();
}

juce::Result parseWholeNumber (const juce::String& option, const juce::String& text, int& value)
{
    const auto trimmed = text.trim();

    // Nine digits at most keep the value below the int limit of 2147483647, so the conversion
    // cannot overflow. Signs are refused along with other non-digits.
    if (trimmed.isEmpty() || trimmed.length() > 9 || ! trimmed.containsOnly ("0123456789"))
        return juce::Result::fail (option + " needs a whole number, not \"" + text + "\"");

    value = trimmed.getIntValue();
    return juce::Result::ok();
}

// getChildFile returns an absolute path as it is and resolves a relative one against the working
// directory.
juce::File fileFromArgument (const juce::String& argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
}
} // namespace

juce::Result RenderOptions::parse (const juce::StringArray& arguments, RenderOptions& options)
{
    // Starts from the defaults, so nothing from an earlier parse into the same object survives.
    options = RenderOptions();
    juce::StringArray positional;
    bool optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // A lone \"-\" counts as a file name. After \"--\" everything does, which lets a file be
        // called \"-mix.wav\".
        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            positional.add (argument);
            continue;
        }

        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // Returns at once, so later arguments and the file names are not checked and input and
        // output stay empty. An error in an earlier argument still wins.
        if (argument == "--help" || argument == "-h")
        {
            options.mode = Mode::help;
            return juce::Result::ok();
        }

        if (argument == "--double")
        {
            options.doublePrecision = true;
            continue;
        }

        if (argument == "--demo")
        {
            options.mode = Mode::demo;
            continue;
        }

        // Options with a value: "--trim 0.8" or "--trim=0.8".
        auto name = argument;
        juce::String value;
        bool hasValue = false;

        if (argument.containsChar ('='))
        {
            // Splits at the first equals sign. A switch without a value, such as \"--double=1\",
            // ends up here too and is refused below as unknown.
            name = argument.upToFirstOccurrenceOf ("=", false, false);
            value = argument.fromFirstOccurrenceOf ("=", false, false);
            hasValue = true;
        }

        // Must match the chain of names below: a name listed only here would be accepted and do
        // nothing, and one handled only below would be refused as unknown.
        static const juce::StringArray valueOptions { "--enable", "--trim", "--amount", "--wide", "--bass",
                                                      "--out", "--block", "--bits" };

        if (! valueOptions.contains (name))
            return juce::Result::fail ("unknown option " + name + " (see --help)");

        if (! hasValue)
        {
            if (i + 1 >= arguments.size())
                return juce::Result::fail ("option " + name + " needs a value");

            // Takes the next argument whatever it looks like, and the increment keeps the loop
            // from reading it again. \"--trim -0.5\" therefore gets the range message, not one
            // about an unknown option.
            value = arguments[++i];
        }

        juce::Result result = juce::Result::ok();

        if (name == "--enable")
        {
            if (value == "on")
                options.enable = true;
            else if (value == "off")
                options.enable = false;
            else
                result = juce::Result::fail ("--enable takes on or off, not \"" + value + "\"");
        }
        else if (name == "--trim")   result = parseUnitValue (name, value, options.trim);
        else if (name == "--amount") result = parseUnitValue (name, value, options.amount);
        else if (name == "--wide")   result = parseUnitValue (name, value, options.wide);
        else if (name == "--bass")   result = parseUnitValue (name, value, options.bass);
        else if (name == "--out")    result = parseUnitValue (name, value, options.out);
        else if (name == "--block")
        {
            result = parseWholeNumber (name, value, options.blockSize);

            if (result.wasOk() && (options.blockSize < 1 || options.blockSize > maxBlockSize))
                result = juce::Result::fail ("--block " + value + " is out of range: blocks go from 1 to "
                                             + juce::String (maxBlockSize) + " frames");
        }
        else if (name == "--bits")
        {
            result = parseWholeNumber (name, value, options.bitsPerSample);

            // An explicit 0 is refused as well, so 0 in bitsPerSample can only mean that no size
            // was given.
            if (result.wasOk() && options.bitsPerSample != 16 && options.bitsPerSample != 24 && options.bitsPerSample != 32)
                result = juce::Result::fail ("--bits takes 16, 24 or 32, not \"" + value + "\"");
        }

        if (result.failed())
            return result;
    }

    // Read after the loop, because --demo may come after the file names.
    const bool demo = options.mode == Mode::demo;

    if (positional.size() != 2)
        return juce::Result::fail (demo ? juce::String ("--demo needs two files: DRY_OUT WET_OUT (see --help)")
                                        : juce::String ("needs two files: IN OUT (see --help)"));

    options.input = fileFromArgument (positional[0]);
    options.output = fileFromArgument (positional[1]);

    // In demo mode the first name is written as well, so both are checked. Otherwise the input is
    // left to the renderer, which opens it.
    for (const auto& written : demo ? juce::Array<juce::File> { options.input, options.output }
                                    : juce::Array<juce::File> { options.output })
    {
        if (! AudioFileOutput::hasKnownExtension (written))
            return juce::Result::fail ("cannot tell the format of " + written.getFileName()
                                       + ": output files end in .wav, .aif or .aiff");

        // Checked for each file: \"--demo --bits 32 dry.wav wet.aif\" passes for the first and
        // fails for the second.
        if (! AudioFileOutput::canStoreBits (written, options.bitsFor (written)))
            return juce::Result::fail ("--bits " + juce::String (options.bitsPerSample) + " cannot be written to "
                                       + written.getFileName() + ": AIFF files hold 16 or 24 bits");
    }

    return juce::Result::ok();
}

int RenderOptions::bitsFor (const juce::File& file) const
{
    // Decided per file, so a demo without --bits can write a 32-bit float WAV and a 24-bit AIFF in
    // one run.
    return bitsPerSample != 0 ? bitsPerSample : AudioFileOutput::defaultBitsFor (file);
}

juce::String RenderOptions::usage()
{
    // The defaults come from the parameter table, so the help follows any change there. %g drops
    // trailing zeros: 0.5, not 0.500000.
    const auto defaultOf = [] (const ParameterTable::Parameter& parameter)
    {
        return juce::String::formatted ("%g", parameter.defaultValue);
    };

    // The block limit and default block size are typed into the text and have to be changed
    // together with maxBlockSize and blockSize.
    return
        "usage: palvero-render IN OUT [options]\n"
        "       palvero-render --demo DRY_OUT WET_OUT [options]\n"
        "\n"
        "Processes a WAV or AIFF file (mono or stereo) through the Palvero processor and writes the\n"
        "result. --demo writes a built-in 10-second stereo mix to DRY_OUT and its render to WET_OUT.\n"
        "\n"
        "Parameters, plain values from 0 to 1 as a host sees them (snapped to the parameters' 0.001\n"
        "steps):\n"
        "  --enable on|off   power switch (default " + juce::String (ParameterTable::enable.defaultValue != 0.0 ? "on" : "off")
        + "; off passes the audio untouched)\n"
        "  --trim V          input trim, -12 dB at 0 to 0 dB at 1 (default " + defaultOf (ParameterTable::trim) + ")\n"
        "  --amount V        drive into the compressors (default " + defaultOf (ParameterTable::amount) + ")\n"
        "  --wide V          side-band threshold (default " + defaultOf (ParameterTable::wide) + ")\n"
        "  --bass V          low-band knee, soft at 0 to hard at 1 (default " + defaultOf (ParameterTable::bass) + ")\n"
        "  --out V           output gain, -6 dB at 0 to +6 dB at 1 (default " + defaultOf (ParameterTable::out) + ")\n"
        "Processing and output:\n"
        "  --block N         frames per processed block, 1 to 65536 (default 512)\n"
        "  --double          process in double precision (default: single precision)\n"
        "  --bits 16|24|32   output sample size: 32 is float, 16 and 24 are integers (default:\n"
        "                    32-bit float for WAV, 24-bit for AIFF, which cannot hold 32)\n"
        "OUT (and DRY_OUT) ending in .wav is written as WAV, in .aif or .aiff as AIFF.\n"
        "\n"
        "The report gives peak and RMS levels (RMS over all samples of all channels, in dBFS, where a\n"
        "full-scale sine reads -3.0) and the largest gain reduction: the deepest gain that the low,\n"
        "mid and side compressors were applying at the end of any processed block (their smoothed\n"
        "gain, as heard), so smaller blocks catch shorter peaks. The GR lamp line is the processor's\n"
        "meter, fully lit from about 1.6 dB of reduction.\n"
        "OUT is written beside itself under a temporary name and renamed when complete.\n";
}
