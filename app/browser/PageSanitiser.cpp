#include "PageSanitiser.h"

#include <algorithm>
#include <map>
#include <vector>

namespace tonight {

namespace {

// The page is read the way Qt's rich-text parser reads it, and the bounds are checked against the
// elements that parser will have open once it reads the sanitised page: every '<' starts markup,
// a tag ends where that parser ends it (quotes count only at the start of a word), and what it
// does with a start tag (the cells and rows it wraps in a table of their own, the elements it
// closes) is followed here. A tag whose reading could differ in any detail between the two (one
// with characters outside printable ASCII) is written again in a plain form, and markup that
// cannot be written plainly is dropped, so the sanitised page means the same to both.

bool In(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements the parser never gives children.
bool IsVoid(std::string_view name) { return In(name, {"img", "hr", "br", "meta"}); }

// Elements whose content is text to the end tag, never markup: it is passed on escaped.
bool IsRawText(std::string_view name) { return In(name, {"script", "style", "textarea", "title", "xmp"}); }

bool IsTablePart(std::string_view name)
{
    return In(name, {"tr", "td", "th", "thead", "tbody", "tfoot", "caption", "col", "colgroup"});
}

// Whether the parser lets an element of name be a child of one of parent.
bool AllowedIn(std::string_view name, std::string_view parent)
{
    if (name == "dd" || name == "dt") return parent == "dl";
    if (name == "tr") return In(parent, {"table", "thead", "tbody", "tfoot"});
    if (name == "td" || name == "th") return parent == "tr";
    if (In(name, {"thead", "tbody", "tfoot", "caption"})) return parent == "table";
    if (name == "body") return parent != "head";
    return true;
}

// The length of the white space at i as the parser's QChar::isSpace() counts it (UTF-8), 0 when
// there is none; the paragraph separator counts only when paragraph is set.
size_t SpaceAt(std::string_view s, size_t i, bool paragraph)
{
    const auto at = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const unsigned c = at(i);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c == 0xC2 && (at(i + 1) == 0x85 || at(i + 1) == 0xA0)) return 2;
    if (c == 0xE1 && at(i + 1) == 0x9A && at(i + 2) == 0x80) return 3;
    if (c == 0xE2 && at(i + 1) == 0x80) {
        const unsigned d = at(i + 2);
        if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xAF) return 3;
        if (d == 0xA9) return paragraph ? 3 : 0;
    }
    if (c == 0xE2 && at(i + 1) == 0x81 && at(i + 2) == 0x9F) return 3;
    if (c == 0xE3 && at(i + 1) == 0x80 && at(i + 2) == 0x80) return 3;
    return 0;
}

size_t SkipSpace(std::string_view s, size_t i)
{
    while (size_t n = SpaceAt(s, i, false)) i += n;
    return i;
}

// A word of a tag: its text (without its quotes) and the quote that enclosed it.
struct Word {
    size_t begin = 0, end = 0;
    char quote = 0;
    bool empty() const { return end == begin; }
};

// Reads the word at i: quoted to the matching quote (a single quote after a backslash does not
// end it), else up to white space, '<', '>', '=' or "/>". The position after it.
size_t ReadWord(std::string_view s, size_t i, Word& word)
{
    if (i < s.size() && s[i] == '"') {
        const size_t close = std::min(s.find('"', i + 1), s.size());
        word = {i + 1, close, '"'};
        return std::min(close + 1, s.size());
    }
    if (i < s.size() && s[i] == '\'') {
        size_t k = i + 1;
        while (k < s.size() && !(s[k] == '\'' && s[k - 1] != '\\')) k++;
        word = {i + 1, k, '\''};
        return std::min(k + 1, s.size());
    }
    size_t k = i;
    while (k < s.size()) {
        const char c = s[k];
        if (c == '>' || c == '<' || c == '=' || (c == '/' && k + 1 < s.size() && s[k + 1] == '>') ||
            SpaceAt(s, k, true))
            break;
        k++;
    }
    word = {i, k, 0};
    return k;
}

// The word as a lower-case name of letters, digits and those of extra, numeric character
// references decoded as the parser decodes them (not in single quotes); empty when it is not one.
std::string NameOf(std::string_view s, const Word& word, std::string_view extra)
{
    std::string name;
    for (size_t k = word.begin; k < word.end; k++) {
        char c = s[k];
        if (c == '&' && word.quote != '\'') {
            // "&#N;" or "&#xH;", at most eight characters before the semicolon.
            const size_t semicolon = s.find(';', k);
            if (semicolon == std::string_view::npos || semicolon > word.end || semicolon - k - 1 > 8 ||
                semicolon - k < 3 || s[k + 1] != '#')
                return {};
            const bool hex = s[k + 2] == 'x' || s[k + 2] == 'X';
            const size_t digits = k + (hex ? 3 : 2);
            if (digits >= semicolon) return {};
            unsigned value = 0;
            for (size_t d = digits; d < semicolon; d++) {
                const char digit = s[d];
                int v = -1;
                if (digit >= '0' && digit <= '9') v = digit - '0';
                if (hex && digit >= 'a' && digit <= 'f') v = digit - 'a' + 10;
                if (hex && digit >= 'A' && digit <= 'F') v = digit - 'A' + 10;
                if (v < 0) return {};
                value = value * (hex ? 16 : 10) + static_cast<unsigned>(v);
            }
            if (value >= 0x80) return {};
            c = static_cast<char>(value);
            k = semicolon;
        }
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const bool allowed =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || extra.find(c) != std::string_view::npos;
        if (!allowed) return {};
        name += c;
    }
    return name;
}

// Whether the parser could read the text differently from ReadWord and SpaceAt: anything outside
// printable ASCII and ASCII white space.
bool Plain(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 0x20 && u < 0x7F) || (u >= '\t' && u <= '\r');
    });
}

struct Attribute {
    Word key, value;
    bool hasValue = false;
};

// A start or end tag as read.
struct Tag {
    std::string name;  // empty: a tag the parser reads as no element we can name
    bool closing = false;
    bool selfClosed = false;  // a '/' before its '>'
    std::vector<Attribute> attributes;
    size_t end = 0;  // the position after its '>'
    bool complete = true;  // false: the page ends inside it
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
        size_t p = SkipSpace(html_, at + 1);
        if (p < html_.size() && html_[p] == '!') return declaration(at, p + 1);
        Tag tag = readTag(p);
        if (!tag.complete) return html_.size();  // a tag cut off by the page's end
        if (tag.closing)
            endTag(tag, at);
        else
            return startTag(tag, at);
        return tag.end;
    }

    // A comment or declaration whose '!' ends before p: kept as it is where both readings agree,
    // dropped where a parser version could read it differently ("<!-" without a second '-').
    size_t declaration(size_t at, size_t p)
    {
        if (p < html_.size() && html_[p] == '-') {
            if (p + 1 < html_.size() && html_[p + 1] == '-') {
                const size_t end = html_.find("-->", p + 2);
                if (end == std::string_view::npos) return html_.size();
                out_.append(html_.substr(at, end + 3 - at));
                return end + 3;
            }
            const size_t end = html_.find('>', p);
            return end == std::string_view::npos ? html_.size() : end + 1;
        }
        const size_t end = html_.find('>', p);
        if (end == std::string_view::npos) return html_.size();
        out_.append(html_.substr(at, end + 1 - at));
        return end + 1;
    }

    // Reads the tag whose name (or '/') starts at p.
    Tag readTag(size_t p)
    {
        Tag tag;
        Word word;
        if (p < html_.size() && html_[p] == '/') {
            tag.closing = true;
            p = ReadWord(html_, p + 1, word);
            // A quoted name (trimmed by the parser) is dropped rather than followed.
            if (!word.quote) tag.name = NameOf(html_, word, "");
            const size_t close = html_.find('>', p);
            tag.complete = close != std::string_view::npos;
            tag.end = tag.complete ? close + 1 : html_.size();
            return tag;
        }
        p = ReadWord(html_, p, word);
        if (!word.quote) tag.name = NameOf(html_, word, "");
        if (p < html_.size() && SpaceAt(html_, p, true)) {
            while (p < html_.size()) {
                p = SkipSpace(html_, p);
                if (p < html_.size() && (html_[p] == '>' || html_[p] == '/')) break;
                Attribute attribute;
                p = ReadWord(html_, p, attribute.key);
                if (attribute.key.empty()) break;
                p = SkipSpace(html_, p);
                if (p < html_.size() && html_[p] == '=') {
                    p = SkipSpace(html_, p + 1);
                    p = ReadWord(html_, p, attribute.value);
                    attribute.hasValue = true;
                    if (attribute.value.empty()) continue;
                }
                tag.attributes.push_back(attribute);
            }
        }
        for (; p < html_.size() && html_[p] != '>'; p++)
            if (html_[p] == '/') tag.selfClosed = true;
        tag.complete = p < html_.size();
        tag.end = p + 1;
        return tag;
    }

    // Writes a kept start tag: as it was when plain, else in a plain form of what the parser read.
    void writeStartTag(const Tag& tag, size_t at)
    {
        const std::string_view source = html_.substr(at, tag.end - at);
        if (Plain(source)) {
            out_.append(source);
            return;
        }
        out_ += '<';
        out_ += tag.name;
        for (const Attribute& attribute : tag.attributes) {
            const std::string key = NameOf(html_, attribute.key, "_:.");
            if (key.empty()) continue;
            out_ += ' ';
            out_ += key;
            if (!attribute.hasValue) continue;
            out_ += "=\"";
            for (size_t k = attribute.value.begin; k < attribute.value.end; k++) {
                const char c = html_[k];
                if (c == '"')
                    out_ += "&quot;";
                else if (c == '&' && attribute.value.quote == '\'')  // not decoded in single quotes
                    out_ += "&amp;";
                else
                    out_ += c;
            }
            out_ += '"';
        }
        out_ += tag.selfClosed ? " />" : ">";
    }

    // The elements the parser has open after it reads a start tag of name: the cells and rows it
    // wraps in a table (and row), the paragraph or list item it closes, the elements it leaves
    // for the nearest one the element is allowed in; the element itself when it opens.
    std::vector<std::string> openAfter(const std::string& name, bool opens) const
    {
        std::vector<std::string> open = open_;
        const auto has = [&open](std::string_view n) { return std::find(open.begin(), open.end(), n) != open.end(); };
        if ((name == "td" || name == "th") && !has("tr")) {
            open.emplace_back("table");
            open.emplace_back("tr");
        } else if (name == "tr" && !has("table")) {
            open.emplace_back("table");
        }
        if ((name == "p" || name == "li") && !open.empty() && open.back() == name) open.pop_back();
        while (!open.empty() && !AllowedIn(name, open.back())) open.pop_back();
        if (opens) open.push_back(name);
        return open;
    }

    // Handles the start tag at position at; the position after it (after the element's text for
    // script-like elements).
    size_t startTag(const Tag& tag, size_t at)
    {
        if (tag.name.empty()) return tag.end;  // markup the parser reads as no element we can name
        const std::string& name = tag.name;
        elements_++;
        const bool raw = IsRawText(name) && !tag.selfClosed;
        const bool opens = !IsVoid(name) && !tag.selfClosed;
        std::vector<std::string> open = openAfter(name, opens);
        bool keep = elements_ <= bounds_.maxElements;
        if (IsTablePart(name) && !tables_.empty() && !tables_.back()) keep = false;
        // A cell or row outside every table is dropped, its text kept: the parser wraps each in a
        // table of its own, nested in the one before, and end tags do not close those.
        if (IsTablePart(name) && std::find(open_.begin(), open_.end(), "table") == open_.end()) keep = false;
        if (static_cast<int>(open.size()) > bounds_.maxNesting) keep = false;
        if (std::count(open.begin(), open.end(), "table") > bounds_.maxTableNesting) keep = false;
        if (name == "table" && opens) tables_.push_back(keep);
        if (keep) {
            writeStartTag(tag, at);
            open_ = std::move(open);
        } else if (opens && !raw) {
            dropped_[name]++;
        }
        if (!raw) return tag.end;
        // The text up to the element's end tag, passed on escaped: the parser would read markup
        // in it.
        size_t end = tag.end;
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
        if (keep) {
            for (size_t k = tag.end; k < end; k++) {
                if (html_[k] == '<')
                    out_ += "&lt;";
                else
                    out_ += html_[k];
            }
            out_ += "</" + name + ">";
            closeElement(name);
        }
        return next;
    }

    void endTag(const Tag& tag, size_t at)
    {
        const std::string& name = tag.name;
        if (name.empty()) return;  // the parser closes nothing for it
        if (name == "table" && !tables_.empty()) tables_.pop_back();
        const auto dropped = dropped_.find(name);
        if (dropped != dropped_.end() && dropped->second > 0) {
            dropped->second--;
            return;
        }
        if (!closeElement(name)) return;  // an end tag of nothing open is dropped
        const std::string_view source = html_.substr(at, tag.end - at);
        if (Plain(source))
            out_.append(source);
        else
            out_ += "</" + name + ">";
    }

    // Closes the innermost open element of name and those in it, as the parser does; false when
    // none is open.
    bool closeElement(const std::string& name)
    {
        const auto found = std::find(open_.rbegin(), open_.rend(), name);
        if (found == open_.rend()) return false;
        open_.erase(std::prev(found.base()), open_.end());
        return true;
    }

    std::string_view html_;
    PageBounds bounds_;
    std::string out_;
    std::vector<std::string> open_;  // the elements the parser has open, innermost last
    std::vector<bool> tables_;  // of the page's open tables, innermost last: kept or not
    std::map<std::string, size_t> dropped_;  // dropped elements not yet ended, by name
    size_t elements_ = 0;
};

}  // namespace

std::string SanitisePage(std::string_view html, const PageBounds& bounds) { return Sanitiser(html, bounds).run(); }

}  // namespace tonight
