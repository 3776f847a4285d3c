#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Draws Palvero's front-panel artwork: the two 700 x 240 backgrounds (power on and off), the
// lit read-out glyphs, the GR lamp glow, the glass over the read-outs, the knob face and the
// knob's rotating marker. Everything is computed from code, fixed seeds and the DejaVu font
// files, so the same build always produces the same pixels.
class PanelArt
{
public:
    // Loads the fonts; isReady() tells whether they were found.
    PanelArt();

    bool isReady() const;
    juce::String getProblem() const;

    juce::Image panel (bool powered) const;   // RGB, 700 x 240
    juce::Image glass() const;                // 603 x 73
    juce::Image digits() const;               // 46 x 710: ten 46 x 71 frames, 0 at the top
    juce::Image minus() const;                // 33 x 71
    juce::Image point() const;                // 21 x 71
    juce::Image grLamp() const;               // 48 x 47
    juce::Image knob() const;                 // 64 x 192: three 64 x 64 frames
    juce::Image knobMarker() const;           // 64 x 64

    struct NamedImage
    {
        juce::String fileName;
        juce::Image image;
    };

    // All nine images with the file names they are embedded under.
    std::vector<NamedImage> renderAll() const;

private:

    juce::Font fontWithCapHeight (const juce::Typeface::Ptr& typeface, float capHeightPx) const;
    void drawLabel (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                    float centreX, float baselineY, juce::Colour colour) const;

    void drawFaceplate (juce::Image& image) const;
    void drawReadoutWindow (juce::Image& image) const;
    void drawKnobWells (juce::Image& image) const;
    void drawRightColumn (juce::Image& image) const;
    void drawLabels (juce::Image& image) const;
    void drawProductLogo (juce::Image& image) const;
    void drawPowerKey (juce::Image& image, bool powered) const;
    void drawGrille (juce::Image& image, bool powered) const;

    juce::Typeface::Ptr sans, sansBold, sansCondensedBold;
    juce::String problem;
};
