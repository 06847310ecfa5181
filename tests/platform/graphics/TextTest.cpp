#include "Context.h"
#include "PictureChecks.h"
#include "TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using gfx::Bitmap;
using gfx::Context;
using gfx::Font;
using gfx::TextLayout;

TEST(Fonts, FamiliesFromTheInstalledPackages)
{
    EXPECT_TRUE(Font::isFamilyAvailable("DejaVu Sans"));
    EXPECT_TRUE(Font::isFamilyAvailable("Noto Sans"));
    EXPECT_FALSE(Font::isFamilyAvailable("Nasalization"));  // a caller then takes the system font
    EXPECT_FALSE(Font::isFamilyAvailable(""));

    struct Case {
        const char* name;
        const char* family;
        gfx::FontWeight weight;
        bool italic;
    };
    for (Case k : {Case{"Arial", "Arial", gfx::FontWeight::Regular, false},
                   Case{"Arial-BoldMT", "Arial", gfx::FontWeight::Bold, false},
                   Case{"Helvetica-BoldOblique", "Helvetica", gfx::FontWeight::Bold, true},
                   Case{"Avenir-Semibold", "Avenir", gfx::FontWeight::Semibold, false}}) {
        Font f = Font::named(k.name, 14);
        EXPECT_EQ(f.family(), k.family) << k.name;
        EXPECT_EQ(f.weight(), k.weight) << k.name;
        EXPECT_EQ(f.italic(), k.italic) << k.name;
        EXPECT_DOUBLE_EQ(f.size(), 14);
    }

    Font f = Font::system(20);
    EXPECT_GT(f.ascender(), 10);
    EXPECT_LT(f.descender(), -2);
    EXPECT_GE(f.lineHeight(), f.ascender() - f.descender() - 0.5);
    EXPECT_LT(f.lineHeight(), 2 * 20);
}

TEST(TextMeasurement, WidthsArePositiveAndOrdered)
{
    Font font = Font::named("Arial", 12.7);
    // Each text is wider than the one before it.
    const char* ordered[] = {"i", "ii", "M", "MM", "Sirius", "Sirius B"};
    double previous = 0;
    for (const char* text : ordered) {
        double w = TextLayout::measure(text, font).width;
        EXPECT_GT(w, previous) << text;
        previous = w;
    }
    for (const char* text : {"É", "α", "αβγ", "Bételgeuse", "ζ Ori", "Ωmega"})
        EXPECT_GT(TextLayout::measure(text, font).width, 0) << text;
    EXPECT_GT(TextLayout::measure("αβγ", font).width, TextLayout::measure("α", font).width);
    EXPECT_EQ(TextLayout::measure("", font).width, 0);

    // Twice the size is twice as wide (unhinted metrics scale linearly); bold is wider.
    double w12 = TextLayout::measure("Andromeda", font.withSize(12)).width;
    double w24 = TextLayout::measure("Andromeda", font.withSize(24)).width;
    EXPECT_NEAR(w24 / w12, 2.0, 0.02);
    EXPECT_GT(TextLayout::measure("Andromeda", Font::named("Arial-BoldMT", 12)).width, w12);

    // One line is as high as the font's line; two lines twice that.
    gfx::Size one = TextLayout::measure("Vega", font);
    gfx::Size two = TextLayout::measure("Vega\nDeneb", font);
    EXPECT_NEAR(one.height, font.lineHeight(), 1.0);
    EXPECT_NEAR(two.height, 2 * one.height, 1.0);
}

// Draws one line with its baseline at (x, y) and returns the ink.
gfxtest::InkBox drawnInk(const std::string& text, const Font& font, double x, double y, Bitmap& b)
{
    b.clear();
    Context c(b);
    c.setFillColor(gfx::Color::white());
    c.drawText(text, font, {x, y});
    return gfxtest::inkBox(b, 16);
}

TEST(TextDrawing, InkLandsInsideTheMeasuredBox)
{
    Font font = Font::system(32);
    const double x = 10, baseline = 50;
    Bitmap b(200, 80);
    for (const char* text : {"E", "É", "α", "Ég", "ψ", "Åbç"}) {
        SCOPED_TRACE(text);
        TextLayout layout(text, font);
        gfx::Size size = layout.size();
        gfxtest::InkBox ink = drawnInk(text, font, x, baseline, b);
        ASSERT_FALSE(ink.empty());
        // The measured box: from the line's top (baseline - ascent) to its bottom, from the start
        // point over the measured advance; one pixel of antialiasing allowed around it.
        double top = baseline - layout.baseline();
        EXPECT_GE(ink.minX, x - 1);
        EXPECT_LE(ink.maxX, x + size.width + 1);
        EXPECT_GE(ink.minY, top - 1);
        EXPECT_LE(ink.maxY, top + size.height + 1);
        // The layout's own ink box agrees with the drawn pixels.
        gfx::Rect inkRect = layout.inkRect();
        EXPECT_NEAR(ink.minX, x + inkRect.x, 1.5);
        EXPECT_NEAR(ink.minY, top + inkRect.y, 1.5);
        EXPECT_NEAR(ink.maxY, top + inkRect.y + inkRect.height, 1.5);
    }

    // The accent is drawn: É reaches higher than E, on the same baseline.
    gfxtest::InkBox e = drawnInk("E", font, x, baseline, b);
    gfxtest::InkBox eAcute = drawnInk("É", font, x, baseline, b);
    EXPECT_LT(eAcute.minY, e.minY - 3);
    EXPECT_EQ(eAcute.maxY, e.maxY);
    EXPECT_EQ(e.maxY, int(baseline));  // capitals sit on the baseline
    // The descender of g goes below the baseline.
    EXPECT_GT(drawnInk("g", font, x, baseline, b).maxY, baseline + 3);

    drawnInk("Éα Åbç ψ g", font, x, baseline, b);
    gfxtest::keepPicture(b, "accents-and-greek");
}

TEST(TextDrawing, TextIsUprightInAFlippedSpace)
{
    // "T": its widest ink row is its top bar. Drawn in a y-up space at the same bitmap position,
    // it must still be on top and the ink must coincide.
    Font font = Font::system(40);
    auto widestRow = [](const Bitmap& b, const gfxtest::InkBox& box) {
        int best = box.minY, bestCount = -1;
        for (int y = box.minY; y < box.maxY; ++y) {
            int count = 0;
            for (int x = box.minX; x < box.maxX; ++x) count += b.pixel(x, y).a > 128;
            if (count > bestCount) best = y, bestCount = count;
        }
        return best;
    };
    Bitmap up(80, 80), flipped(80, 80);
    {
        Context c(up);
        c.setFillColor(gfx::Color::white());
        c.drawText("T", font, {20, 60});
    }
    {
        Context c(flipped);
        c.flipVertically();
        c.setFillColor(gfx::Color::white());
        c.drawText("T", font, {20, 80 - 60});
    }
    gfxtest::InkBox a = gfxtest::inkBox(up, 128), b = gfxtest::inkBox(flipped, 128);
    ASSERT_FALSE(a.empty());
    EXPECT_LT(widestRow(flipped, b), (b.minY + b.maxY) / 2);
    EXPECT_NEAR(a.minY, b.minY, 1);
    EXPECT_NEAR(a.maxY, b.maxY, 1);
    EXPECT_NEAR(a.minX, b.minX, 1);
}

TEST(TextLayouts, WrapAlignAndLimitHeight)
{
    Font font = Font::system(14);
    const std::string text =
        "The Andromeda galaxy is the nearest large galaxy to the Milky Way, "
        "about 2.5 million light years away.";
    TextLayout layout(text, font);
    double oneLine = layout.size().width;
    layout.setWidth(120);
    EXPECT_GE(layout.lineCount(), 3);
    EXPECT_LE(layout.size().width, 120);
    EXPECT_LT(layout.size().width, oneLine);
    EXPECT_NEAR(layout.size().height, layout.lineCount() * font.lineHeight(), layout.lineCount());

    // Extra line spacing adds to the height once between each pair of lines.
    double before = layout.size().height;
    layout.setLineSpacing(8);
    EXPECT_NEAR(layout.size().height, before + 8 * (layout.lineCount() - 1), 1);

    // Alignment moves a short line within the width; the ink shows it.
    struct Case {
        gfx::TextAlignment alignment;
        double expectedCentre;  // of the ink, as a fraction of the width
    };
    for (Case k : {Case{gfx::TextAlignment::Left, -1}, Case{gfx::TextAlignment::Center, 0.5},
                   Case{gfx::TextAlignment::Right, -1}}) {
        Bitmap b(200, 30);
        Context c(b);
        c.setFillColor(gfx::Color::white());
        c.drawTextInRect("Vega", font, {0, 0, 200, 30}, k.alignment);
        gfxtest::InkBox ink = gfxtest::inkBox(b, 64);
        ASSERT_FALSE(ink.empty());
        if (k.alignment == gfx::TextAlignment::Left) {
            EXPECT_LE(ink.minX, 3);
        } else if (k.alignment == gfx::TextAlignment::Right) {
            EXPECT_GE(ink.maxX, 196);
        } else {
            EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 200 * k.expectedCentre, 3);
        }
    }

    // Text in a rectangle stays inside it: lines that do not fit are dropped.
    Bitmap b(200, 100);
    Context c(b);
    c.setFillColor(gfx::Color::white());
    const gfx::Rect box{20, 10, 120, 2.5 * font.lineHeight()};
    c.drawTextInRect(text, font, box);
    gfxtest::InkBox ink = gfxtest::inkBox(b, 16);
    gfxtest::keepPicture(b, "text-in-rect");
    EXPECT_GE(ink.minX, box.x - 1);
    EXPECT_LE(ink.maxX, box.maxX() + 1);
    EXPECT_LE(ink.maxY, box.maxY() + 1);
    EXPECT_GT(ink.height(), font.lineHeight());  // two lines drawn
}

TEST(TextLayouts, AttributedRunsRaiseAndColour)
{
    // A Bayer label: α, a raised smaller 2, then the constellation in another colour.
    Font font = Font::named("Arial", 40);
    gfx::AttributedText label{font, {}};
    label.append({"α", {}, {}, 0})
        .append({"2", font.withSize(24), {}, 16})
        .append({" Cen", {}, gfx::Color{1, 0, 0, 1}, 0});
    TextLayout layout(label);
    EXPECT_EQ(layout.text(), "α2 Cen");

    const double baseline = 70;
    Bitmap b(240, 100);
    Context c(b);
    c.setFillColor(gfx::Color::white());
    c.drawLayout(layout, {10, baseline - layout.baseline()});
    gfxtest::keepPicture(b, "bayer-label");

    double alphaWidth = TextLayout::measure("α", font).width;
    double twoWidth = TextLayout::measure("2", font.withSize(24)).width;
    int x0 = int(10 + alphaWidth), x1 = int(std::ceil(10 + alphaWidth + twoWidth));
    gfxtest::InkBox alpha = gfxtest::inkBox(b, 64, 0, 0, x0, 100);
    gfxtest::InkBox two = gfxtest::inkBox(b, 64, x0, 0, x1, 100);
    ASSERT_FALSE(alpha.empty());
    ASSERT_FALSE(two.empty());
    EXPECT_NEAR(alpha.maxY, baseline, 2);  // α sits on the baseline
    EXPECT_NEAR(two.maxY, baseline - 16, 2);  // the 2 sits 16 units higher
    EXPECT_LT(two.height(), alpha.height() * 1.2);  // and is small

    // Runs without a colour take the fill colour (white); the coloured run is red.
    gfxtest::InkBox cen = gfxtest::inkBox(b, 200, x1 + 2, 0, 240, 100);
    ASSERT_FALSE(cen.empty());
    bool sawRed = false;
    for (int y = cen.minY; y < cen.maxY; ++y)
        for (int x = cen.minX; x < cen.maxX; ++x) {
            gfx::Rgba8 p = b.straightPixel(x, y);
            if (p.a > 200) {
                EXPECT_EQ(p.g, 0);
                sawRed = sawRed || p.r > 200;
            }
        }
    EXPECT_TRUE(sawRed);
    EXPECT_GT(b.straightPixel((alpha.minX + alpha.maxX) / 2, alpha.maxY - 3).g, 0);
}

TEST(TextLayouts, InvalidUtf8IsRepairedNotRejected)
{
    Font font = Font::system(12);
    TextLayout layout(std::string("Sirius \xff\xfe B"), font);
    EXPECT_GT(layout.size().width, TextLayout::measure("Sirius B", font).width);
    Bitmap b(100, 20);
    Context c(b);
    c.drawLayout(layout, {0, 0});
    EXPECT_FALSE(gfxtest::inkBox(b).empty());
}

}  // namespace
