/*
 * Streams a table one line at a time through a single file handle held from constructor to
 * destructor; callers then convert the split fields with the static helpers.
 */
#include "TsvReader.h"

#include <cstdlib>

TsvReader::TsvReader(const std::string& path) : path_(path), file_(fopen(path.c_str(), "r")) {}

bool TsvReader::isOpen() const
{
    if (!file_) fprintf(stderr, "cannot read %s\n", path_.c_str());
    return file_ != nullptr;
}

TsvReader::~TsvReader()
{
    if (file_) fclose(file_);
}

bool TsvReader::next(std::vector<std::string>& fields)
{
    fields.clear();
    if (!file_) return false;
    std::string line;
    // An int keeps EOF distinct from a 0xFF byte.
    int c;
    while ((c = fgetc(file_)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    // A last line without a newline still counts, and a blank line yields one empty field.
    if (c == EOF && line.empty()) return false;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        // Empty fields are kept so columns hold their positions.
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return true;
}

double TsvReader::number(const std::string& field, double unknown)
{
    if (field.empty()) return unknown;
    char* end = nullptr;
    double v = strtod(field.c_str(), &end);
    // Trailing characters reject the whole field: "12x" gives unknown, not 12.
    return end && *end == 0 ? v : unknown;
}

std::vector<std::string> TsvReader::list(const std::string& field)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < field.size()) {
        size_t bar = field.find('|', start);
        if (bar == std::string::npos) bar = field.size();
        // Empty items are dropped: "a||b|" gives a and b.
        if (bar > start) out.push_back(field.substr(start, bar - start));
        start = bar + 1;
    }
    return out;
}
