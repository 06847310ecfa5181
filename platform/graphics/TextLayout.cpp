/*
 * Wraps a PangoLayout so that plain or attributed text can be measured and drawn with the same
 * line breaks. Both constructors create the layout in the calling thread's text context and hand
 * it repaired UTF-8; the attributed one also turns runs into attributes over byte ranges. Setters
 * change the layout in place and the size queries read it, so a query reflects the settings made
 * before it. Lengths cross this boundary in doubles and are converted to Pango's integer units.
 */
#include "TextLayout.h"

#include "TextSystem.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace gfx {

namespace {

// Clamps before scaling, so out-of-range input cannot wrap the 16-bit result: 0.5 gives 32768, and
// 2.0 gives 65535 like 1.0.
guint16 colorComponent(double v) { return guint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0)); }

// The range is in bytes of the whole text, end excluded. The list takes ownership of the
// attribute, so callers must not free it.
void insertAttribute(PangoAttrList* list, PangoAttribute* attribute, size_t start, size_t end)
{
    attribute->start_index = guint(start);
    attribute->end_index = guint(end);
    pango_attr_list_insert(list, attribute);
}

// Text from files and devices may not be valid UTF-8; Pango needs it valid.
std::string validUtf8(std::string_view text)
{
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return std::string(text);
    // Replaces invalid bytes, which can change the length; offsets must therefore be taken from
    // the repaired text.
    gchar* fixed = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string out(fixed);
    g_free(fixed);
    return out;
}

// Returns a reference the caller owns; TextLayout's destructor releases it.
PangoLayout* newLayout(const Font& font)
{
    PangoLayout* layout = pango_layout_new(textContext());
    pango_layout_set_font_description(layout, font.description());
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    return layout;
}

}  // namespace

TextLayout::TextLayout(std::string_view text, const Font& font) : layout_(newLayout(font)), text_(validUtf8(text))
{
    pango_layout_set_text(layout_, text_.data(), int(text_.size()));
}

TextLayout::TextLayout(const AttributedText& text) : layout_(newLayout(text.baseFont))
{
    PangoAttrList* attributes = pango_attr_list_new();
    for (const TextRun& run : text.runs) {
        // Runs are joined into one string, so "10:30" and "am" cover bytes 0 to 5 and 5 to 7.
        size_t start = text_.size();
        text_ += validUtf8(run.text);
        size_t end = text_.size();
        if (start == end) continue;
        if (run.font) insertAttribute(attributes, pango_attr_font_desc_new(run.font->description()), start, end);
        if (run.color) {
            insertAttribute(attributes,
                            pango_attr_foreground_new(colorComponent(run.color->r), colorComponent(run.color->g),
                                                      colorComponent(run.color->b)),
                            start, end);
            // Pango's foreground attribute holds no alpha, so opacity needs its own.
            insertAttribute(attributes, pango_attr_foreground_alpha_new(colorComponent(run.color->a)), start, end);
        }
        if (run.baselineOffset != 0) {
            // Rise is in Pango units, 1024 to one: 2.5 becomes 2560.
            insertAttribute(attributes, pango_attr_rise_new(int(std::lround(run.baselineOffset * PANGO_SCALE))), start,
                            end);
        }
    }
    pango_layout_set_text(layout_, text_.data(), int(text_.size()));
    pango_layout_set_attributes(layout_, attributes);
    // The layout holds its own reference to the list; this drops ours.
    pango_attr_list_unref(attributes);
}

TextLayout::~TextLayout()
{
    if (layout_) g_object_unref(layout_);
}

// Leaves the source without a layout, fit only for destruction or assignment.
TextLayout::TextLayout(TextLayout&& other) noexcept
    : layout_(std::exchange(other.layout_, nullptr)), text_(std::move(other.text_))
{}

TextLayout& TextLayout::operator=(TextLayout&& other) noexcept
{
    if (this != &other) {
        if (layout_) g_object_unref(layout_);
        layout_ = std::exchange(other.layout_, nullptr);
        text_ = std::move(other.text_);
    }
    return *this;
}

void TextLayout::setWidth(double width)
{
    // Pango reads -1 as no width.
    pango_layout_set_width(layout_, width > 0 ? int(std::lround(width * PANGO_SCALE)) : -1);
}

void TextLayout::setHeightLimit(double height)
{
    if (height > 0) {
        // Pango applies a height only while ellipsizing and with a width set, so both settings
        // change together.
        pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
        pango_layout_set_height(layout_, int(std::lround(height * PANGO_SCALE)));
    } else {
        pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_NONE);
        pango_layout_set_height(layout_, -1);
    }
}

void TextLayout::setAlignment(TextAlignment alignment)
{
    // Justification is a flag apart from alignment; setting it on each call clears it when leaving
    // Justified.
    pango_layout_set_justify(layout_, alignment == TextAlignment::Justified);
    switch (alignment) {
    case TextAlignment::Left:
    case TextAlignment::Justified: pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT); break;
    case TextAlignment::Center: pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER); break;
    case TextAlignment::Right: pango_layout_set_alignment(layout_, PANGO_ALIGN_RIGHT); break;
    }
}

void TextLayout::setLineSpacing(double extra)
{
    pango_layout_set_spacing(layout_, int(std::lround(extra * PANGO_SCALE)));
}

Size TextLayout::size() const
{
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    // Converting before dividing keeps fractions: 1536 units give 1.5.
    return {double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
}

Rect TextLayout::inkRect() const
{
    PangoRectangle ink;
    pango_layout_get_extents(layout_, &ink, nullptr);
    return {double(ink.x) / PANGO_SCALE, double(ink.y) / PANGO_SCALE, double(ink.width) / PANGO_SCALE,
            double(ink.height) / PANGO_SCALE};
}

double TextLayout::baseline() const { return double(pango_layout_get_baseline(layout_)) / PANGO_SCALE; }

int TextLayout::lineCount() const { return pango_layout_get_line_count(layout_); }

Size TextLayout::measure(std::string_view text, const Font& font) { return TextLayout(text, font).size(); }

}  // namespace gfx
