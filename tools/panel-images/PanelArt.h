#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Palvero's front-panel artwork as the editor embeds it: the two backgrounds (power on and off),
// the lit read-out glyphs, the GR lamp glow, the glass over the read-outs, the knob face and the
// knob's rotating marker, each at 1x and drawn again at 2x for screens with more pixels.
// Everything is computed from code, fixed seeds and the DejaVu font files, so the same build
// always produces the same pixels.
class PanelArt
{
public:
    // Loads the fonts; isReady() tells whether they were found.
    PanelArt();

    bool isReady() const;
    juce::String getProblem() const;

    struct NamedImage
    {
        juce::String fileName;
        juce::Image image;
    };

    // The nine images at scale pixels per panel pixel, named as they are embedded: "panel_on.png"
    // at 1x, "panel_on_2x.png" at 2x.
    std::vector<NamedImage> render (int scale) const;

    // Both sets, 1x first.
    std::vector<NamedImage> renderAll() const;

private:
    juce::Typeface::Ptr bold, condensedBold;
    juce::String problem;
};
