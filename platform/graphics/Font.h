#pragma once

// A font chosen by family, weight and size from the fonts fontconfig knows (the Debian DejaVu
// and Noto packages here). Sizes are in user units of the context the text is drawn in (pixels
// of a bitmap at scale 1). A family that is not installed falls back to the system sans-serif
// family, which covers Latin with accents and Greek.

#include <memory>
#include <string>
#include <string_view>

typedef struct _PangoFontDescription PangoFontDescription;

namespace gfx {

enum class FontWeight {
    Light = 300,
    Regular = 400,
    Medium = 500,
    Semibold = 600,
    Bold = 700,
    Heavy = 800,
};

class Font {
public:
    // The system font at 12 units.
    Font();
    Font(std::string family, double size, FontWeight weight = FontWeight::Regular, bool italic = false);

    // The interface's own font (a sans-serif family) at a size and weight.
    static Font system(double size, FontWeight weight = FontWeight::Regular);
    // A font by a PostScript-style name: family, then optionally "-" and a style such as
    // "Bold", "BoldMT", "Italic", "BoldItalic", "Semibold" ("Arial-BoldMT" is Arial bold).
    static Font named(std::string_view name, double size);
    // Whether an installed font has exactly this family name (no substitution).
    static bool isFamilyAvailable(std::string_view family);

    const std::string& family() const { return family_; }
    double size() const { return size_; }
    FontWeight weight() const { return weight_; }
    bool italic() const { return italic_; }
    Font withSize(double size) const { return Font(family_, size, weight_, italic_); }

    // Distance from the baseline to the top of the line box (positive).
    double ascender() const;
    // Distance from the baseline to the bottom of the line box (negative, as it lies below).
    double descender() const;
    // Distance between the baselines of two lines without extra spacing.
    double lineHeight() const;

    // The Pango description of this font (owned by the font).
    const PangoFontDescription* description() const { return description_.get(); }

private:
    struct Metrics {
        double ascender = 0, descender = 0, lineHeight = 0;
    };
    const Metrics& metrics() const;

    std::string family_;
    double size_ = 12;
    FontWeight weight_ = FontWeight::Regular;
    bool italic_ = false;
    std::shared_ptr<PangoFontDescription> description_;
    mutable std::shared_ptr<Metrics> metrics_;
};

}  // namespace gfx
