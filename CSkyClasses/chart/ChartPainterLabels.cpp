// The painter's label placer: the atlas cache by font and size, measuring and drawing texts,
// Bayer designations with their Greek letter and raised digit, the twelve placements around a
// point, and the per-frame list of occupied label rectangles that keeps labels apart and out of
// the parts of the view the screen's bars cover.
#include "CatalogNumbers.h"
#include "ChartPainter.h"
#include "CTextAtlas.h"
#include "EngineStrings.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <cstdio>
#include <cstring>

// Turns label strings into placed, non-overlapping text in the current label font. Measuring and
// drawing both go through findOrCreateAtlas, so setLabelFont has to come first. The drawing calls
// either add to the draw list while recording or blend through GL at once. drawLabelAround offers
// drawLabelAtPosition one place after another; that turns a place into an anchor and alignment,
// and drawLabel tests the box, draws it and stores it in the rectangles that later labels are
// tested against.
void ChartPainter::releaseTextAtlases(bool deleteObjects)
{
    // Without deleteObjects the atlas forgets its textures before reset destroys it, so the order
    // of these two steps matters. The count must fall to zero with them, because the cache search
    // dereferences each entry below it without a null test.
    for (auto& atlas : labels.atlases) {
        if (atlas && !deleteObjects) atlas->forgetTextures();
        atlas.reset();
    }
    labels.atlasCount = 0;
}

void ChartPainter::setLabelFont(const char* name, float points)
{
    // A null name is stored as an empty string. The size is kept already multiplied by the scale,
    // and it also serves as the label height in drawLabel.
    SafeStrCopy(labels.fontName, name ? name : "", sizeof labels.fontName);
    labels.fontSize = points * scale;
}

CTextAtlas* ChartPainter::findOrCreateAtlas(bool glyphs)
{
    char key[256];
    // The key holds the size cut to a whole number, so 12.2 and 12.9 share the atlas that was
    // built first. The suffix keeps a glyph atlas apart from the text atlas of the same font and
    // size.
    snprintf(key, sizeof key, glyphs ? "%s:%d-Glyphs" : "%s:%d", labels.fontName, int(labels.fontSize));
    for (int i = labels.atlasCount - 1; i >= 0; i--)
        if (strcmp(labels.atlases[i]->atlasKey, key) == 0) return labels.atlases[i].get();
    // A full cache gives up its oldest atlas; the passes use only a few fonts and sizes.
    if (labels.atlasCount == kMaxTextAtlases) {
        // While recording, the draw list may already hold this atlas's pointer, so the atlas moves
        // to the retired list instead of being destroyed. Oldest means first created, not least
        // recently used.
        if (recording()) labels.retired.push_back(std::move(labels.atlases[0]));
        for (int i = 1; i < kMaxTextAtlases; i++) labels.atlases[i - 1] = std::move(labels.atlases[i]);
        labels.atlasCount--;
    }
    auto atlas = std::make_unique<CTextAtlas>();
    if (glyphs) {
        atlas->initWithGlyphs(kBayerGlyphCodes, 26, labels.fontName, labels.fontSize);
    } else {
        // These are the 95 printable ASCII characters, 32 to 126, passed with an explicit count
        // and no terminating zero.
        char printable[96];
        for (int c = 32; c <= 126; c++) printable[c - 32] = char(c);
        atlas->initWithCharacters(printable, 95, labels.fontName, labels.fontSize);
    }
    SafeStrCopy(atlas->atlasKey, key, sizeof atlas->atlasKey);
    labels.atlases[labels.atlasCount] = std::move(atlas);
    return labels.atlases[labels.atlasCount++].get();
}

CTextAtlas* ChartPainter::getTextAtlas() { return findOrCreateAtlas(false); }

CTextAtlas* ChartPainter::getGlyphAtlas() { return findOrCreateAtlas(true); }

float ChartPainter::measureText(const char* text, int length)
{
    // A length of 0 stands for the whole string; drawText has no such rule and takes its length as
    // given.
    if (length == 0) length = int(strlen(text));
    CTextAtlas* atlas = getTextAtlas();
    return atlas ? atlas->measureText(text, length) : 0.0f;
}

float ChartPainter::drawText(const char* text, int length, float x, float y)
{
    CTextAtlas* atlas = getTextAtlas();
    if (!atlas) return 0;
    if (recording()) {
        // The clamp comes before both the recording and the advance, so the returned width covers
        // just the characters recorded.
        if (length > CTextAtlas::kMaxDrawnCharacters) length = CTextAtlas::kMaxDrawnCharacters;
        drawList.addText(atlas, text, length, x, y);
        return atlas->textAdvance(text, length);
    }
    glEnable(GL_BLEND);
    // This blend function expects colours already multiplied by their alpha. Blending is switched
    // off again afterwards, whatever its state was before.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const float advance = atlas->drawText(text, length, x, y);
    glDisable(GL_BLEND);
    return advance;
}

float ChartPainter::drawGlyphs(const uint16_t* codes, int count, float x, float y)
{
    CTextAtlas* atlas = getGlyphAtlas();
    if (!atlas) return 0;
    if (recording()) {
        // Glyphs are recorded one by one, as they are drawn.
        float advance = 0;
        for (int i = 0; i < count; i++) {
            const float width = atlas->glyphAdvance(codes[i]);
            if (width > 0) drawList.addGlyph(atlas, codes[i], x + advance, y);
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

bool ChartPainter::labelRectIsFree(float cx, float cy, float hw, float hh) const
{
    // Each entry is four floats: centre x, centre y, half width, half height. Two boxes collide
    // when their centres are closer than the summed half sizes on both axes; boxes that just touch
    // count as free.
    const float* r = labels.rects.get();
    for (int i = 0; i < labels.rectCount; i++, r += 4)
        if (std::fabs(cx - r[0]) < hw + r[2] && std::fabs(cy - r[1]) < hh + r[3]) return false;
    return true;
}

bool ChartPainter::labelClearOfExclusions(float cx, float cy, float hw, float hh) const
{
    // Exclusions are stored as a corner and a size, unlike the label rectangles, hence the
    // different test.
    for (const ExcludedRect& r : labels.exclusions)
        if (cx + hw > r.x && cx - hw < r.x + r.width && cy + hh > r.y && cy - hh < r.y + r.height) return false;
    return true;
}

bool ChartPainter::drawLabel(const char* text, int alignment, bool testOverlap, float x, float y, bool greekLetters)
{
    // A Bayer designation: "$", the letter, an optional digit, the rest.
    const bool bayer = text[0] == '$' && text[1] != 0;
    const bool greek = bayer && greekLetters;
    char spelled[128];
    const char* shown = text;
    if (bayer && !greek) {
        // Without Greek letters the designation is spelled out: the letter's name followed by the
        // rest of the text. An unknown letter leaves just the rest.
        const char* name = BayerLetterNameFromAbbreviation(text[1]);
        snprintf(spelled, sizeof spelled, "%s%s", name ? name : "", text + 2);
        shown = spelled;
    } else if (greek) {
        shown = text + 1;
    }
    // A Greek label is measured with its plain letter and full text in the text font, so its box
    // is an estimate of what the glyph atlas draws.
    const float w = measureText(shown, int(strlen(shown)));
    const float h = labels.fontSize;
    // Alignment 1 starts the text at x, 0 centres it and -1 ends it there: with x 100 and w 40, x0
    // is 100, 80 or 60. The box reaches from y - h to y.
    const float x0 = x + (alignment - 1) * w / 2;
    const float cx = x0 + w / 2, cy = y - h / 2;
    // Exclusions apply even when testOverlap is off. Both tests precede any drawing, so a refused
    // label leaves nothing drawn or stored.
    if (!labelClearOfExclusions(cx, cy, w / 2, h / 2)) return false;
    if (testOverlap && !labelRectIsFree(cx, cy, w / 2, h / 2)) return false;

    if (greek) {
        const char letter = text[1];
        float advance = 0;
        // The range check guards the index into the 26 glyph codes; another character draws no
        // glyph and the rest starts at x0.
        if (letter >= 'a' && letter <= 'z') {
            const uint16_t code = kBayerGlyphCodes[letter - 'a'];
            advance = drawGlyphs(&code, 1, x0, y);
        }
        const char* rest = text + 2;
        // Just one digit from 1 to 9 is raised, by half the font size; whatever follows returns to
        // the normal line.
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
    float* r = labels.rects.get() + 4 * labels.rectCount;
    r[0] = cx;
    r[1] = cy;
    r[2] = w / 2;
    r[3] = h / 2;
    if (labels.rectCount < kLabelRectCapacity - 1) labels.rectCount++;
    // While the flag is set, each drawn label overwrites this rectangle, kept as corner and size
    // rather than centre and halves.
    if (labels.recordRect) {
        labels.selectedRect[0] = cx - w / 2;
        labels.selectedRect[1] = cy - h / 2;
        labels.selectedRect[2] = w;
        labels.selectedRect[3] = h;
    }
    return true;
}

bool ChartPainter::drawLabelAtPosition(const char* text, int p, float x, float y, float d, bool greekLetters)
{
    // The factor is the cosine of 45 degrees, so diagonal places lie at distance d too: d 10 gives
    // offsets of about 7.07.
    const float f = labels.fontSize, e = 0.7071f * d;
    struct Place {
        float x, y;
        int alignment;
    };
    // Places 0 to 5 start their text at the anchor and 6 to 11 end it there. Places 0 and 11 share
    // an anchor, as do 5 and 6, and differ in the side the text takes. Adding f moves the whole
    // box past the anchor's y.
    const Place places[12] = {{x, y - d, 1},         {x + e, y - e, 1}, {x + d, y, 1},      {x + d, y + f, 1},
                              {x + e, y + e + f, 1}, {x, y + e + f, 1}, {x, y + e + f, -1}, {x - e, y + e + f, -1},
                              {x - d, y + f, -1},    {x - d, y, -1},    {x - e, y - e, -1}, {x, y - d, -1}};
    // An index outside 0 to 11 gives a centred label at y - d, except -1, which centres it beyond
    // y + d.
    Place place = {x, y - d, 0};
    if (p >= 0 && p < 12)
        place = places[p];
    else if (p == -1)
        place = {x, y + d + f, 0};
    return drawLabel(text, place.alignment, true, place.x, place.y, greekLetters);
}

bool ChartPainter::drawLabelAround(const char* text, int first, int step, float x, float y, float d, bool greekLetters)
{
    // A step of 0 or less tries the first place alone. With first 0 and step 3, places 0, 3, 6 and
    // 9 are tried, and the first success is already drawn.
    if (step <= 0) return drawLabelAtPosition(text, first, x, y, d, greekLetters);
    for (int k = 0; k < 12; k += step)
        if (drawLabelAtPosition(text, first + k, x, y, d, greekLetters)) return true;
    return false;
}
