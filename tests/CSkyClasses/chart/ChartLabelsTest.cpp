// Label atlases and placement: the atlas cache key, string atlases for texts outside printable
// ASCII, the twelve placements, overlap refusal and the frame's rectangle list.
#include "CatalogNumbers.h"
#include "CTextAtlas.h"
#include "DrawingFixture.h"
#include "TestChart.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

using drawing::ChartDrawing;

TEST_F(ChartDrawing, AtlasesAreCachedByFontAndWholePixelSize)
{
    chart->setLabelFont("Arial", 12.7f);
    CTextAtlas* atlas = chart->getTextAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_STREQ(atlas->atlasKey, "Arial:12");
    EXPECT_EQ(atlas->entryCount, 95);
    EXPECT_GT(atlas->texture, 0u);
    EXPECT_GT(atlas->contentWidth, 0);
    // Powers of two not below the content.
    EXPECT_EQ(atlas->textureWidth & (atlas->textureWidth - 1), 0);
    EXPECT_GE(atlas->textureWidth, atlas->contentWidth);
    EXPECT_LT(atlas->textureWidth / 2, atlas->contentWidth);
    EXPECT_EQ(chart->getTextAtlas(), atlas);
    EXPECT_STREQ(chart->getGlyphAtlas()->atlasKey, "Arial:12-Glyphs");
    EXPECT_EQ(chart->textAtlasCount(), 2);
    // A wider text measures wider; each character is its advance.
    EXPECT_GT(chart->measureText("MMMM", 0), chart->measureText("iiii", 0));
    float rect[4];
    atlas->charRect('A', rect);
    EXPECT_FLOAT_EQ(chart->measureText("AA", 2), 2 * rect[2]);

    // The screen scale multiplies the point size.
    chart->setScreenScale(2);
    chart->setLabelFont("Arial-BoldMT", 10);
    EXPECT_STREQ(chart->getTextAtlas()->atlasKey, "Arial-BoldMT:20");

    // A missing glyph code is reported and gives an empty entry.
    testing::internal::CaptureStderr();
    chart->getGlyphAtlas()->glyphRect(0x41, rect);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't find character 0x41 in atlas");
    EXPECT_EQ(rect[2], 0);

    // Eleven fonts: the cache keeps ten.
    for (int size = 1; size <= 11; size++) {
        chart->setLabelFont("Arial", float(size));
        chart->getTextAtlas();
    }
    EXPECT_EQ(chart->textAtlasCount(), TestChart::kMaxTextAtlases);
    chart->releaseTextAtlases(true);
    EXPECT_EQ(chart->textAtlasCount(), 0);
}

TEST_F(ChartDrawing, AccentedTextGetsOneStringAtlasOfItsOwn)
{
    CTextAtlas* atlas = chart->getTextAtlas();
    const char* text = "Déneb";
    EXPECT_TRUE(atlas->needsStringAtlas(text, int(strlen(text))));
    EXPECT_FALSE(atlas->needsStringAtlas("Deneb", 5));
    EXPECT_FALSE(atlas->needsStringAtlas("", 0));
    const float width = chart->measureText(text, 0);
    EXPECT_GT(width, chart->measureText("Dneb", 0));
    ASSERT_EQ(atlas->stringAtlases.size(), 1u);
    CUTFAtlas* whole = atlas->stringAtlas(text);
    ASSERT_NE(whole, nullptr);
    EXPECT_GT(whole->texture, 0u);
    EXPECT_EQ(chart->measureText(text, 0), width);
    EXPECT_EQ(atlas->stringAtlases.size(), 1u);  // reused
    EXPECT_EQ(atlas->stringAtlas(text), whole);
    float rect[4];
    whole->charRect('x', rect);
    EXPECT_EQ(rect[0], 0);
    EXPECT_EQ(rect[1], 1);
    EXPECT_EQ(rect[2], float(whole->contentWidth));

    // Drawn before any measurement, an unknown accented text draws nothing.
    EXPECT_EQ(atlas->drawText("Señal", int(strlen("Señal")), 0, 20), 0.0f);
    EXPECT_GT(atlas->drawText(text, int(strlen(text)), 0, 20), 0.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ChartDrawing, LabelsArePlacedAroundAPointByTheTwelvePositions)
{
    const float x = 200, y = 100, d = 10, e = 0.7071f * d;
    chart->setLabelFont("Arial", 12);
    const float f = chart->labelFontSize();
    const char* text = "M31";
    const float w = chart->measureText(text, 0);
    // Label point and alignment (1 starts at the point, -1 ends there, 0 centred).
    const struct {
        int p;
        float lx, ly;
        int a;
    } table[] = {{0, x, y - d, 1},         {1, x + e, y - e, 1}, {2, x + d, y, 1},       {3, x + d, y + f, 1},
                 {4, x + e, y + e + f, 1}, {5, x, y + e + f, 1}, {6, x, y + e + f, -1},  {7, x - e, y + e + f, -1},
                 {8, x - d, y + f, -1},    {9, x - d, y, -1},    {10, x - e, y - e, -1}, {11, x, y - d, -1},
                 {-1, x, y + d + f, 0},    {12, x, y - d, 0},    {-5, x, y - d, 0}};
    for (const auto& row : table) {
        chart->clearLabelRects();
        ASSERT_TRUE(chart->drawLabelAtPosition(text, row.p, x, y, d)) << row.p;
        ASSERT_EQ(chart->labelRectCount(), 1);
        const float* r = chart->labelRects();
        const float x0 = row.lx + (row.a - 1) * w / 2;
        EXPECT_FLOAT_EQ(r[0], x0 + w / 2) << row.p;
        EXPECT_FLOAT_EQ(r[1], row.ly - f / 2) << row.p;
        EXPECT_FLOAT_EQ(r[2], w / 2);
        EXPECT_FLOAT_EQ(r[3], f / 2);
    }
}

TEST_F(ChartDrawing, OverlappingLabelsAreRefusedOrMovedOn)
{
    chart->clearLabelRects();
    chart->setRecordLabelRect(true);
    ASSERT_TRUE(chart->drawLabelAtPosition("Vega", 1, 100, 100, 8));
    const float* selected = chart->painter().labels.selectedRect;
    const float w = chart->measureText("Vega", 0), f = chart->labelFontSize();
    EXPECT_FLOAT_EQ(selected[2], w);
    EXPECT_FLOAT_EQ(selected[3], f);
    EXPECT_FLOAT_EQ(selected[0], 100 + 0.7071f * 8);
    chart->setRecordLabelRect(false);

    // The same place again: refused.
    EXPECT_FALSE(chart->drawLabelAtPosition("Vega", 1, 100, 100, 8));
    EXPECT_TRUE(chart->drawLabel("Vega", 1, false, 100 + 0.7071f * 8, 100 - 0.7071f * 8));  // no test: drawn
    EXPECT_EQ(chart->labelRectCount(), 2);
    // Around the point from 1 in steps of 1: position 2 (baseline through the point) still
    // touches the first label's box, so position 3 (one line lower) takes it.
    ASSERT_TRUE(chart->drawLabelAround("Lyra", 1, 1, 100, 100, 8));
    EXPECT_EQ(chart->labelRectCount(), 3);
    EXPECT_FLOAT_EQ((chart->labelRects() + 8)[1], 100 + f - f / 2);
    EXPECT_FLOAT_EQ((chart->labelRects() + 8)[0], 108 + chart->measureText("Lyra", 0) / 2);
    // With steps of 3 from 1 the tries are 1, 4, 7, 10: with 1 taken the label goes below (4).
    ASSERT_TRUE(chart->drawLabelAtPosition("X", 1, 300, 100, 8));
    ASSERT_TRUE(chart->drawLabelAround("Lyra", 1, 3, 300, 100, 8));
    EXPECT_EQ(chart->labelRectCount(), 5);
    EXPECT_FLOAT_EQ((chart->labelRects() + 16)[1], 100 + 0.7071f * 8 + f - f / 2);
}

TEST_F(ChartDrawing, TheFrameRemembersAtMost1023LabelRectangles)
{
    chart->clearLabelRects();
    chart->setViewport(0, 0, 4000, 4000, 0, 0, 0, 0);
    // A grid of labels that do not touch one another.
    auto place = [](int i, float* x, float* y) {
        *x = float(i % 32) * 100;
        *y = float(i / 32) * 40 + 20;
    };
    for (int i = 0; i < 1023; i++) {
        float x, y;
        place(i, &x, &y);
        ASSERT_TRUE(chart->drawLabel("Star", 1, true, x, y)) << i;
    }
    EXPECT_EQ(chart->labelRectCount(), 1023);
    float x, y;
    place(1023, &x, &y);
    ASSERT_TRUE(chart->drawLabel("Star", 1, true, x, y));  // the 1024th: tested and drawn
    EXPECT_EQ(chart->labelRectCount(), 1023);
    EXPECT_FLOAT_EQ(chart->labelRects()[4 * 1023], x + chart->measureText("Star", 0) / 2);
    // It holds the last slot but is not counted, so it does not stop a label over it.
    EXPECT_TRUE(chart->drawLabel("Star", 1, true, x, y));
    place(1022, &x, &y);
    EXPECT_FALSE(chart->drawLabel("Star", 1, true, x, y));
}

TEST_F(ChartDrawing, BayerLabelsAreMeasuredFromTheLetterOrSpelledOut)
{
    chart->clearLabelRects();
    chart->changeDocument([&](ChartDocument& d) { d.showStarBayerLetters = 1; });
    ASSERT_TRUE(chart->drawLabel("$a2 UMa", 1, true, 50, 50));
    EXPECT_FLOAT_EQ(chart->labelRects()[2], chart->measureText("a2 UMa", 0) / 2);
    chart->changeDocument([&](ChartDocument& d) { d.showStarBayerLetters = 0; });
    ASSERT_TRUE(chart->drawLabel("$b UMa", 1, true, 50, 150));
    const std::string spelled = std::string(BayerLetterNameFromAbbreviation('b')) + " UMa";
    EXPECT_FLOAT_EQ(chart->labelRects()[6], chart->measureText(spelled.c_str(), 0) / 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
