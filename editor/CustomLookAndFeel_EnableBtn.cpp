/*
 * Replaces the stock tick box with an override that only sets graphics state, so no pixel changes.
 */
#include "editor/CustomLookAndFeel_EnableBtn.h"

void CustomLookAndFeel_EnableBtn::drawTickBox (juce::Graphics& g, juce::Component&, float, float, float, float, bool, bool,
                                               bool, bool)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
}
