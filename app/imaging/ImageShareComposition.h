// The shareable copy of a sky image: the picture at full size with a translucent caption bar
// along its bottom and the logo in the bottom right corner. Lengths scale with the picture's
// height (s = height / 1984): a bar 250 s high, text of 48 s in the "Nasalization" family when it
// is installed, else DejaVu Sans Bold, 20 points from the left edge, and the logo as large as fits
// 210 s high, 20 points from the right edge, its bottom on the picture's bottom. The caption joins
// the items that are on, at most two to a line: "A   |   B" then "C   |   D".
#pragma once

#include <Bitmap.h>
#include <GraphicsTypes.h>

#include <optional>
#include <string>

namespace app {

struct ShareCaptionItems {
    std::optional<std::string> objectName;  // each none when its toggle is off
    std::optional<std::string> exposure;
    std::optional<std::string> dateAndPlace;
    std::optional<std::string> screenName;
};

// Where the copy's parts went, in the picture's pixels.
struct ShareLayout {
    double scale = 0;  // s
    double fontSize = 0;
    std::string fontFamily;
    bool barDrawn = false;
    gfx::Rect bar;
    gfx::Rect textBox;  // the rectangle the caption is laid out in
    gfx::Rect textInk;  // the caption's inked pixels
    int lines = 0;
    bool logoDrawn = false;
    gfx::Rect logo;
};

class ImageShareComposition {
public:
    static constexpr double kReferenceHeight = 1984;
    static constexpr double kBarHeight = 250;
    static constexpr double kFontSize = 48;
    static constexpr double kMargin = 20;
    static constexpr double kLineSpacing = 8;
    static constexpr double kBarAlpha = 0.4;
    // The logo's width over its height.
    static constexpr double kLogoAspect = 2.6;
    static constexpr const char* kPreferredFamily = "Nasalization";
    static constexpr const char* kFallbackFamily = "DejaVu Sans";

    // The caption text of the items that are on, in the order name, exposure, date, user.
    static std::string combinedImageInfo(const ShareCaptionItems& items);
    // The copy of the picture (which is not changed); null for a null picture.
    static gfx::Bitmap render(const gfx::Bitmap& picture, const std::string& caption, bool showLogo,
                              ShareLayout* layout = nullptr);
    // The logo drawn into a rectangle of the context's bitmap.
    static void drawLogo(gfx::Bitmap& target, const gfx::Rect& into);
};

}  // namespace app
