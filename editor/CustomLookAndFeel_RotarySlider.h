#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a knob from the panel images: the knob face, with the rim-and-dots marker laid over it
// and turned one full turn clockwise over the knob's range.
class CustomLookAndFeel_RotarySlider : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel_RotarySlider() = default;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel_RotarySlider)
};
