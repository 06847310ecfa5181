// What a layer's update() lays down for its draw(): the GL submissions of the chart's pen and
// texture queue (colours, line widths, blending, vertex runs, textured triangles, texts), in the
// order the pass made them, with copies of their vertices. The chart keeps one list between frames
// and clears it for every layer, so its room grows to the largest layer once and a frame then
// allocates nothing for it.
#pragma once

#include <cstdint>
#include <vector>

class CTextAtlas;

class ChartDrawList {
public:
    enum class Op : uint8_t {
        kColor,  // the pen's colour: value[0..3]
        kLineWidth,  // the pen's line width in points: value[0]
        kBlend,  // blending on with a source and destination factor
        kBlendOff,  // blending off
        kFlatShading,  // the lighting program without texture or material
        kPositions,  // a run of pen vertices (count from first), coloured or not
        kTextureTriangles,  // queued textured triangles with a texture, tint and batch flags
        kText,  // a text of an atlas at x, y: value[0], value[1]
        kGlyph,  // one glyph of an atlas at x, y
    };
    struct Command {
        Op op;
        bool colored = false;
        uint16_t flags = 0;
        int primitive = 0;  // the primitive of a run; the source factor of blending
        int factor = 0;  // the destination factor of blending; the glyph code
        int first = 0;  // the first vertex, or the first character of a text
        int count = 0;  // vertices, or the length of a text
        uint32_t texture = 0;
        CTextAtlas* atlas = nullptr;
        float value[4] = {0, 0, 0, 0};
    };

    // Room for a typical layer from the start; a larger layer grows it once, and the room stays.
    ChartDrawList();

    // Starts a layer's recording from the pen's colour and line width; keeps the room.
    void begin(const float* penColor, float penLineWidth);
    void end() { recording_ = false; }
    bool recording() const { return recording_; }
    // The pen's colour and line width when the recording began: its replay starts from them.
    const float* startColor() const { return startColor_; }
    float startLineWidth() const { return startLineWidth_; }

    void addColor(const float* rgba);
    void addLineWidth(float width);
    void addBlend(int source, int destination);
    void addBlendOff();
    void addFlatShading();
    void addPositions(int primitive, int count, bool colored, const float* positions, const float* colors);
    void addTextureTriangles(uint32_t texture, const float* tint, uint16_t flags, int count, const float* positions,
                             const float* texCoords, const float* colors);
    void addText(CTextAtlas* atlas, const char* text, int length, float x, float y);
    void addGlyph(CTextAtlas* atlas, uint16_t code, float x, float y);

    const std::vector<Command>& commands() const { return commands_; }
    const float* positions(const Command& c) const { return positions_.data() + 2 * c.first; }
    const float* texCoords(const Command& c) const { return texCoords_.data() + 2 * c.first; }
    const float* colors(const Command& c) const { return colors_.data() + 4 * c.first; }
    const char* text(const Command& c) const { return text_.data() + c.first; }

private:
    // Appends count vertices; the index of the first. Positions, texture coordinates and colours
    // stay parallel, so a vertex has the same index in each.
    int addVertices(int count, const float* positions, const float* texCoords, const float* colors);

    bool recording_ = false;
    float startColor_[4] = {0, 0, 0, 1};
    float startLineWidth_ = 1.0f;
    std::vector<Command> commands_;
    std::vector<float> positions_;
    std::vector<float> texCoords_;
    std::vector<float> colors_;
    std::vector<char> text_;
};
