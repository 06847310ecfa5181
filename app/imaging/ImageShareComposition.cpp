/*
 * Composes the picture that is shared: combinedImageInfo joins the caption items, and render draws
 * the caption and logo over a clone of the picture. Sizes derive from one factor, the picture's
 * height over kReferenceHeight, so the result looks alike at different resolutions. The logo's
 * size is worked out before the caption is laid out, because the caption's width depends on it.
 * The functions keep no state between calls.
 */
#include "ImageShareComposition.h"

#include <Context.h>
#include <Font.h>
#include <TextLayout.h>

#include <algorithm>
#include <vector>

namespace app {

std::string ImageShareComposition::combinedImageInfo(const ShareCaptionItems& items)
{
    std::string text;
    int placed = 0;
    for (const std::optional<std::string>* item :
         {&items.objectName, &items.exposure, &items.dateAndPlace, &items.screenName}) {
        // A missing or empty item does not advance the count, so later items move up. Without an
        // object name, "30 s", "May 1" and "Ann" give "30 s   |   May 1" and then "Ann" on the
        // second line.
        if (!*item || (*item)->empty()) continue;
        // Two items to a line: a bar between the two of a line, a line break after the second.
        if (placed == 1 || placed == 3) text += "   |   ";
        if (placed == 2) text += "\n";
        text += **item;
        ++placed;
    }
    return text;
}

// Everything is proportional to the rectangle's height. At a height of 210 the ring's radius is
// 75.6 around (105, 105), and the name starts 220.5 from the left.
void ImageShareComposition::drawLogo(gfx::Bitmap& target, const gfx::Rect& into)
{
    if (into.width <= 0 || into.height <= 0) return;
    gfx::Context c(target);
    c.save();
    c.translate(into.x, into.y);
    const double h = into.height, w = into.width;
    // A ring around a four-pointed star, and the program's name beside it, in white.
    const double r = h * 0.36;
    const gfx::Point centre{h * 0.5, h * 0.5};
    c.setStrokeColor(gfx::Color::white());
    c.setFillColor(gfx::Color::white());
    c.setLineWidth(h * 0.05);
    c.strokeEllipse({centre.x - r, centre.y - r, 2 * r, 2 * r});
    c.beginPath();
    // The star's tips lie at 0.7 of the ring's radius and its inner corners at 0.16 along both
    // axes, so the star stays inside the ring.
    const double s = r * 0.7, n = r * 0.16;
    c.moveTo(centre.x, centre.y - s);
    c.lineTo(centre.x + n, centre.y - n);
    c.lineTo(centre.x + s, centre.y);
    c.lineTo(centre.x + n, centre.y + n);
    c.lineTo(centre.x, centre.y + s);
    c.lineTo(centre.x - n, centre.y + n);
    c.lineTo(centre.x - s, centre.y);
    c.lineTo(centre.x - n, centre.y - n);
    c.closePath();
    c.fill();
    const gfx::Font font(kFallbackFamily, h * 0.3, gfx::FontWeight::Bold);
    gfx::TextLayout name("ZENITHARA", font);
    const double room = w - h * 1.05;
    if (room > 0 && name.size().width > 0) {
        // Narrowed to the room beside the ring when needed.
        const double fit = std::min(1.0, room / name.size().width);
        // The move comes before the scaling so that its offsets stay in picture pixels. The height
        // is multiplied by the factor to centre the name as it will appear.
        c.translate(h * 1.05, (h - name.size().height * fit) / 2);
        c.scale(fit, fit);
        c.drawLayout(name, {0, 0});
    }
    c.restore();
}

gfx::Bitmap ImageShareComposition::render(const gfx::Bitmap& picture, const std::string& caption, bool showLogo,
                                          ShareLayout* layout)
{
    if (picture.isNull()) return {};
    const double W = picture.width(), H = picture.height();
    const double s = H / kReferenceHeight;
    ShareLayout out;
    out.scale = s;
    out.fontSize = kFontSize * s;
    out.fontFamily = gfx::Font::isFamilyAvailable(kPreferredFamily) ? kPreferredFamily : kFallbackFamily;
    const gfx::Font font(out.fontFamily, out.fontSize, gfx::FontWeight::Bold);

    // The logo: the largest rectangle of its aspect inside W by (250 - 2 x 20) s.
    const double room = kBarHeight * s - 2 * kMargin * s;
    // Starts from the full width and falls back to the height limit. With s = 1 the room is 210,
    // so a wide picture gets a logo of 546 by 210, while one 260 wide gets 260 by 100.
    double Lw = W, Lh = W / kLogoAspect;
    if (Lh > room) {
        Lh = room;
        Lw = room * kLogoAspect;
    }

    gfx::Bitmap copy = picture.clone();
    if (copy.isNull()) return {};
    {
        gfx::Context c(copy);
        // With s = 1 the text starts 85 below the bar's top: (250 - 2 x 48) / 2 + 8. The restore
        // before the text ends the overlay blending, which would otherwise also apply to the white
        // letters.
        if (!caption.empty()) {
            out.barDrawn = true;
            out.bar = {0, H - kBarHeight * s, W, kBarHeight * s};
            c.save();
            c.setBlendMode(gfx::BlendMode::Overlay);
            c.setFillColor(gfx::Color{0, 0, 0, kBarAlpha});
            c.fillRect(out.bar);
            c.restore();
            // The text leaves room for the logo also when the logo is off.
            out.textBox = {kMargin, (H - kBarHeight * s) + (kBarHeight * s - 2 * kFontSize * s) / 2 + kLineSpacing * s,
                           W - Lw - 2 * kMargin, room};
            gfx::TextLayout text(caption, font);
            text.setWidth(out.textBox.width);
            text.setHeightLimit(out.textBox.height);
            text.setLineSpacing(kLineSpacing * s);
            c.setFillColor(gfx::Color::white());
            c.drawLayout(text, {out.textBox.x, out.textBox.y});
            const gfx::Rect ink = text.inkRect();
            // The ink rectangle is relative to the layout's origin, so the text box's corner is
            // added to get picture pixels.
            out.textInk = {out.textBox.x + ink.x, out.textBox.y + ink.y, ink.width, ink.height};
            out.lines = text.lineCount();
        }
    }
    if (showLogo) {
        out.logoDrawn = true;
        out.logo = {W - Lw - kMargin, H - Lh, Lw, Lh};
        drawLogo(copy, out.logo);
    }
    // Written only on success; for a null picture the caller's layout stays untouched.
    if (layout) *layout = out;
    return copy;
}

}  // namespace app
