#pragma once

#include <juce_graphics/juce_graphics.h>

// The 700 x 240 front panel behind the editor's controls, with the power on or off: brushed
// graphite faceplate, the read-out window with its unlit segments, the knob wells, the GR lamp's
// unlit lens, the connector and headphone socket, the printed labels and logo, the power key and
// the grille that glows red behind it. The image is RGB with scale pixels per panel pixel each way.
class PanelBackground
{
public:
    struct Typefaces
    {
        juce::Typeface::Ptr bold, condensedBold;
    };

    PanelBackground (const Typefaces& typefaces, int scale);

    juce::Image draw (bool powered) const;

private:
    void drawFaceplate (juce::Image& image) const;
    void drawReadoutWindow (juce::Image& image) const;
    void drawKnobWells (juce::Image& image) const;
    void drawRightColumn (juce::Image& image) const;
    void drawLabels (juce::Image& image) const;
    void drawProductLogo (juce::Image& image) const;
    void drawPowerKey (juce::Image& image, bool powered) const;
    void drawGrille (juce::Image& image, bool powered) const;

    const Typefaces typefaces;
    const int scale;
};
