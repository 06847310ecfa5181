// Bounds what a web page asks of the rich-text layout before the browser shows it. The layout
// costs about twice as much for each level of tables nested in tables and grows much faster than
// the page with nested lists, so a small hostile page could hold the window for minutes. Elements
// nested deeper than the bounds, and elements past the count bound, lose their tags and keep their
// text (the page is flattened, not cut). The nesting counted is the one Qt's rich-text parser will
// build from the sanitised page; the text of scripts, styles, titles, text areas and xmp reaches it
// escaped. Linear in the page's size: run it off the window's thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tonight {

struct PageBounds {
    // Elements open at once.
    int maxNesting = 32;
    // Tables open at once.
    int maxTableNesting = 4;
    // Elements in the page.
    size_t maxElements = 20000;
};

// The page's HTML with every tag beyond the bounds dropped.
std::string SanitisePage(std::string_view html, const PageBounds& bounds = PageBounds());

}  // namespace tonight
