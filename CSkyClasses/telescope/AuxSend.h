// One AUX bus request as it goes on the wire: preamble 0x3B, length (data count + 3), source,
// destination, command, data, and a checksum that makes bytes 1 to the end sum to 0 modulo 256.
#pragma once

#include <cstddef>
#include <cstdint>

// AUX device identifiers the exchange itself needs to know.
enum : uint8_t { AuxDeviceApplication = 0x20, AuxDeviceCamera = 0xB4 };

class AuxSend {
public:
    // A data count that does not fit the one-byte length field leaves the request invalid (valid 0).
    AuxSend(uint8_t command, size_t dataCount, const uint8_t* data, uint8_t source, uint8_t destination);
    virtual ~AuxSend() = default;

    // The bytes from the preamble to the checksum: length + 3 of them.
    const uint8_t* wire() const { return packet; }
    size_t wireLength() const { return static_cast<size_t>(length) + 3; }

    uint8_t length = 0;
    uint8_t source = 0;
    uint8_t destination = 0;
    uint8_t command = 0;
    uint8_t dataCount = 0;
    uint32_t sum = 0;
    uint8_t packet[258] = {};
    uint8_t valid = 0;
};
