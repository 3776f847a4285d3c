#pragma once

#include <juce_graphics/juce_graphics.h>

// The front panel's embedded images, in the two resolutions they are drawn in: one image pixel
// per panel pixel, and twice that for screens with more physical pixels than panel pixels.
//
// Each image is taken from the framework's image cache at each use, so it is decoded once and
// shared by every open panel; a panel that is never painted above one physical pixel per panel
// pixel never asks for (and never decodes) the double-resolution set.
namespace PanelImages
{
enum class Image { panelOn, panelOff, glass, digits, minus, point, grLamp, knob, knobMarker };

// How many image pixels one panel pixel is drawn from: 1, or 2 for the double-resolution set.
constexpr int standardArtScale = 1;
constexpr int doubleArtScale = 2;

juce::Image fetch (Image image, int artScale);

// The art scale that suits a context: the double set wherever one panel pixel covers more than
// one physical pixel (high-density screens, display scaling, a host's content scale).
int artScaleFor (juce::Graphics& g);

// Whether drawing art of this scale into g needs resampling that a plain copy cannot give: the
// physical pixel scale is not the art's own (a 1.5 display scale drawing the double set).
bool needsResampling (juce::Graphics& g, int artScale);

// Draws image, made at artScale, with its top-left corner at panel position (x, y) and the
// size it covers on the panel (its pixel size divided by artScale).
void drawAt (juce::Graphics& g, const juce::Image& image, int artScale, int x, int y);

// Draws the part of image at source rectangle (made at artScale, in image pixels) to the panel
// position (x, y).
void drawSectionAt (juce::Graphics& g, const juce::Image& image, int artScale, juce::Rectangle<int> source, int x, int y);
} // namespace PanelImages
