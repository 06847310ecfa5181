#include "StringTable.h"

#include "FormatPlaceholders.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace kit {

namespace {

void SkipBlanks(std::string_view line, size_t& at)
{
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
}

// Reads a quoted text with its escapes starting at line[at]; false when the line holds none.
bool ReadQuoted(std::string_view line, size_t& at, std::string& out)
{
    out.clear();
    if (at >= line.size() || line[at] != '"') return false;
    for (++at; at < line.size(); ++at) {
        char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++at == line.size()) return false;
        switch (line[at]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;
        }
    }
    return false;
}

// One line: "key" = "value"; with blanks allowed between the parts.
bool ParseEntry(std::string_view line, std::string& key, std::string& value)
{
    size_t at = 0;
    SkipBlanks(line, at);
    if (!ReadQuoted(line, at, key)) return false;
    SkipBlanks(line, at);
    if (at >= line.size() || line[at++] != '=') return false;
    SkipBlanks(line, at);
    if (!ReadQuoted(line, at, value)) return false;
    SkipBlanks(line, at);
    if (at >= line.size() || line[at++] != ';') return false;
    SkipBlanks(line, at);
    return at == line.size();
}

bool IsComment(std::string_view line)
{
    size_t at = 0;
    SkipBlanks(line, at);
    return at == line.size() || line.substr(at, 2) == "//";
}

}  // namespace

bool StringTable::load(const std::string& path)
{
    entries_.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    file.seekg(0, std::ios::end);
    std::streamoff size = file.tellg();
    if (size < 0 || static_cast<size_t>(size) > kMaxFileSize) {
        fprintf(stderr, "%s: string table larger than %zu bytes, not read\n", path.c_str(), kMaxFileSize);
        return false;
    }
    file.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    if (!file.read(text.data(), size)) return false;
    parse(text, path);
    return true;
}

int StringTable::parse(std::string_view text, const std::string& sourceName)
{
    int malformed = 0;
    int number = 0;
    std::string key;
    std::string value;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (IsComment(line)) continue;
        if (!ParseEntry(line, key, value)) {
            fprintf(stderr, "%s:%d: not a \"key\" = \"value\"; line, skipped\n", sourceName.c_str(), number);
            ++malformed;
            continue;
        }
        // Translations of format strings are used as formats: one that would read other
        // arguments than its English key is never let in.
        if (!SameFormatPlaceholders(key, value)) {
            fprintf(stderr, "%s:%d: the translation's format placeholders differ from its key's, skipped\n",
                    sourceName.c_str(), number);
            ++malformed;
            continue;
        }
        entries_.insert_or_assign(key, value);
    }
    return malformed;
}

const std::string* StringTable::find(std::string_view key) const
{
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace kit
