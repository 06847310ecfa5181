// One AUX bus reply parsed from its wire bytes (preamble first). It is valid when the length byte
// is 3 to 40 (at most 37 data bytes), all its bytes arrived and bytes 1 to the checksum sum to 0
// modulo 256.
#pragma once

#include <cstddef>
#include <cstdint>

class AuxRecv {
public:
    AuxRecv(const uint8_t* bytes, size_t count);
    virtual ~AuxRecv() = default;

    // The data bytes (the sixth byte of the packet onwards), dataCount of them.
    const uint8_t* data() const { return raw + 4; }

    static constexpr uint8_t kMaxLength = 40;

    uint8_t length = 0;
    uint8_t source = 0;
    uint8_t destination = 0;
    uint8_t command = 0;
    uint8_t dataCount = 0;
    uint32_t sum = 0;
    uint8_t raw[kMaxLength + 2] = {};  // the length byte and the bytes after it, checksum last
    uint8_t valid = 0;
};
