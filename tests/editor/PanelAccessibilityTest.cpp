// What a screen reader hears from the panel: each knob by name with its value as the read-out
// shows it, the power key with its state, and the two buttons by what they do. The handlers
// exist only for components in a window, so these tests need an X display (run under xvfb-run).

#include <gtest/gtest.h>

#include "EditorTestHelpers.h"

namespace
{
class PanelAccessibility : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (nullptr, juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            << "these tests open a window: run them with an X display (xvfb-run)";

        editor = std::make_unique<InspectableEditor> (processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->timerCallback();
    }

    juce::AccessibilityHandler& handlerOf (const char* childName)
    {
        auto* child = editor->childNamed (childName);
        EXPECT_NE (nullptr, child) << childName;
        auto* handler = child != nullptr ? child->getAccessibilityHandler() : nullptr;
        EXPECT_NE (nullptr, handler) << childName;
        return *handler;
    }

    // What a screen reader announces for a knob: its name and its value.
    juce::String spoken (const char* knobName)
    {
        auto& handler = handlerOf (knobName);
        auto* value = handler.getValueInterface();
        return value == nullptr ? "(no value)" : handler.getTitle() + " " + value->getCurrentValueAsString();
    }

    void setPlain (juce::AudioParameterFloat* parameter, float value)
    {
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        editor->timerCallback();
    }

    PalveroAudioProcessor processor;
    std::unique_ptr<InspectableEditor> editor;
};
} // namespace

TEST_F (PanelAccessibility, KnobsAreReadOutByNameWithTheValueThePanelShows)
{
    struct Case
    {
        juce::AudioParameterFloat* PalveroAudioProcessor::*parameter;
        const char* knob;
        float value;
        const char* heard;
    };

    const Case cases[] = {
        { &PalveroAudioProcessor::amountParam, "Amount", 0.5f, "Amount 50 %" },
        { &PalveroAudioProcessor::amountParam, "Amount", 1.0f, "Amount 100 %" },
        { &PalveroAudioProcessor::wideParam, "Wide", 0.789f, "Wide 78 %" },
        { &PalveroAudioProcessor::bassParam, "Bass", 0.0f, "Bass 0 %" },
        { &PalveroAudioProcessor::trimParam, "Trim", 0.5f, "Trim -6 dB" },
        { &PalveroAudioProcessor::trimParam, "Trim", 1.0f, "Trim 0 dB" },
        { &PalveroAudioProcessor::trimParam, "Trim", 0.958f, "Trim -0 dB" },   // as the read-out: a minus and a nought
        { &PalveroAudioProcessor::outParam, "Out", 0.5f, "Out 0.0 dB" },
        { &PalveroAudioProcessor::outParam, "Out", 0.042f, "Out -5.5 dB" },
        { &PalveroAudioProcessor::outParam, "Out", 1.0f, "Out 6.0 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.heard);
        setPlain (processor.*(c.parameter), c.value);
        EXPECT_EQ (juce::String (c.heard), spoken (c.knob));
        EXPECT_EQ (juce::AccessibilityRole::slider, handlerOf (c.knob).getRole());
    }
}

TEST_F (PanelAccessibility, AValueSetByAScreenReaderInTheReadoutsUnitMovesTheParameter)
{
    struct Case
    {
        const char* knob;
        const char* text;
        juce::AudioParameterFloat* PalveroAudioProcessor::*parameter;
        float plainValue;
    };

    const Case cases[] = {
        { "Trim", "-3 dB", &PalveroAudioProcessor::trimParam, 0.75f },
        { "Amount", "25 %", &PalveroAudioProcessor::amountParam, 0.25f },
        { "Out", "-1.5", &PalveroAudioProcessor::outParam, 0.375f },
        { "Out", "+12 dB", &PalveroAudioProcessor::outParam, 1.0f },   // beyond the range: the top
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto* value = handlerOf (c.knob).getValueInterface();
        ASSERT_NE (nullptr, value);
        value->setValueAsString (c.text);
        EXPECT_NEAR (c.plainValue, (processor.*(c.parameter))->get(), 1.0e-6f);
    }
}

TEST_F (PanelAccessibility, PowerKeySaysEnableWithItsStateAndTheButtonsSayWhatTheyDo)
{
    auto& power = handlerOf ("Enable");
    EXPECT_EQ (juce::String ("Enable"), power.getTitle());
    EXPECT_EQ (juce::AccessibilityRole::toggleButton, power.getRole());
    EXPECT_TRUE (power.getCurrentState().isCheckable());
    EXPECT_TRUE (power.getCurrentState().isChecked());

    processor.enableParam->setValueNotifyingHost (0.0f);
    editor->timerCallback();
    EXPECT_FALSE (power.getCurrentState().isChecked());

    // The logo and the notification button have no names of their own; find them by title.
    juce::StringArray buttonTitles;
    for (auto* child : editor->getChildren())
        if (dynamic_cast<juce::ImageButton*> (child) != nullptr)
            buttonTitles.add (child->getTitle());

    buttonTitles.sort (false);
    EXPECT_EQ (juce::StringArray ({ "A newer version is available", "About Palvero" }), buttonTitles);

}
