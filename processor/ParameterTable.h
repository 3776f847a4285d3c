#pragma once

#include <array>
#include <type_traits>

// Palvero's parameters as hosts, the panel, the engine and the tools know them: one row each, in
// the order hosts list them and saved sessions store them. IDs, names, ranges and defaults are
// what sessions and automation refer to, so once released they never change.
//
// Plain C++ with no framework includes: the engine's kernel takes its knob-to-decibel conversions
// from here.
namespace ParameterTable
{
// What the panel's read-out shows for a parameter, in which unit.
enum class Readout
{
    none,     // the power key has no read-out
    trimDb,   // input trim, -12 dB at 0 to 0 dB at 1
    percent,  // the knob's position, 0 to 100 %
    outputDb  // output gain, -6 dB at 0 to +6 dB at 1
};

struct Parameter
{
    const char* id;
    const char* name;
    double minValue;
    double maxValue;
    double step;
    double defaultValue;
    Readout readout;
};

// Hosts identify every parameter with this version hint (ParameterID { id, versionHint }).
inline constexpr int versionHint = 0;

// The power switch: on at 1, off at 0.
inline constexpr Parameter enable { "dbEnable", "Enable", 0.0, 1.0, 1.0, 1.0, Readout::none };

// The knobs all run from 0 to 1 on a 0.001 grid, fine enough for smooth automation.
inline constexpr Parameter trim { "dbTrim", "Trim", 0.0, 1.0, 0.001, 1.0, Readout::trimDb };
inline constexpr Parameter amount { "dbAmount", "Amount", 0.0, 1.0, 0.001, 0.5, Readout::percent };
inline constexpr Parameter wide { "dbWide", "Wide", 0.0, 1.0, 0.001, 0.3, Readout::percent };
inline constexpr Parameter bass { "dbBass", "Bass", 0.0, 1.0, 0.001, 0.0, Readout::percent };
inline constexpr Parameter out { "dbOut", "Out", 0.0, 1.0, 0.001, 0.5, Readout::outputDb };

inline constexpr std::array<Parameter, 6> all { enable, trim, amount, wide, bass, out };

// The knobs, left to right on the panel.
inline constexpr std::array<Parameter, 5> knobs { trim, amount, wide, bass, out };

// One setting of all six parameters as plain values, the plug-in's defaults unless changed: what
// the offline tools render with.
struct PlainValues
{
    bool enable = ParameterTable::enable.defaultValue != 0.0;
    float trim = (float) ParameterTable::trim.defaultValue;
    float amount = (float) ParameterTable::amount.defaultValue;
    float wide = (float) ParameterTable::wide.defaultValue;
    float bass = (float) ParameterTable::bass.defaultValue;
    float out = (float) ParameterTable::out.defaultValue;
};

// Internal linkage: the kernel is compiled once per instruction set, and an out-of-line copy
// shared by the whole program (an unoptimised build keeps one) could be the AVX2 one.
namespace
{
// Constants in the precision of the value they scale: the engine works on doubles (one, or a
// vector of them), the panel on the parameter's float.
template <typename Value>
constexpr auto inPrecisionOf (double number) noexcept
{
    if constexpr (std::is_same_v<Value, float>)
        return (float) number;
    else
        return number;
}

// The knob-to-decibel conversions, written in the operation order the engine has always used:
// its output is pinned bit for bit, and (1 - trim) * -12 does not round like trim * 12 - 12.

// Input trim: unity at the top of the knob, down to -12 dB at the bottom.
template <typename Value>
constexpr Value trimDb (Value trimValue) noexcept
{
    return (inPrecisionOf<Value> (1.0) - trimValue) * inPrecisionOf<Value> (-12.0);
}

// Drive into the compressors: up to +20 dB.
template <typename Value>
constexpr Value driveDb (Value amountValue) noexcept
{
    return amountValue * inPrecisionOf<Value> (20.0);
}

// Half the drive comes off again after the compressors, so turning Amount up adds density more
// than level.
template <typename Value>
constexpr Value makeUpCompensationDb (Value amountValue) noexcept
{
    return amountValue * inPrecisionOf<Value> (10.0);
}

// Output gain: -6 dB to +6 dB, unity in the middle.
template <typename Value>
constexpr Value outputDb (Value outValue) noexcept
{
    return outValue * inPrecisionOf<Value> (12.0) + inPrecisionOf<Value> (-6.0);
}

// The number a parameter's read-out shows, worked out in the parameter's single precision. The
// trim read-out is value * 12 - 12, not the engine's (1 - trim) * -12: for values off the 0.001
// grid the two can round to either side of a whole dB, and the read-out has always shown this one.
constexpr double readoutValue (const Parameter& parameter, float value) noexcept
{
    switch (parameter.readout)
    {
        case Readout::trimDb:   return (double) (value * 12.0f - 12.0f);
        case Readout::percent:  return (double) (value * 100.0f);
        case Readout::outputDb: return (double) outputDb (value);
        case Readout::none:     break;
    }

    return (double) value;
}
} // namespace
} // namespace ParameterTable
