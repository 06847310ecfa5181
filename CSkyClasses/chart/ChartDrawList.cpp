/*
 * Appends each drawing call as a command to one list and copies its bulk data into flat arrays
 * beside it, so a caller may reuse its own buffers once an add call returns. A command refers to
 * its data by first index and count rather than by pointer, because the arrays can move as they
 * grow. begin() empties everything and comes before a layer's add calls, which do not look at
 * recording() themselves. A replay walks the commands in order and finds their data through the
 * header's accessors.
 */
#include "ChartDrawList.h"

#include <algorithm>

namespace {

constexpr size_t kInitialCommands = 1024;
// Counted in vertices, not floats: 16384 vertices reserve 32768 floats for positions, as many for
// texture coordinates, and 65536 for colours.
constexpr size_t kInitialVertices = 16384;
constexpr size_t kInitialTextBytes = 8192;

}  // namespace

ChartDrawList::ChartDrawList()
{
    commands_.reserve(kInitialCommands);
    positions_.reserve(2 * kInitialVertices);
    texCoords_.reserve(2 * kInitialVertices);
    colors_.reserve(4 * kInitialVertices);
    text_.reserve(kInitialTextBytes);
}

void ChartDrawList::begin(const float* penColor, float penLineWidth)
{
    std::copy(penColor, penColor + 4, startColor_);
    startLineWidth_ = penLineWidth;
    commands_.clear();
    positions_.clear();
    texCoords_.clear();
    colors_.clear();
    text_.clear();
    recording_ = true;
}

void ChartDrawList::addColor(const float* rgba)
{
    Command c{Op::kColor};
    std::copy(rgba, rgba + 4, c.value);
    commands_.push_back(c);
}

void ChartDrawList::addLineWidth(float width)
{
    Command c{Op::kLineWidth};
    c.value[0] = width;
    commands_.push_back(c);
}

void ChartDrawList::addBlend(int source, int destination)
{
    Command c{Op::kBlend};
    c.primitive = source;
    c.factor = destination;
    commands_.push_back(c);
}

void ChartDrawList::addBlendOff() { commands_.push_back(Command{Op::kBlendOff}); }

void ChartDrawList::addFlatShading() { commands_.push_back(Command{Op::kFlatShading}); }

int ChartDrawList::addVertices(int count, const float* positions, const float* texCoords, const float* colors)
{
    // Taken before the insert, so it is the index of the run's first vertex. With 100 vertices
    // held, a run of 3 returns 100 and fills position floats 200 to 205 and colour floats 400 to
    // 411.
    const int first = static_cast<int>(positions_.size() / 2);
    positions_.insert(positions_.end(), positions, positions + 2 * count);
    // Texture coordinates and colours are kept for every vertex (zeros where a run has none), so
    // that the three arrays share one index.
    if (texCoords)
        texCoords_.insert(texCoords_.end(), texCoords, texCoords + 2 * count);
    else
        texCoords_.resize(texCoords_.size() + 2 * size_t(count), 0.0f);
    if (colors)
        colors_.insert(colors_.end(), colors, colors + 4 * count);
    else
        colors_.resize(colors_.size() + 4 * size_t(count), 0.0f);
    return first;
}

void ChartDrawList::addPositions(int primitive, int count, bool colored, const float* positions, const float* colors)
{
    Command c{Op::kPositions};
    c.primitive = primitive;
    c.colored = colored;
    c.count = count;
    // The colours given are ignored when colored is false; the run then holds zeros, and only the
    // command's flag tells them from real colours.
    c.first = addVertices(count, positions, nullptr, colored ? colors : nullptr);
    commands_.push_back(c);
}

void ChartDrawList::addTextureTriangles(uint32_t texture, const float* tint, uint16_t flags, int count,
                                        const float* positions, const float* texCoords, const float* colors)
{
    Command c{Op::kTextureTriangles};
    c.texture = texture;
    c.flags = flags;
    c.count = count;
    // A null tint leaves the three values at zero, the same as a black tint; the fourth value
    // stays zero in both cases.
    if (tint) std::copy(tint, tint + 3, c.value);
    c.first = addVertices(count, positions, texCoords, colors);
    commands_.push_back(c);
}

void ChartDrawList::addText(CTextAtlas* atlas, const char* text, int length, float x, float y)
{
    Command c{Op::kText};
    c.atlas = atlas;
    c.first = static_cast<int>(text_.size());
    c.count = length;
    c.value[0] = x;
    c.value[1] = y;
    // Exactly length characters are copied and no terminator is added, so a reader has to go by
    // count and not look for a null.
    text_.insert(text_.end(), text, text + length);
    commands_.push_back(c);
}

void ChartDrawList::addGlyph(CTextAtlas* atlas, uint16_t code, float x, float y)
{
    Command c{Op::kGlyph};
    c.atlas = atlas;
    c.factor = code;
    c.value[0] = x;
    c.value[1] = y;
    commands_.push_back(c);
}
