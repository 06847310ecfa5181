/*
 * Turns a family, size, weight and slant into a Pango font description and measures it on demand.
 * The default constructor, system and named all end in the four-argument constructor, which builds
 * the description once; copies of a Font then share it. Line metrics are computed from that
 * description at the first request and cached, while the availability check asks fontconfig
 * directly and involves no Font.
 */
#include "Font.h"

#include "TextSystem.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>

namespace gfx {

namespace {

// Families tried after the requested one; both cover Latin, accented Latin and Greek.
constexpr const char* kFallbackFamilies = "Noto Sans,DejaVu Sans,sans-serif";
constexpr const char* kSystemFamily = "Noto Sans";

std::string lowered(std::string_view s)
{
    std::string out(s);
    // The unsigned char parameter keeps bytes above 127 from reaching std::tolower as negative
    // values, for which it is undefined.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

}  // namespace

Font::Font() : Font(kSystemFamily, 12) {}

// A negative or NaN size fails the comparison and is stored as 0.
Font::Font(std::string family, double size, FontWeight weight, bool italic)
    : family_(std::move(family)), size_(size > 0 ? size : 0), weight_(weight), italic_(italic)
{
    PangoFontDescription* d = pango_font_description_new();
    // family_ keeps just the requested name and the fallbacks are added here: "Arial" becomes
    // "Arial,Noto Sans,DejaVu Sans,sans-serif", in order of preference.
    std::string families = family_.empty() ? std::string(kFallbackFamilies) : family_ + "," + kFallbackFamilies;
    pango_font_description_set_family(d, families.c_str());
    // An absolute size bypasses the conversion from points by resolution; for 12 units the value
    // passed is 12 * 1024 = 12288.
    pango_font_description_set_absolute_size(d, size_ * PANGO_SCALE);
    pango_font_description_set_weight(d, PangoWeight(int(weight_)));
    pango_font_description_set_style(d, italic_ ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    description_.reset(d, pango_font_description_free);
}

Font Font::system(double size, FontWeight weight) { return Font(kSystemFamily, size, weight); }

Font Font::named(std::string_view name, double size)
{
    std::string_view family = name;
    std::string style;
    if (size_t dash = name.find('-'); dash != std::string_view::npos) {
        family = name.substr(0, dash);
        style = lowered(name.substr(dash + 1));
    }
    FontWeight weight = FontWeight::Regular;
    // Semibold and demibold are tested ahead of bold because both contain it. "Arial-BoldMT" gives
    // the style "boldmt" and so Bold; a name without a hyphen has an empty style and stays
    // Regular.
    if (style.find("semibold") != std::string::npos || style.find("demibold") != std::string::npos)
        weight = FontWeight::Semibold;
    else if (style.find("bold") != std::string::npos)
        weight = FontWeight::Bold;
    else if (style.find("medium") != std::string::npos)
        weight = FontWeight::Medium;
    else if (style.find("light") != std::string::npos || style.find("thin") != std::string::npos)
        weight = FontWeight::Light;
    else if (style.find("heavy") != std::string::npos || style.find("black") != std::string::npos)
        weight = FontWeight::Heavy;
    bool italic = style.find("italic") != std::string::npos || style.find("oblique") != std::string::npos;
    return Font(std::string(family), size, weight, italic);
}

bool Font::isFamilyAvailable(std::string_view family)
{
    if (family.empty()) return false;
    std::string name(family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // Listing, unlike matching, returns no substitute, so an empty set means that the family is
    // not installed.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    bool found = fonts && fonts->nfont > 0;
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

const Font::Metrics& Font::metrics() const
{
    if (!metrics_) {
        auto m = std::make_shared<Metrics>();
        PangoFontMetrics* pm = pango_context_get_metrics(textContext(), description_.get(), nullptr);
        if (pm) {
            m->ascender = double(pango_font_metrics_get_ascent(pm)) / PANGO_SCALE;
            // Pango reports the descent as a positive distance, hence the change of sign.
            m->descender = -double(pango_font_metrics_get_descent(pm)) / PANGO_SCALE;
            m->lineHeight = double(pango_font_metrics_get_height(pm)) / PANGO_SCALE;
            // Without a usable height the line box stands in: ascender 11 and descender -3 give 11
            // - (-3) = 14.
            if (m->lineHeight <= 0) m->lineHeight = m->ascender - m->descender;
            pango_font_metrics_unref(pm);
        }
        metrics_ = std::move(m);
    }
    return *metrics_;
}

double Font::ascender() const { return metrics().ascender; }
double Font::descender() const { return metrics().descender; }
double Font::lineHeight() const { return metrics().lineHeight; }

}  // namespace gfx
