#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <clap/clap.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/common/HostMessageThread.h"
#include "tests/hosts/BuiltPluginLoader.h"
#include "tests/hosts/clap-host/BuiltClap.h"

// Palvero's six parameters as a CLAP host lists, shows and sets them, beside the same build's
// VST3 in the framework's hosting: the same names, order, ranges and defaults, and the same text
// for every value.
namespace
{
struct Expected
{
    const char* name;
    const char* parameterId;   // what saved sessions and the other formats know the parameter by
    double defaultValue;
    bool stepped;
};

const Expected expectedParameters[] = {
    { "Enable", "dbEnable", 1.0, true },
    { "Trim", "dbTrim", 1.0, false },
    { "Amount", "dbAmount", 0.5, false },
    { "Wide", "dbWide", 0.3, false },
    { "Bass", "dbBass", 0.0, false },
    { "Out", "dbOut", 0.5, false },
};

const char* const knobNames[] = { "Trim", "Amount", "Wide", "Bass", "Out" };

// Values across each knob's travel: both ends, the defaults, points on and off the knob's 0.001
// grid and on either side of a rounding step of the two-decimal text.
const double knobValues[] = { 0.0, 0.001, 0.004, 0.005, 0.006, 0.1, 0.125, 0.25, 0.3, 0.333, 0.5, 0.5049, 0.5051, 0.75, 0.789, 0.9, 0.994, 0.995, 0.999, 1.0 };

class ClapParameters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clap = BuiltClap::instantiate();
        ASSERT_NE (clap, nullptr);
    }

    // The same build's VST3 through the framework's hosting, made on the host's message thread.
    BuiltPluginLoader::Instance vst3Instance()
    {
        juce::String error;
        auto instance = vst3.instantiate (48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    BuiltClap::Instance clap;
    BuiltPluginLoader vst3 { "VST3" };
};
} // namespace

TEST_F (ClapParameters, ListsTheSixInOrderAsAutomatablePlainValuesFrom0To1WithTheirDefaults)
{
    const auto parameters = clap->parameters();
    ASSERT_EQ (parameters.size(), std::size (expectedParameters));

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& info = parameters[i];
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.name);

        EXPECT_STREQ (info.name, expected.name);
        EXPECT_STREQ (info.module, "");
        EXPECT_EQ (info.min_value, 0.0);
        EXPECT_EQ (info.max_value, 1.0);
        EXPECT_NEAR (info.default_value, expected.defaultValue, 1.0e-7);
        EXPECT_NEAR (clap->valueOf (info.id).value_or (-1.0), expected.defaultValue, 1.0e-7);

        // Automatable, and only the power switch moves in steps; nothing hidden, read-only,
        // modulatable or marked as the host's bypass.
        EXPECT_EQ (info.flags, (uint32_t) (CLAP_PARAM_IS_AUTOMATABLE | (expected.stepped ? CLAP_PARAM_IS_STEPPED : 0)));

        // The id a session's automation is stored under comes from the parameter's ID, which
        // never changes: sessions keep finding their parameters whatever the order.
        EXPECT_EQ (info.id, (clap_id) juce::String (expected.parameterId).hashCode());
    }

    // Another instance lists the same ids.
    auto other = BuiltClap::instantiate();
    ASSERT_NE (other, nullptr);
    const auto again = other->parameters();
    ASSERT_EQ (again.size(), parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (again[i].id, parameters[i].id) << parameters[i].name;
}

TEST_F (ClapParameters, ShowTheSameTextAsTheVst3ForEveryValue)
{
    auto vst3Palvero = vst3Instance();
    ASSERT_NE (vst3Palvero, nullptr);

    for (const auto* name : knobNames)
    {
        auto* vst3Parameter = BuiltPluginLoader::parameterNamed (*vst3Palvero, name);
        ASSERT_NE (vst3Parameter, nullptr) << name;
        const auto id = clap->idOf (name);

        for (const auto value : knobValues)
        {
            const auto vst3Text = onMessageThread ([&] { return vst3Parameter->getText ((float) value, 1024).toStdString(); });
            EXPECT_EQ (clap->textFor (id, value).value_or ("(none)"), vst3Text) << name << " at " << value;
        }
    }

    auto* vst3Enable = BuiltPluginLoader::parameterNamed (*vst3Palvero, "Enable");
    ASSERT_NE (vst3Enable, nullptr);
    for (const auto value : { 0.0, 0.49, 0.5, 1.0 })
        EXPECT_EQ (clap->textFor (clap->idOf ("Enable"), value).value_or ("(none)"),
                   onMessageThread ([&] { return vst3Enable->getText ((float) value, 1024).toStdString(); }))
            << "Enable at " << value;
}

// The text itself, as a host's parameter list shows it: each knob's plain value with two decimals
// (the framework's text for a parameter of the processor's 0.01-step construction), the power
// switch as On and Off. The panel's read-outs show other units (dB, %); hosts show this.
TEST_F (ClapParameters, ShowEachKnobsValueWithTwoDecimalsAndThePowerSwitchAsOnOrOff)
{
    struct Case { const char* name; double value; const char* text; };
    const Case cases[] = {
        { "Trim", 1.0, "1.00" },    { "Trim", 0.5, "0.50" },     { "Amount", 0.5, "0.50" },   { "Amount", 0.126, "0.13" },
        { "Wide", 0.3, "0.30" },    { "Wide", 0.789, "0.79" },   { "Bass", 0.0, "0.00" },     { "Bass", 0.004, "0.00" },
        { "Out", 0.999, "1.00" },   { "Out", 0.042, "0.04" },    { "Enable", 1.0, "On" },     { "Enable", 0.0, "Off" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (clap->textFor (clap->idOf (c.name), c.value).value_or ("(none)"), c.text) << c.name << " at " << c.value;
}

TEST_F (ClapParameters, TextTurnsBackIntoTheValueItShowsAsTheVst3ReadsIt)
{
    auto vst3Palvero = vst3Instance();
    ASSERT_NE (vst3Palvero, nullptr);

    for (const auto* name : knobNames)
    {
        auto* vst3Parameter = BuiltPluginLoader::parameterNamed (*vst3Palvero, name);
        ASSERT_NE (vst3Parameter, nullptr) << name;
        const auto id = clap->idOf (name);

        for (const auto value : knobValues)
        {
            SCOPED_TRACE (std::string (name) + " at " + std::to_string (value));
            const auto text = clap->textFor (id, value).value_or ("(none)");
            const auto parsed = clap->valueForText (id, text);
            ASSERT_TRUE (parsed.has_value()) << text;

            // The value the text says, and the same text once more from it.
            EXPECT_NEAR (*parsed, std::stod (text), 1.0e-6);
            EXPECT_EQ (clap->textFor (id, *parsed).value_or ("(none)"), text);
            EXPECT_NEAR (*parsed, onMessageThread ([&] { return vst3Parameter->getValueForText (text); }), 1.0e-7);
        }
    }

    const auto enable = clap->idOf ("Enable");
    EXPECT_EQ (clap->valueForText (enable, "On").value_or (-1.0), 1.0);
    EXPECT_EQ (clap->valueForText (enable, "Off").value_or (-1.0), 0.0);
}

// A host's values land on the knobs' 0.001 grid, as the plug-in's own knobs and the other
// formats put them. The power switch keeps the value it is sent and takes any value from a half
// up as on (the processor reads it so too).
TEST_F (ClapParameters, ValuesAHostSetsAreKeptOnTheKnobsGrid)
{
    struct Case { const char* name; double set, kept; };
    const Case cases[] = {
        { "Trim", 0.25, 0.25 }, { "Amount", 0.1234, 0.123 }, { "Wide", 0.0006, 0.001 }, { "Bass", 0.9996, 1.0 },
        { "Out", 0.0, 0.0 },    { "Enable", 0.0, 0.0 },
    };

    std::vector<std::pair<std::string, double>> values;
    for (const auto& c : cases)
        values.emplace_back (c.name, c.set);
    clap->setValuesNamed (values);

    for (const auto& c : cases)
        EXPECT_NEAR (clap->valueOf (clap->idOf (c.name)).value_or (-1.0), c.kept, 1.0e-6) << c.name;

    const auto enable = clap->idOf ("Enable");
    clap->setValuesNamed ({ { "Enable", 0.5 } });
    EXPECT_EQ (clap->valueOf (enable).value_or (-1.0), 0.5);
    EXPECT_EQ (clap->textFor (enable, *clap->valueOf (enable)).value_or ("(none)"), "On");
}
