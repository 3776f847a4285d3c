/*
 * Gathers the separate drawing classes into one named set of images per scale. The constructor
 * loads both fonts into one shared problem text, and an empty text is what counts as ready.
 * Rendering uses the faces without testing them, so isReady() has to be checked first.
 */
#include "PanelArt.h"

#include "KnobArt.h"
#include "LampGlow.h"
#include "PanelBackground.h"
#include "ReadoutGlass.h"
#include "ReadoutGlyphs.h"
#include "tools/common/DejaVuTypefaces.h"

PanelArt::PanelArt()
{
    bold = DejaVuTypefaces::load ("DejaVuSans-Bold.ttf", problem);
    condensedBold = DejaVuTypefaces::load ("DejaVuSansCondensed-Bold.ttf", problem);
}

bool PanelArt::isReady() const { return problem.isEmpty(); }
juce::String PanelArt::getProblem() const { return problem; }

std::vector<PanelArt::NamedImage> PanelArt::render (int scale) const
{
    // Scale 1 gives "knob.png", scale 2 "knob_2x.png".
    const juce::String suffix = scale == 1 ? ".png" : "_" + juce::String (scale) + "x.png";
    // The two faces are passed by position, bold first; swapped, they would still compile.
    const PanelBackground background ({ bold, condensedBold }, scale);
    const ReadoutGlyphs glyphs (scale);
    const KnobArt knob (scale);

    return { { "panel_on" + suffix, background.draw (true) },
             { "panel_off" + suffix, background.draw (false) },
             { "glass" + suffix, ReadoutGlass (scale).draw() },
             { "digits" + suffix, glyphs.digits() },
             { "minus" + suffix, glyphs.minus() },
             { "point" + suffix, glyphs.point() },
             { "gr_lamp" + suffix, LampGlow (scale).draw() },
             { "knob" + suffix, knob.face() },
             { "knob_marker" + suffix, knob.marker() } };
}

std::vector<PanelArt::NamedImage> PanelArt::renderAll() const
{
    auto images = render (1);

    // The temporary vector lives until the loop ends, so its images can be moved out.
    for (auto& image : render (2))
        images.push_back (std::move (image));

    return images;
}
