// The chart's label layer: the atlas cache by font and size, measuring and drawing texts, Bayer
// designations with their Greek letter and raised digit, the twelve placements around a point,
// and the per-frame list of occupied label rectangles that keeps labels apart.
#include "CatalogNumbers.h"
#include "CSkyChart.h"
#include "CTextAtlas.h"
#include "EngineStrings.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <cstdio>
#include <cstring>

// With deleteObjects false, each atlas must forget its textures before reset destroys it. The
// count goes back to zero because findOrCreateAtlas dereferences every slot below it.
void CSkyChart::releaseTextAtlases(bool deleteObjects)
{
    for (auto& atlas : painter_.labels.atlases) {
        if (atlas && !deleteObjects) atlas->forgetTextures();
        atlas.reset();
    }
    painter_.labels.atlasCount = 0;
}

// Only stores the choice; the atlas is found or built at the next measurement or drawing. The size
// is kept in screen pixels, and a null name becomes an empty one.
void CSkyChart::setLabelFont(const char* name, float points)
{
    SafeStrCopy(painter_.labels.fontName, name ? name : "", sizeof painter_.labels.fontName);
    painter_.labels.fontSize = points * screen_.scale;
}

CTextAtlas* CSkyChart::findOrCreateAtlas(bool glyphs)
{
    char key[256];
    snprintf(key, sizeof key, glyphs ? "%s:%d-Glyphs" : "%s:%d", painter_.labels.fontName,
             int(painter_.labels.fontSize));
    for (int i = painter_.labels.atlasCount - 1; i >= 0; i--)
        if (strcmp(painter_.labels.atlases[i]->atlasKey, key) == 0) return painter_.labels.atlases[i].get();
    // A full cache gives up its oldest atlas; the passes use only a few fonts and sizes.
    if (painter_.labels.atlasCount == kMaxTextAtlases) {
        // While recording, the draw list already holds pointers to atlases, so an evicted one is
        // kept alive in the retired list. Otherwise the shift below destroys it as the next atlas
        // moves into slot 0.
        if (penRecording()) painter_.labels.retired.push_back(std::move(painter_.labels.atlases[0]));
        // Shifting keeps the slots in order of creation, so slot 0 is the oldest again and the
        // last one is free for the new atlas.
        for (int i = 1; i < kMaxTextAtlases; i++)
            painter_.labels.atlases[i - 1] = std::move(painter_.labels.atlases[i]);
        painter_.labels.atlasCount--;
    }
    auto atlas = std::make_unique<CTextAtlas>();
    if (glyphs) {
        atlas->initWithGlyphs(kBayerGlyphCodes, 26, painter_.labels.fontName, painter_.labels.fontSize);
    } else {
        // The 95 printable ASCII characters, passed with their count because the array has no
        // terminating zero.
        char printable[96];
        for (int c = 32; c <= 126; c++) printable[c - 32] = char(c);
        atlas->initWithCharacters(printable, 95, painter_.labels.fontName, painter_.labels.fontSize);
    }
    SafeStrCopy(atlas->atlasKey, key, sizeof atlas->atlasKey);
    painter_.labels.atlases[painter_.labels.atlasCount] = std::move(atlas);
    return painter_.labels.atlases[painter_.labels.atlasCount++].get();
}

CTextAtlas* CSkyChart::getTextAtlas() { return findOrCreateAtlas(false); }

CTextAtlas* CSkyChart::getGlyphAtlas() { return findOrCreateAtlas(true); }

// A length of 0 means the whole string.
float CSkyChart::measureText(const char* text, int length)
{
    if (length == 0) length = int(strlen(text));
    CTextAtlas* atlas = getTextAtlas();
    return atlas ? atlas->measureText(text, length) : 0.0f;
}

float CSkyChart::drawText(const char* text, int length, float x, float y)
{
    CTextAtlas* atlas = getTextAtlas();
    if (!atlas) return 0;
    if (penRecording()) {
        // Clipped before recording, so that the returned advance covers exactly the characters
        // recorded.
        if (length > CTextAtlas::kMaxDrawnCharacters) length = CTextAtlas::kMaxDrawnCharacters;
        painter_.drawList.addText(atlas, text, length, x, y);
        return atlas->textAdvance(text, length);
    }
    glEnable(GL_BLEND);
    // Blending for colours already multiplied by their alpha. It is switched off again after the
    // text, whatever its state was before.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const float advance = atlas->drawText(text, length, x, y);
    glDisable(GL_BLEND);
    return advance;
}

// Returns the total advance in both modes, so a caller can place the text that follows without
// knowing whether the chart is recording.
float CSkyChart::drawGlyphs(const uint16_t* codes, int count, float x, float y)
{
    CTextAtlas* atlas = getGlyphAtlas();
    if (!atlas) return 0;
    if (penRecording()) {
        // Glyphs are recorded one by one, as they are drawn.
        float advance = 0;
        for (int i = 0; i < count; i++) {
            const float width = atlas->glyphAdvance(codes[i]);
            if (width > 0) painter_.drawList.addGlyph(atlas, codes[i], x + advance, y);
            advance += width;
        }
        return advance;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const float advance = atlas->drawGlyphs(codes, count, x, y);
    glDisable(GL_BLEND);
    return advance;
}

// Each stored rectangle is four floats: centre x, centre y, half width, half height. Two overlap
// when their centres are closer than the summed halves on both axes. With half widths of 20 and
// 30, centres 50 apart only touch, and the place counts as free.
bool CSkyChart::labelRectIsFree(float cx, float cy, float hw, float hh) const
{
    const float* r = painter_.labels.rects.get();
    for (int i = 0; i < painter_.labels.rectCount; i++, r += 4)
        if (std::fabs(cx - r[0]) < hw + r[2] && std::fabs(cy - r[1]) < hh + r[3]) return false;
    return true;
}

// Unlike the label list, these rectangles are stored as a corner with width and height, so the
// label's centre and halves are turned into edges for the comparison.
bool CSkyChart::labelClearOfExclusions(float cx, float cy, float hw, float hh) const
{
    for (const ExcludedRect& r : labelExclusions_)
        if (cx + hw > r.x && cx - hw < r.x + r.width && cy + hh > r.y && cy - hh < r.y + r.height) return false;
    return true;
}

// The point (x, y) is on the label's bottom line. When the place is refused the result is false,
// and nothing has been drawn or added to the occupied list, so the caller can try another place.
bool CSkyChart::drawLabel(const char* text, int alignment, bool testOverlap, float x, float y)
{
    // A Bayer designation: "$", the letter, an optional digit, the rest.
    const bool bayer = text[0] == '$' && text[1] != 0;
    const bool greek = bayer && document_.showStarBayerLetters;
    char spelled[128];
    const char* shown = text;
    if (bayer && !greek) {
        // Without Greek letters the letter's name takes the place of "$" and the abbreviation. If
        // the letter has no name, only the rest of the text is shown.
        const char* name = BayerLetterNameFromAbbreviation(text[1]);
        snprintf(spelled, sizeof spelled, "%s%s", name ? name : "", text + 2);
        shown = spelled;
    } else if (greek) {
        shown = text + 1;
    }
    // For a Greek designation this measures the Latin abbreviation and a full-line digit in the
    // text atlas, so the width used for placing and overlap is an estimate of what is drawn.
    const float w = measureText(shown, int(strlen(shown)));
    const float h = painter_.labels.fontSize;
    // Alignment 1 starts the text at x, 0 centres it and -1 ends it there. With w = 40 and x =
    // 100, x0 is 100, 80 or 60.
    const float x0 = x + (alignment - 1) * w / 2;
    const float cx = x0 + w / 2, cy = y - h / 2;
    // Excluded areas are respected even when testOverlap is false; that flag governs only the
    // clash with other labels.
    if (!labelClearOfExclusions(cx, cy, w / 2, h / 2)) return false;
    if (testOverlap && !labelRectIsFree(cx, cy, w / 2, h / 2)) return false;

    if (greek) {
        const char letter = text[1];
        float advance = 0;
        // The glyph table is indexed by 'a' to 'z', so any other character draws no glyph and the
        // rest begins at x0.
        if (letter >= 'a' && letter <= 'z') {
            const uint16_t code = kBayerGlyphCodes[letter - 'a'];
            advance = drawGlyphs(&code, 1, x0, y);
        }
        const char* rest = text + 2;
        // A digit from 1 to 9 right after the letter is raised by half the font size, and the
        // remaining text returns to the base line.
        if (*rest >= '1' && *rest <= '9') {
            advance += drawText(rest, 1, x0 + advance, y - h / 2);
            rest++;
        }
        if (*rest) drawText(rest, int(strlen(rest)), x0 + advance, y);
    } else {
        drawText(shown, int(strlen(shown)), x0, y);
    }

    // The count stops one short of the capacity: once full, the last slot takes each further
    // label without counting it.
    float* r = painter_.labels.rects.get() + 4 * painter_.labels.rectCount;
    r[0] = cx;
    r[1] = cy;
    r[2] = w / 2;
    r[3] = h / 2;
    if (painter_.labels.rectCount < kLabelRectCapacity - 1) painter_.labels.rectCount++;
    // The selection keeps its label's rectangle as top left corner and full size, not in the
    // centre and half form used by the list above.
    if (painter_.labels.recordRect) {
        selection_.labelRect[0] = cx - w / 2;
        selection_.labelRect[1] = cy - h / 2;
        selection_.labelRect[2] = w;
        selection_.labelRect[3] = h;
    }
    return true;
}

// Places 0 to 5 run from above down the right side with the text starting at the point, 6 to 11
// from below up the left side with the text ending there. -1 centres the label below, and any
// other number centres it above. Lower places add the font size because text stands on its bottom
// line: with d = 10 and a font size of 12, place 4 is at x + 7.07, y + 19.07.
bool CSkyChart::drawLabelAtPosition(const char* text, int p, float x, float y, float d)
{
    const float f = painter_.labels.fontSize, e = 0.7071f * d;
    struct Place {
        float x, y;
        int alignment;
    };
    const Place places[12] = {{x, y - d, 1},         {x + e, y - e, 1}, {x + d, y, 1},      {x + d, y + f, 1},
                              {x + e, y + e + f, 1}, {x, y + e + f, 1}, {x, y + e + f, -1}, {x - e, y + e + f, -1},
                              {x - d, y + f, -1},    {x - d, y, -1},    {x - e, y - e, -1}, {x, y - d, -1}};
    Place place = {x, y - d, 0};
    if (p >= 0 && p < 12)
        place = places[p];
    else if (p == -1)
        place = {x, y + d + f, 0};
    return drawLabel(text, place.alignment, true, place.x, place.y);
}

// Tries places until one is free and draws only that one; false means no label was drawn. With
// first 0 and step 3 the order is 0, 3, 6, 9. A step of zero or less tries first alone, which also
// keeps the loop from running forever.
bool CSkyChart::drawLabelAround(const char* text, int first, int step, float x, float y, float d)
{
    if (step <= 0) return drawLabelAtPosition(text, first, x, y, d);
    for (int k = 0; k < 12; k += step)
        if (drawLabelAtPosition(text, first + k, x, y, d)) return true;
    return false;
}
