/*
 * Converts bytes to base64 text and back in groups of 24 bits, three bytes on one side and four
 * characters on the other. The encoder pads a short last group with "="; the decoder works out
 * that group's bytes from how many characters it collected.
 */
#include "Base64Lines.h"

namespace app {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string Base64Lines(const std::vector<uint8_t>& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 4 / 3 + bytes.size() / 24 + 8);
    size_t column = 0;
    // The break goes in only ahead of a further character, so the text never ends in CR LF: 48
    // bytes give one bare line of 64, and 49 add a break and four characters.
    auto put = [&](char c) {
        if (column == 64) {
            out += "\r\n";
            column = 0;
        }
        out += c;
        ++column;
    };
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = (uint32_t(bytes[i]) << 16) | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? uint32_t(bytes[i + 2]) : 0);
        put(kAlphabet[(n >> 18) & 63]);
        put(kAlphabet[(n >> 12) & 63]);
        put(i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=');
        put(i + 2 < bytes.size() ? kAlphabet[n & 63] : '=');
    }
    return out;
}

std::vector<uint8_t> DecodeBase64Leniently(const std::string& text)
{
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char c : text) {
        if (c == '=') break;
        const int v = Base64Value(c);
        if (v < 0) continue;
        bits = (bits << 6) | uint32_t(v);
        if (++count == 4) {
            out.push_back(uint8_t(bits >> 16));
            out.push_back(uint8_t(bits >> 8));
            out.push_back(uint8_t(bits));
            bits = 0;
            count = 0;
        }
    }
    // Two characters left over hold one byte and four filler bits: "TQ==" gives 19 * 64 + 16 =
    // 1232, and 1232 >> 4 is 77, "M". A single one is too few bits for a byte and is dropped.
    if (count == 2) out.push_back(uint8_t(bits >> 4));
    if (count == 3) {
        out.push_back(uint8_t(bits >> 10));
        out.push_back(uint8_t(bits >> 2));
    }
    return out;
}

}  // namespace app
