#include "editor/CustomLookAndFeel_RotarySlider.h"

#include "editor/PanelImages.h"

namespace
{
constexpr int knobFrames = 3;
}

void CustomLookAndFeel_RotarySlider::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPosProportional,
                                                       float, float, juce::Slider&)
{
    using PanelImages::Image;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // On screens with more physical pixels than panel pixels, face and marker come from the
    // double-resolution art, so the marker's dots and rim stay crisp while it turns.
    const int artScale = PanelImages::artScaleFor (g);
    const auto face = PanelImages::fetch (Image::knob, artScale);

    if (face.isValid())
    {
        // Frame 0 everywhere below the top of the range, frame 1 exactly at the top.
        const int frameHeight = face.getHeight() / knobFrames;
        int frame = ((int) sliderPosProportional) % knobFrames;
        if (frame < 0)
            frame += knobFrames;

        PanelImages::drawSectionAt (g, face, artScale, { 0, frame * frameHeight, face.getWidth(), frameHeight }, 0, 0);
    }

    const auto degrees = (float) ((double) sliderPosProportional * 360.0);
    const float radians = degrees * 3.1415927f / 180.0f;

    const auto marker = PanelImages::fetch (Image::knobMarker, artScale);

    if (! marker.isValid())
        return;

    // The marker turns about the centre of the knob, wherever its pixels come from.
    const float centreX = (float) marker.getWidth() * 0.5f, centreY = (float) marker.getHeight() * 0.5f;

    if (artScale == PanelImages::standardArtScale)
        g.drawImageTransformed (marker, juce::AffineTransform::rotation (radians, centreX, centreY));
    else
        g.drawImageTransformed (marker, juce::AffineTransform::scale (1.0f / (float) artScale)
                                            .rotated (radians, centreX / (float) artScale, centreY / (float) artScale));
}
