// One string table of the application: translations of texts, read from a file of lines
//     "key" = "value";
// Inside the quotes \" stands for a double quote, \\ for a backslash, and \n, \r and \t for a
// line feed, a carriage return and a tab. Blank lines and lines beginning with // are comments.
// An entry whose value reads other printf arguments than its key (another conversion, one more or
// one fewer) is skipped like a malformed line. A later entry of the same key replaces an earlier
// one. Keys and values are UTF-8 and are kept
// as bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kit {

class StringTable {
public:
    // The largest table file read; larger files are refused.
    static constexpr size_t kMaxFileSize = 16u << 20;

    // Reads a table file; false when it cannot be read or is too large (the table is then
    // empty). Malformed lines are skipped, each reported on standard error with its number.
    bool load(const std::string& path);
    // Parses table text; returns the number of malformed lines skipped.
    int parse(std::string_view text, const std::string& sourceName = "strings");

    // The translation of key, or null when the table has none; valid while the table lives.
    const std::string* find(std::string_view key) const;
    size_t size() const { return entries_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> entries_;
};

}  // namespace kit
