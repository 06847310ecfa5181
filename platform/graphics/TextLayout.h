#pragma once

// Text laid out for measuring and drawing: one line or many, wrapped to a width, aligned,
// optionally limited in height, made of one plain string or of attributed runs (own font,
// colour and baseline offset per run, as superscripts and smaller am/pm marks need).

#include "Font.h"
#include "GraphicsTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _PangoLayout PangoLayout;

namespace gfx {

enum class TextAlignment { Left, Center, Right, Justified };

// One run of attributed text. A run without a font uses the layout's base font; a run without
// a colour takes the context's fill colour when drawn.
struct TextRun {
    std::string text;  // UTF-8
    std::optional<Font> font;
    std::optional<Color> color;
    double baselineOffset = 0;  // raises the run by this many units (negative lowers it)
};

struct AttributedText {
    Font baseFont;
    std::vector<TextRun> runs;

    AttributedText& append(TextRun run)
    {
        runs.push_back(std::move(run));
        return *this;
    }
};

class TextLayout {
public:
    // Plain text (UTF-8; "\n" breaks lines) in one font.
    TextLayout(std::string_view text, const Font& font);
    explicit TextLayout(const AttributedText& text);
    ~TextLayout();
    TextLayout(TextLayout&& other) noexcept;
    TextLayout& operator=(TextLayout&& other) noexcept;
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Wraps lines longer than width at word boundaries (a word longer than the width is broken
    // between characters); width <= 0 means no wrapping.
    void setWidth(double width);
    // Keeps only the lines that fit in height; the last kept line ends in an ellipsis when text
    // was dropped. height <= 0 means no limit.
    void setHeightLimit(double height);
    void setAlignment(TextAlignment alignment);
    // Extra space added between lines.
    void setLineSpacing(double extra);

    // The logical size: width of the widest line (the sum of advances for one line) and the
    // height of all lines, from the top of the first line box to the bottom of the last.
    Size size() const;
    // The box of the inked pixels relative to the layout's top-left corner (may extend outside
    // the logical box, for example below a descender-less baseline or left of an italic).
    Rect inkRect() const;
    // The first line's baseline, measured down from the layout's top.
    double baseline() const;
    int lineCount() const;
    const std::string& text() const { return text_; }

    PangoLayout* native() const { return layout_; }

    // The logical size of one line of text in a font (as a label measures its text).
    static Size measure(std::string_view text, const Font& font);

private:
    PangoLayout* layout_ = nullptr;
    std::string text_;
};

}  // namespace gfx
