// Glyph textures of the chart's labels. A text atlas holds the printable ASCII characters of one
// font and pixel size in rows of 16; a glyph atlas the Greek letters of Bayer designations; a
// text with any other character gets a texture of its own, made once (a CUTFAtlas kept by the
// atlas under the text). Glyphs are white with premultiplied alpha, so the current colour tints
// them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CUTFAtlas;

class CTextAtlas {
public:
    static constexpr int kMaxEntries = 256;
    static constexpr int kMaxDrawnCharacters = 120;

    CTextAtlas() = default;
    // Deletes the texture (when it has one) and the string atlases with theirs.
    virtual ~CTextAtlas();
    CTextAtlas(const CTextAtlas&) = delete;
    CTextAtlas& operator=(const CTextAtlas&) = delete;

    void initWithCharacters(const char* characters, int count, const char* fontName, float size);
    void initWithGlyphs(const uint16_t* codes, int count, const char* fontName, float size);

    // True when some character of the text is not in the atlas; false for an empty text.
    virtual bool needsStringAtlas(const char* text, int length) const;
    // x, y, width, height of a character's entry, in texture pixels.
    virtual void charRect(unsigned char c, float* rect) const;
    // The entry of a glyph code; zeros (and a message) when the atlas has none.
    void glyphRect(uint16_t code, float* rect) const;

    float measureText(const char* text, int length);
    // Draw at x with the baseline at y through the lighting program; the advance.
    float drawText(const char* text, int length, float x, float y);
    float drawGlyphs(const uint16_t* codes, int count, float x, float y);
    // What drawText and drawGlyphs advance by, without drawing (0 for a glyph the atlas lacks).
    float textAdvance(const char* text, int length) const;
    float glyphAdvance(uint16_t code) const;

    // Forgets the texture names (of the string atlases too) without deleting them, for a
    // context that has gone away.
    void forgetTextures();
    // The string atlas made for a text, null when none was made.
    CUTFAtlas* stringAtlas(const std::string& text) const;

    char atlasKey[256] = "";
    uint32_t texture = 0;
    int32_t contentWidth = 0, contentHeight = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    char fontName[256] = "";
    float fontSize = 0;
    char characters[256] = "";
    uint16_t glyphCodes[kMaxEntries / 2] = {};
    float charX[kMaxEntries] = {}, charY[kMaxEntries] = {}, charWidth[kMaxEntries] = {}, charHeight[kMaxEntries] = {};
    int32_t entryCount = 0;
    float ascender = 0, descender = 0;
    bool isGlyphAtlas = false;
    std::map<std::string, std::unique_ptr<CUTFAtlas>> stringAtlases;

protected:
    // Lays the content out, rasterises it and uploads the texture; string mode puts the whole
    // text on one line.
    void build(bool stringMode);
    // Draws count quads of the vertex arrays with the atlas texture.
    void drawQuads(int vertices, int primitive, const char* label) const;
};

class CUTFAtlas : public CTextAtlas {
public:
    // One text (up to 255 bytes) in the font of the parent atlas.
    CUTFAtlas(const char* text, const char* fontName, float size);
    bool needsStringAtlas(const char*, int) const override { return false; }
    void charRect(unsigned char c, float* rect) const override;
};

// The Greek letter (UTF-8) that a Bayer glyph code stands for; null for other codes.
const char* GreekLetterForGlyphCode(uint16_t code);
// The glyph codes of the letters a to z of Bayer abbreviations.
extern const uint16_t kBayerGlyphCodes[26];
