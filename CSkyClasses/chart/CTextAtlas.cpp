/*
 * Rasterises label characters into a texture and draws texts as textured quads cut from it. An
 * init method stores the entries and calls build, which measures, draws and uploads them and
 * records each entry's cell; the draw methods turn cells into quads in two file-wide vertex arrays
 * that drawQuads submits. A text with a character outside the atlas is rendered whole into a
 * CUTFAtlas. Only measureText creates those, so such a text must be measured before drawText or
 * textAdvance can find it; until then both give 0.
 */
#include "CTextAtlas.h"

#include "BasicLighting.h"
#include "Bitmap.h"
#include "Context.h"
#include "EngineStrings.h"
#include "Font.h"
#include "FrameFingerprint.h"
#include "GLErrorCheck.h"
#include "TextLayout.h"
#include "TGLSLProgram.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Indexed by letter minus 'a': 'q' is entry 16, code 537, drawn as theta. The letters j and v
// repeat alpha's code 302.
const uint16_t kBayerGlyphCodes[26] = {302, 533, 548, 303, 304, 307, 534, 536, 538, 302, 539, 540, 541,
                                       542, 544, 652, 537, 545, 305, 306, 547, 302, 550, 543, 549, 535};

namespace {

// The glyph codes name letters of the label font; fonts here number their glyphs differently, so
// each code is drawn as the letter it stands for.
const struct {
    uint16_t code;
    const char* letter;
} kGreekLetters[] = {{302, "α"}, {533, "β"}, {534, "γ"}, {303, "δ"}, {304, "ε"}, {535, "ζ"}, {536, "η"}, {537, "θ"},
                     {538, "ι"}, {539, "κ"}, {540, "λ"}, {541, "μ"}, {542, "ν"}, {543, "ξ"}, {544, "ο"}, {652, "π"},
                     {545, "ρ"}, {305, "σ"}, {306, "τ"}, {547, "υ"}, {307, "φ"}, {548, "χ"}, {549, "ψ"}, {550, "ω"}};

constexpr int kRowLength = 16;
// 16 rows of 16 entries make 256, which matches kMaxEntries.
constexpr int kMaxRows = 16;

// Vertices of one drawn text: two triangles per character.
float gPositions[CTextAtlas::kMaxDrawnCharacters * 6 * 2];
// Every atlas shares these two arrays, so the quads put here must be drawn before another text is
// laid out.
float gTexCoords[CTextAtlas::kMaxDrawnCharacters * 6 * 2];

// Doubles from 1, so 100 gives 128, 128 stays 128, and 0 gives 1, which keeps the texture sizes
// usable as divisors in PutQuad.
int PowerOfTwoAtLeast(int n)
{
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// The quad of one entry at (left, bottom) into the vertex arrays at vertex v (6 vertices).
void PutQuad(int v, float left, float bottom, float width, float height, const float* entry, float tw, float th)
{
    // Screen y grows downward, so y0 is the top edge and goes with t0, the cell's upper edge in
    // the bitmap. The quad has the cell's own size, one texel to a pixel.
    const float x0 = left, x1 = left + width, y0 = bottom - height, y1 = bottom;
    const float s0 = entry[0] / tw, s1 = (entry[0] + width) / tw;
    const float t0 = entry[1] / th, t1 = (entry[1] + height) / th;
    const float quad[6][4] = {{x0, y0, s0, t0}, {x1, y0, s1, t0}, {x0, y1, s0, t1},
                              {x1, y0, s1, t0}, {x1, y1, s1, t1}, {x0, y1, s0, t1}};
    for (int i = 0; i < 6; i++) {
        gPositions[2 * (v + i)] = quad[i][0];
        gPositions[2 * (v + i) + 1] = quad[i][1];
        gTexCoords[2 * (v + i)] = quad[i][2];
        gTexCoords[2 * (v + i) + 1] = quad[i][3];
    }
}

}  // namespace

const char* GreekLetterForGlyphCode(uint16_t code)
{
    for (const auto& g : kGreekLetters)
        if (g.code == code) return g.letter;
    // build turns this null into an empty string, so an unknown code still keeps its index among
    // the entries.
    return nullptr;
}

CTextAtlas::~CTextAtlas()
{
    // A nonzero name needs its GL context current here. After forgetTextures it is 0 and nothing
    // is deleted.
    if (texture != 0) {
        GLuint name = texture;
        glDeleteTextures(1, &name);
        // The frame fingerprint holds the texture's name, not its pixels, and GL may hand the same
        // name out again, so a deletion has to be noted separately.
        FrameFingerprint::noteContentChange();
    }
}

void CTextAtlas::forgetTextures()
{
    // The cell sizes stay, so texts still measure and advance, while drawQuads returns early on
    // texture 0.
    texture = 0;
    for (auto& entry : stringAtlases) entry.second->forgetTextures();
}

CUTFAtlas* CTextAtlas::stringAtlas(const std::string& text) const
{
    auto it = stringAtlases.find(text);
    return it == stringAtlases.end() ? nullptr : it->second.get();
}

void CTextAtlas::initWithCharacters(const char* chars, int count, const char* font, float size)
{
    // One place of the 256 is kept for the terminating zero. The characters must start at the
    // space and follow ASCII order, because charRect finds an entry by its code minus 32.
    if (count > kMaxEntries - 1) count = kMaxEntries - 1;
    memcpy(characters, chars, size_t(count));
    characters[count] = 0;
    entryCount = count;
    SafeStrCopy(fontName, font, sizeof fontName);
    fontSize = size;
    isGlyphAtlas = false;
    build(false);
}

void CTextAtlas::initWithGlyphs(const uint16_t* codes, int count, const char* font, float size)
{
    // glyphCodes has room for 128 codes, and their 256 bytes just fill characters.
    if (count > kMaxEntries / 2) count = kMaxEntries / 2;
    memcpy(glyphCodes, codes, sizeof(uint16_t) * size_t(count));
    memcpy(characters, codes, sizeof(uint16_t) * size_t(count));
    entryCount = count;
    SafeStrCopy(fontName, font, sizeof fontName);
    fontSize = size;
    isGlyphAtlas = true;
    build(false);
}

// Works in two passes: the first measures the entries to size the texture, the second draws them
// and records their cells. Both must use the same row length, line height and gaps, or cells would
// run off the texture.
void CTextAtlas::build(bool stringMode)
{
    const gfx::Font font = gfx::Font::named(fontName, fontSize);
    // The entries as texts: one UTF-8 string per entry (a letter for glyph codes).
    std::vector<std::string> entries;
    std::string content;
    if (stringMode) {
        content = characters;
    } else {
        for (int i = 0; i < entryCount; i++) {
            const char* letter = isGlyphAtlas ? GreekLetterForGlyphCode(glyphCodes[i]) : nullptr;
            entries.emplace_back(isGlyphAtlas ? (letter ? letter : "") : std::string(1, characters[i]));
            content += entries.back();
        }
    }
    // Measured over all entries together and rounded up, so that one height serves every row.
    const float lineHeight = fontSize > 0 ? std::ceil(float(gfx::TextLayout::measure(content, font).height)) : 0;
    ascender = fontSize > 0 ? float(font.ascender()) : 0;
    descender = fontSize > 0 ? float(font.descender()) : 0;

    int rows = 0, widest = 0;
    std::vector<float> advances;
    if (stringMode) {
        // An empty text gets no row, which leads to the early return below without a texture.
        rows = content.empty() ? 0 : 1;
        widest = int(std::ceil(gfx::TextLayout::measure(content, font).width));
    } else {
        for (const std::string& e : entries) advances.push_back(float(gfx::TextLayout::measure(e, font).width));
        // Rounds up to whole rows: 95 characters give (95 + 15) / 16 = 6 rows.
        rows = std::min((entryCount + kRowLength - 1) / kRowLength, kMaxRows);
        for (int r = 0; r < rows; r++) {
            float width = 0;
            int n = 0;
            for (int i = r * kRowLength; i < std::min(entryCount, (r + 1) * kRowLength); i++, n++) width += advances[i];
            // A row of n entries has n - 1 gaps of two pixels, the same gap the drawing pass adds.
            // Sixteen entries 10 pixels wide need 160 + 30 = 190, hence a texture 256 wide.
            widest = std::max(widest, int(std::ceil(width)) + 2 * (n - 1));
        }
    }
    contentWidth = widest;
    contentHeight = int(rows * lineHeight);
    textureWidth = PowerOfTwoAtLeast(contentWidth);
    textureHeight = PowerOfTwoAtLeast(contentHeight);
    if (fontSize <= 0 || rows == 0) {
        contentWidth = contentHeight = 0;
        return;
    }

    gfx::Bitmap bitmap(textureWidth, textureHeight);
    if (bitmap.isNull()) return;
    {
        // The context's scope ends before copyRGBA reads the bitmap, so drawing is finished by
        // then.
        gfx::Context context(bitmap);
        context.setFillColor(gfx::Color::white());
        if (stringMode) {
            context.drawLayout(gfx::TextLayout(content, font), {0, 0});
        } else {
            for (int r = 0; r < rows; r++) {
                float x = 0;
                // The baseline sits above the row's bottom by the size of a negative descender:
                // with line height 15 and descender -3, row 0 has its baseline at 12.
                const float baseline = (r + 1) * lineHeight + descender;
                for (int i = r * kRowLength; i < std::min(entryCount, (r + 1) * kRowLength); i++) {
                    charX[i] = x;
                    charY[i] = r * lineHeight + 1;
                    charHeight[i] = lineHeight;
                    // The advance returned by drawText serves both as the cell's width and as the
                    // step to the next character on screen.
                    charWidth[i] = float(context.drawText(entries[i], font, {x, baseline}));
                    // The two-pixel gap keeps linear filtering from picking up the neighbouring
                    // glyph.
                    x += charWidth[i] + 2;
                }
            }
        }
    }
    std::vector<uint8_t> rgba(size_t(textureWidth) * textureHeight * 4);
    bitmap.copyRGBA(rgba.data(), gfx::Alpha::Premultiplied);
    GLint previous = 0;
    // The caller's texture binding is saved and put back after the upload, since measureText can
    // build an atlas between other drawing.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // GL's default minifying filter expects mipmaps; with only level 0 uploaded the texture would
    // be incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    FrameFingerprint::noteContentChange();
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    texture = name;
}

bool CTextAtlas::needsStringAtlas(const char* text, int length) const
{
    if (length <= 0) return false;
    // The test goes byte by byte. Every byte of a multi-byte UTF-8 character is 128 or more, so
    // one such character in a text sends the whole text to a string atlas when the entries are
    // ASCII.
    for (int i = 0; i < length; i++)
        if (text[i] == 0 || !memchr(characters, text[i], size_t(entryCount))) return true;
    return false;
}

void CTextAtlas::charRect(unsigned char c, float* rect) const
{
    // Entries start at the space, code 32: 'A' is 65 and gives entry 33. A code outside the atlas
    // falls back to the last entry, and only an atlas without entries yields zeros.
    int i = int(c) - 32;
    if (i < 0 || i >= entryCount) i = entryCount - 1;
    if (i < 0) {
        rect[0] = rect[1] = rect[2] = rect[3] = 0;
        return;
    }
    rect[0] = charX[i];
    rect[1] = charY[i];
    rect[2] = charWidth[i];
    rect[3] = charHeight[i];
}

void CTextAtlas::glyphRect(uint16_t code, float* rect) const
{
    for (int i = 0; i < entryCount && i < kMaxEntries / 2; i++)
        if (glyphCodes[i] == code) {
            rect[0] = charX[i];
            rect[1] = charY[i];
            rect[2] = charWidth[i];
            rect[3] = charHeight[i];
            return;
        }
    fprintf(stderr, "Couldn't find character 0x%X in atlas", unsigned(code));
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
}

float CTextAtlas::measureText(const char* text, int length)
{
    if (!needsStringAtlas(text, length)) {
        float width = 0;
        for (int i = 0; i < length; i++) {
            float rect[4];
            charRect(static_cast<unsigned char>(text[i]), rect);
            width += rect[2];
        }
        return width;
    }
    // The first measurement of a text builds and uploads its atlas, so a GL context must be
    // current; later ones reuse the map's entry. The result is the width rounded up to whole
    // pixels.
    std::string key(text, size_t(length));
    auto& slot = stringAtlases[key];
    if (!slot) slot = std::make_unique<CUTFAtlas>(key.c_str(), fontName, fontSize);
    return float(slot->contentWidth);
}

void CTextAtlas::drawQuads(int vertices, int primitive, const char* label) const
{
    TGLSLProgram* program = BasicLightingProgram();
    if (!program || !program->IsUsable() || vertices <= 0 || texture == 0) return;
    // The quads' places and atlas cells, and the atlas' texture.
    const FrameFingerprint::Described described;
    if (FrameFingerprint::active()) {
        FrameFingerprint::add(gPositions, sizeof(float) * 2 * size_t(vertices));
        FrameFingerprint::add(gTexCoords, sizeof(float) * 2 * size_t(vertices));
        FrameFingerprint::addValue(texture);
    }
    // The vertices are passed as plain memory pointers. OpenGL ES 3 accepts those only with vertex
    // array 0, and with a buffer bound they would be taken as offsets into it.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    program->SetTexture("texture", 0, texture);
    program->SetUniform1i("u_UseTexture", 1);
    program->SetUniform1i("u_UseMaterial", 0);
    program->SetAttribPointer("a_Position", 2, GL_FLOAT, false, 0, gPositions);
    program->SetAttribPointer("a_TexCoord", 2, GL_FLOAT, false, 0, gTexCoords);
    DrawBasicLightingArrays(GLenum(primitive), 0, vertices);
    CheckForOpenGLError(label);
    // Switched off again so that later draws with this program do not read these arrays or the
    // atlas texture.
    program->DisableAttrib("a_Position");
    program->DisableAttrib("a_TexCoord");
    program->SetUniform1i("u_UseTexture", 0);
}

float CTextAtlas::drawText(const char* text, int length, float x, float y)
{
    // Keeps the quads within the vertex arrays, which hold 120 characters of 6 vertices.
    // textAdvance applies the same limit.
    if (length > kMaxDrawnCharacters) length = kMaxDrawnCharacters;
    if (needsStringAtlas(text, length)) {
        CUTFAtlas* whole = stringAtlas(std::string(text, size_t(length)));
        // The space is a dummy: CUTFAtlas ignores the character and returns the whole line as one
        // cell, so a length of 1 draws the text once.
        return whole ? whole->drawText(" ", 1, x, y) : 0.0f;
    }
    float advance = 0;
    int vertices = 0;
    for (int i = 0; i < length; i++) {
        float rect[4];
        charRect(static_cast<unsigned char>(text[i]), rect);
        if (rect[2] == 0 || rect[3] == 0) continue;
        // The quad's bottom lies below the baseline by the size of a negative descender: with y
        // 100, descender -3 and height 15 it spans 88 to 103, and the glyph's baseline falls on
        // 100.
        PutQuad(vertices, x + advance, y - descender, rect[2], rect[3], rect, float(textureWidth),
                float(textureHeight));
        vertices += 6;
        advance += rect[2];
    }
    drawQuads(vertices, GL_TRIANGLES, text);
    return advance;
}

// Repeats drawText's limit, lookup and skipped cells without drawing. Change the two together, or
// labels placed by this value will shift.
float CTextAtlas::textAdvance(const char* text, int length) const
{
    if (length > kMaxDrawnCharacters) length = kMaxDrawnCharacters;
    if (needsStringAtlas(text, length)) {
        const CUTFAtlas* whole = stringAtlas(std::string(text, size_t(length)));
        return whole ? whole->textAdvance(" ", 1) : 0.0f;
    }
    float advance = 0;
    for (int i = 0; i < length; i++) {
        float rect[4];
        charRect(static_cast<unsigned char>(text[i]), rect);
        if (rect[2] == 0 || rect[3] == 0) continue;
        advance += rect[2];
    }
    return advance;
}

float CTextAtlas::glyphAdvance(uint16_t code) const
{
    // Unlike glyphRect, a missing code gives 0 without a message.
    for (int i = 0; i < entryCount && i < kMaxEntries / 2; i++)
        if (glyphCodes[i] == code) return charWidth[i] == 0 || charHeight[i] == 0 ? 0.0f : charWidth[i];
    return 0.0f;
}

float CTextAtlas::drawGlyphs(const uint16_t* codes, int count, float x, float y)
{
    float advance = 0;
    for (int i = 0; i < count; i++) {
        float rect[4];
        glyphRect(codes[i], rect);
        if (rect[2] == 0 || rect[3] == 0) continue;
        // Each glyph is written at vertex 0 and drawn at once, so the count is not bound by the
        // size of the vertex arrays.
        PutQuad(0, x + advance, y - descender, rect[2], rect[3], rect, float(textureWidth), float(textureHeight));
        drawQuads(6, GL_TRIANGLES, "CTextAtlas::drawGlyphs");
        advance += rect[2];
    }
    return advance;
}

CUTFAtlas::CUTFAtlas(const char* text, const char* font, float size)
{
    SafeStrCopy(atlasKey, text, sizeof atlasKey);
    SafeStrCopy(characters, text, sizeof characters);
    entryCount = int(strlen(characters));
    SafeStrCopy(fontName, font, sizeof fontName);
    fontSize = size;
    // String mode leaves the per-character cells unfilled, which is why charRect is overridden to
    // answer from the content size.
    build(true);
}

void CUTFAtlas::charRect(unsigned char, float* rect) const
{
    rect[0] = 0;
    rect[1] = 1;
    rect[2] = float(contentWidth);
    rect[3] = float(contentHeight);
}
