// Reads the tab-separated tables that the extraction scripts write: one object per line, empty
// fields for unknown values, lists joined by '|'.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

class TsvReader {
public:
    explicit TsvReader(const std::string& path);
    ~TsvReader();
    TsvReader(const TsvReader&) = delete;
    TsvReader& operator=(const TsvReader&) = delete;

    // Whether the table opened; when not, says so on stderr.
    bool isOpen() const;
    // The next line's fields; false at the end.
    bool next(std::vector<std::string>& fields);

    static double number(const std::string& field, double unknown = INFINITY);
    static std::vector<std::string> list(const std::string& field);

private:
    std::string path_;
    FILE* file_;
};
