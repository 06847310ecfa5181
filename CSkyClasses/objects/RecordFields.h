// Field-by-field reading and writing of catalogue records in a file's byte order. Fields wider
// than one byte are byte-reversed when swap is set. Nothing is read or written past the record
// length: a field that does not fit leaves its default (reading) or is skipped (writing), and
// the position moves to the end of the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline void ReverseBytes(uint8_t* raw, size_t n)
{
    for (size_t i = 0; i < n / 2; i++) {
        uint8_t t = raw[i];
        raw[i] = raw[n - 1 - i];
        raw[n - 1 - i] = t;
    }
}

class RecordReader {
public:
    RecordReader(const uint8_t* bytes, size_t length, bool swap) : bytes_(bytes), length_(length), swap_(swap) {}

    size_t position() const { return position_; }
    size_t remaining() const { return position_ < length_ ? length_ - position_ : 0; }

    template <typename T>
    T read(T fallback)
    {
        if (remaining() < sizeof(T)) {
            position_ = length_;
            return fallback;
        }
        uint8_t raw[sizeof(T)];
        memcpy(raw, bytes_ + position_, sizeof(T));
        if (swap_) ReverseBytes(raw, sizeof(T));
        T value;
        memcpy(&value, raw, sizeof(T));
        position_ += sizeof(T);
        return value;
    }

    // A NUL-terminated string inside the record, or "" when it does not end inside the record
    // (then the position moves to the end). The result points into the record bytes.
    const char* readString()
    {
        if (position_ >= length_) return "";
        const void* end = memchr(bytes_ + position_, 0, length_ - position_);
        if (!end) {
            position_ = length_;
            return "";
        }
        const char* text = reinterpret_cast<const char*>(bytes_ + position_);
        position_ = static_cast<size_t>(static_cast<const uint8_t*>(end) - bytes_) + 1;
        return text;
    }

private:
    const uint8_t* bytes_;
    size_t length_;
    bool swap_;
    size_t position_ = 0;
};

class RecordWriter {
public:
    RecordWriter(uint8_t* bytes, size_t length, bool swap) : bytes_(bytes), length_(length), swap_(swap) {}

    size_t position() const { return position_; }

    template <typename T>
    void write(T value)
    {
        if (!bytes_ || length_ - position_ < sizeof(T) || position_ > length_) {
            position_ = length_;
            return;
        }
        uint8_t raw[sizeof(T)];
        memcpy(raw, &value, sizeof(T));
        if (swap_) ReverseBytes(raw, sizeof(T));
        memcpy(bytes_ + position_, raw, sizeof(T));
        position_ += sizeof(T);
    }

    void writeString(const char* text)
    {
        if (!text) text = "";
        size_t n = strlen(text) + 1;
        if (!bytes_ || position_ > length_ || length_ - position_ < n) {
            position_ = length_;
            return;
        }
        memcpy(bytes_ + position_, text, n);
        position_ += n;
    }

private:
    uint8_t* bytes_;
    size_t length_;
    bool swap_;
    size_t position_ = 0;
};
