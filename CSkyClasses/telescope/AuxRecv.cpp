/*
 * Unpacks one reply in the constructor; an early return leaves valid at 0.
 */
#include "AuxRecv.h"

#include <cstring>

AuxRecv::AuxRecv(const uint8_t* bytes, size_t count)
{
    if (!bytes || count < 2 || bytes[0] != 0x3B) return;
    length = bytes[1];
    // Length 3 needs 6 bytes: preamble, length byte, three counted bytes and checksum.
    if (length < 3 || length > kMaxLength || count < static_cast<size_t>(length) + 3) return;
    memcpy(raw, bytes + 1, static_cast<size_t>(length) + 2);
    source = bytes[2];
    destination = bytes[3];
    command = bytes[4];
    dataCount = length >= 4 ? static_cast<uint8_t>(length - 3) : 0;
    for (size_t i = 1; i < static_cast<size_t>(length) + 3; i++) sum += bytes[i];
    valid = (sum & 0xFF) == 0;
}
