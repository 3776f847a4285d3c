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

    // Sizes at scale 1; at scale 2 every image is drawn with twice the pixels each way.
    juce::Image panel (bool powered, int scale) const;   // RGB, 700 x 240
    juce::Image glass (int scale) const;                 // 603 x 73
    juce::Image digits (int scale) const;                // 46 x 710: ten 46 x 71 frames, 0 at the top
    juce::Image minus (int scale) const;                 // 33 x 71
    juce::Image point (int scale) const;                 // 21 x 71
    juce::Image grLamp (int scale) const;                // 48 x 47
    juce::Image knob (int scale) const;                  // 64 x 192: three 64 x 64 frames
    juce::Image knobMarker (int scale) const;            // 64 x 64

    struct NamedImage
    {
        juce::String fileName;
        juce::Image image;
    };

    // All nine images at 1x and at 2x, with the file names they are embedded under.
    std::vector<NamedImage> renderAll() const;

private:

    juce::Font fontWithCapHeight (const juce::Typeface::Ptr& typeface, float capHeightPx) const;
    void drawLabel (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                    float centreX, float baselineY, juce::Colour colour) const;

    void drawFaceplate (juce::Image& image, int scale) const;
    void drawReadoutWindow (juce::Image& image, int scale) const;
    void drawKnobWells (juce::Image& image, int scale) const;
    void drawRightColumn (juce::Image& image, int scale) const;
    void drawLabels (juce::Image& image, int scale) const;
    void drawProductLogo (juce::Image& image, int scale) const;
    void drawPowerKey (juce::Image& image, int scale, bool powered) const;
    void drawGrille (juce::Image& image, int scale, bool powered) const;

    juce::Typeface::Ptr sans, sansBold, sansCondensedBold;
    juce::String problem;
};
