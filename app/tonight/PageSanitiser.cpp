#include "PageSanitiser.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tonight {

namespace {

// How far up the open elements an end tag or an implied end looks for its element: pages that
// leave thousands of elements open cost linear time, not quadratic.
constexpr size_t kSearchDepth = 64;

bool In(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsVoid(std::string_view name)
{
    return In(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                     "track", "wbr"});
}

// Elements whose content is text to the end tag, never markup.
bool IsRawText(std::string_view name) { return In(name, {"script", "style", "textarea", "title", "xmp"}); }

bool IsTablePart(std::string_view name)
{
    return In(name, {"tr", "td", "th", "thead", "tbody", "tfoot", "caption", "col", "colgroup"});
}

// Starting one of these ends an open paragraph.
bool EndsParagraph(std::string_view name)
{
    return In(name, {"address", "article", "aside", "blockquote", "div", "dl",      "fieldset", "footer", "form",
                     "h1",      "h2",      "h3",    "h4",         "h5",  "h6",      "header",   "hr",     "li",
                     "menu",    "nav",     "ol",    "p",          "pre", "section", "table",    "ul"});
}

struct Open {
    std::string name;
    bool kept;
};

class Sanitiser {
public:
    Sanitiser(std::string_view html, const PageBounds& bounds) : html_(html), bounds_(bounds)
    {
        out_.reserve(html.size());
    }

    std::string run()
    {
        size_t i = 0;
        while (i < html_.size()) {
            const size_t lt = html_.find('<', i);
            if (lt == std::string_view::npos) {
                out_.append(html_.substr(i));
                break;
            }
            out_.append(html_.substr(i, lt - i));
            i = markup(lt);
        }
        return std::move(out_);
    }

private:
    // Reads the markup that starts at the '<' at position at; the position after it.
    size_t markup(size_t at)
    {
        const std::string_view rest = html_.substr(at);
        if (rest.substr(0, 4) == "<!--") {
            const size_t end = html_.find("-->", at + 4);
            const size_t next = end == std::string_view::npos ? html_.size() : end + 3;
            out_.append(html_.substr(at, next - at));
            return next;
        }
        if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
            const size_t end = html_.find('>', at);
            const size_t next = end == std::string_view::npos ? html_.size() : end + 1;
            out_.append(html_.substr(at, next - at));
            return next;
        }
        const bool closing = rest.size() > 1 && rest[1] == '/';
        size_t p = at + (closing ? 2 : 1);
        const size_t nameStart = p;
        while (p < html_.size() && (std::isalnum(static_cast<unsigned char>(html_[p])) || html_[p] == '-')) p++;
        if (p == nameStart) {  // a '<' that opens no tag is text
            out_ += '<';
            return at + 1;
        }
        std::string name(html_.substr(nameStart, p - nameStart));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The tag ends at the first '>' outside quoted attribute values.
        char quote = 0;
        for (; p < html_.size(); p++) {
            const char c = html_[p];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (p >= html_.size()) return html_.size();  // a tag cut off by the page's end
        const std::string_view tag = html_.substr(at, p + 1 - at);
        if (closing)
            endTag(name, tag);
        else
            p = startTag(name, tag, p + 1) - 1;
        return p + 1;
    }

    // Handles a start tag ending before position after; the position after the element's raw text
    // for script-like elements, else after.
    size_t startTag(const std::string& name, std::string_view tag, size_t after)
    {
        impliedEnds(name);
        elements_++;
        const bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
        bool keep = elements_ <= bounds_.maxElements;
        if (IsTablePart(name) && insideDroppedTable()) keep = false;
        if (name == "table" && keptTables_ >= bounds_.maxTableNesting) keep = false;
        const bool opens = !IsVoid(name) && !selfClosing;
        if (opens && keptDepth_ >= bounds_.maxNesting) keep = false;
        if (keep) out_.append(tag);
        if (IsRawText(name)) {
            // Copied (or dropped) whole up to its end tag.
            size_t end = after;
            for (;;) {
                end = html_.find("</", end);
                if (end == std::string_view::npos) {
                    end = html_.size();
                    break;
                }
                std::string candidate(html_.substr(end + 2, name.size()));
                for (char& c : candidate) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (candidate == name) break;
                end += 2;
            }
            const size_t close = end < html_.size() ? html_.find('>', end) : std::string_view::npos;
            const size_t next = close == std::string_view::npos ? html_.size() : close + 1;
            if (keep) out_.append(html_.substr(after, next - after));
            return next;
        }
        if (opens) push({name, keep});
        return after;
    }

    void endTag(const std::string& name, std::string_view tag)
    {
        const size_t limit = std::min(open_.size(), kSearchDepth);
        for (size_t k = 1; k <= limit; k++) {
            if (open_[open_.size() - k].name != name) continue;
            const bool kept = open_[open_.size() - k].kept;
            popTo(open_.size() - k);
            if (kept) out_.append(tag);
            return;
        }
        // An end tag of nothing open is dropped.
    }

    // The elements a start tag closes without their end tags: a list item the one before it, a
    // cell the cell before it, a row the row before it, a block an open paragraph.
    void impliedEnds(const std::string& name)
    {
        if (EndsParagraph(name) && !open_.empty() && open_.back().name == "p") popTo(open_.size() - 1);
        // Vectors, not initializer lists: a list assigned from braces would outlive its elements.
        std::vector<std::string_view> closes, scope;
        if (name == "li") {
            closes = {"li"};
            scope = {"ul", "ol", "menu", "table"};
        } else if (name == "td" || name == "th") {
            closes = {"td", "th"};
            scope = {"tr", "table"};
        } else if (name == "tr") {
            closes = {"tr"};
            scope = {"table", "thead", "tbody", "tfoot"};
        } else if (name == "dt" || name == "dd") {
            closes = {"dt", "dd"};
            scope = {"dl", "table"};
        } else if (name == "option") {
            closes = {"option"};
            scope = {"select", "table"};
        } else {
            return;
        }
        const size_t limit = std::min(open_.size(), kSearchDepth);
        for (size_t k = 1; k <= limit; k++) {
            const std::string& openName = open_[open_.size() - k].name;
            if (std::find(scope.begin(), scope.end(), openName) != scope.end()) return;
            if (std::find(closes.begin(), closes.end(), openName) != closes.end()) {
                popTo(open_.size() - k);
                return;
            }
        }
    }

    // Rows and cells of a dropped table are dropped with it: they would land in an outer table.
    bool insideDroppedTable() const { return !tablesKept_.empty() && !tablesKept_.back(); }

    void push(Open element)
    {
        if (element.name == "table") tablesKept_.push_back(element.kept);
        if (element.kept) {
            keptDepth_++;
            if (element.name == "table") keptTables_++;
        }
        open_.push_back(std::move(element));
    }

    // Closes the open elements from index on (their end tags, where needed, are the caller's).
    void popTo(size_t index)
    {
        while (open_.size() > index) {
            if (open_.back().name == "table") tablesKept_.pop_back();
            if (open_.back().kept) {
                keptDepth_--;
                if (open_.back().name == "table") keptTables_--;
            }
            open_.pop_back();
        }
    }

    std::string_view html_;
    PageBounds bounds_;
    std::string out_;
    std::vector<Open> open_;
    std::vector<bool> tablesKept_;  // of the open tables, innermost last
    int keptDepth_ = 0;
    int keptTables_ = 0;
    size_t elements_ = 0;
};

}  // namespace

std::string SanitisePage(std::string_view html, const PageBounds& bounds) { return Sanitiser(html, bounds).run(); }

}  // namespace tonight
