// NMEA 0183 sentences for the recorded logs that Qt Positioning plays in place of a receiver.
#pragma once

#include <cstdio>
#include <string>

namespace nmeatest {

// The sentence of the body (the text between "$" and "*"): its checksum and line end added.
inline std::string Sentence(const std::string& body)
{
    unsigned char sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

}  // namespace nmeatest
