// Builds one catalogue record in the machine's (little-endian) order, field by field, so that the
// engine's own object classes can read it and write it out again in either byte order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class RecordBytes {
public:
    template <typename T>
    RecordBytes& put(T value)
    {
        uint8_t raw[sizeof(T)];
        memcpy(raw, &value, sizeof(T));
        bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
        return *this;
    }
    RecordBytes& text(const std::string& s)
    {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        bytes_.push_back(0);
        return *this;
    }
    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};
