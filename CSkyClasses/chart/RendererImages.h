// The pictures the Sun and shadow renderers draw with, made here rather than taken from
// elsewhere: "SunTexture.png" (a granulated photosphere), "Corona.png" (the corona over six Sun
// radii, dark inside the limb, with equatorial streamers and fine rays), "BeadsMask.png" (the
// bright beads of a ring segment, repeated around the Moon's limb) and "Shadow.png" (a radial
// multiplier: dark umbra in the middle, soft penumbra out to white at the rim).
#pragma once

#include <string>

// Writes the four pictures into folder (which must exist); false when one cannot be written.
bool WriteBodyRendererImages(const std::string& folder);
