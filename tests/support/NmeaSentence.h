// NMEA 0183 sentences for the recorded logs that Qt Positioning plays in place of a receiver.
#pragma once

#include <cstdio>
#include <fstream>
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

// Dallas, in the 2024 eclipse's path: the place of the log that WriteDallasLog writes.
constexpr double kDallasLatitude = 32.7767, kDallasLongitude = -96.797;

// Writes a log of three fixes a second apart in Dallas, 140 m up.
inline void WriteDallasLog(const std::string& path)
{
    std::ofstream nmea(path, std::ios::binary);
    for (const char* time : {"120000.00", "120001.00", "120002.00"}) {
        nmea << Sentence(std::string("GPRMC,") + time + ",A,3246.602,N,09647.820,W,0.0,0.0,010424,,,A");
        nmea << Sentence(std::string("GPGGA,") + time + ",3246.602,N,09647.820,W,1,08,0.9,140.0,M,-24.0,M,,");
    }
}

}  // namespace nmeatest
