#include "editor/CustomLookAndFeel_RotarySlider.h"

#include "BinaryData.h"

namespace
{
constexpr int knobFrames = 3;
}

void CustomLookAndFeel_RotarySlider::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPosProportional,
                                                       float, float, juce::Slider&)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto face = juce::ImageCache::getFromMemory (BinaryData::knob_png, BinaryData::knob_pngSize);

    if (face.isValid())
    {
        // Frame 0 everywhere below the top of the range, frame 1 exactly at the top.
        const int frameHeight = face.getHeight() / knobFrames;
        int frame = ((int) sliderPosProportional) % knobFrames;
        if (frame < 0)
            frame += knobFrames;

        g.drawImage (face, 0, 0, face.getWidth(), frameHeight, 0, frame * frameHeight, face.getWidth(), frameHeight);
    }

    const auto degrees = (float) ((double) sliderPosProportional * 360.0);
    const float radians = degrees * 3.1415927f / 180.0f;

    const auto marker = juce::ImageCache::getFromMemory (BinaryData::knob_marker_png, BinaryData::knob_marker_pngSize);

    if (marker.isValid())
        g.drawImageTransformed (marker, juce::AffineTransform::rotation (radians, (float) marker.getWidth() * 0.5f,
                                                                          (float) marker.getHeight() * 0.5f));
}
