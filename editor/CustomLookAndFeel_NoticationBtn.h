#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The update notification: a red disc with a white exclamation mark, the same in every button
// state. The button's image is never shown.
class CustomLookAndFeel_NoticationBtn : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel_NoticationBtn() = default;

    void drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel_NoticationBtn)
};
