/*
 * Builds the whole packet in the constructor; rejected input leaves length and valid at 0.
 */
#include "AuxSend.h"

#include <cstring>

AuxSend::AuxSend(uint8_t command_, size_t count, const uint8_t* data, uint8_t source_, uint8_t destination_)
    : source(source_), destination(destination_), command(command_)
{
    // 252 data bytes give length 255 and fill all 258 packet bytes.
    if (count > 252 || (count > 0 && !data)) return;
    dataCount = static_cast<uint8_t>(count);
    length = static_cast<uint8_t>(count + 3);
    packet[0] = 0x3B;
    packet[1] = length;
    packet[2] = source;
    packet[3] = destination;
    packet[4] = command;
    if (count > 0) memcpy(packet + 5, data, count);
    for (size_t i = 1; i < count + 5; i++) sum += packet[i];
    // A sum of 0x123 gives checksum 0xDD.
    packet[count + 5] = static_cast<uint8_t>(-sum & 0xFF);
    valid = 1;
}
