#pragma once

#include "Rgba.h"

// Polished chrome as the knob skirts, the lamp's bezel and the headphone socket show it.
namespace Chrome
{
// Brightness of chrome facing angle (radians, y down): it reflects a studio's surroundings, a
// bright soft box above and a darker floor below. phase turns the finer reflections so parts
// do not look stamped from one mould.
float reflection (float angle, float phase);

// A chrome ring between the radii inner and outer around the point (dx, dy) is measured from;
// transparent outside it.
Rgba ring (float dx, float dy, float inner, float outer, float phase);
} // namespace Chrome
