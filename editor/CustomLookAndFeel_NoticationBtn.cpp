/*
 * Paints a fixed badge from two filled paths, ignoring the image, position and opacity passed in.
 */
#include "editor/CustomLookAndFeel_NoticationBtn.h"

void CustomLookAndFeel_NoticationBtn::drawImageButton (juce::Graphics& g, juce::Image*, int, int, int, int,
                                                       const juce::Colour&, float, juce::ImageButton&)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    juce::Path disc;
    disc.addEllipse (0.0f, 0.0f, 24.0f, 24.0f);
    g.setColour (juce::Colours::red);
    g.fillPath (disc);

    juce::Path exclamationMark;
    // Bar and dot are centred on the 24-pixel disc: 10 + 4 / 2 = 12.
    exclamationMark.addRectangle (10.0f, 4.0f, 4.0f, 10.0f);
    exclamationMark.addRectangle (10.0f, 17.0f, 4.0f, 4.0f);
    g.setColour (juce::Colours::white);
    g.fillPath (exclamationMark);
}
