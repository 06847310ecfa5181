// Writes catalogue-record fixtures field by field in either byte order, the way catalogue files
// of little-endian and big-endian machines hold them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class RecordFixture {
public:
    explicit RecordFixture(bool swap) : swap_(swap) {}

    template <typename T>
    RecordFixture& put(T value)
    {
        uint8_t raw[sizeof(T)];
        memcpy(raw, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); i++) bytes_.push_back(swap_ ? raw[sizeof(T) - 1 - i] : raw[i]);
        return *this;
    }
    template <typename T>
    RecordFixture& putAll(std::initializer_list<T> values)
    {
        for (T v : values) put<T>(v);
        return *this;
    }
    RecordFixture& text(const char* s)
    {
        bytes_.insert(bytes_.end(), s, s + strlen(s) + 1);
        return *this;
    }
    size_t size() const { return bytes_.size(); }
    const uint8_t* data() const { return bytes_.data(); }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    bool swap_;
    std::vector<uint8_t> bytes_;
};
