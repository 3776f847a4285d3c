#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The power key is printed on the panel background, lit or dark with the power state; the
// button over it is only a click area and draws nothing.
class CustomLookAndFeel_EnableBtn : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel_EnableBtn() = default;

    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel_EnableBtn)
};
