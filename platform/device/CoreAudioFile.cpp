/*
 * Turns a Core Audio Format file of linear PCM into a WAV file in one pass through memory. The
 * whole input is read, its chunks are walked to find the description and the samples, the format
 * is checked against what the writer can handle, and then a 44-byte header and the reordered
 * samples are built in one string. The output file is opened only after all these checks, so
 * rejected input leaves whatever stood at the WAV path as it was. Every failure goes out through
 * one helper that sets the message and returns false.
 */
#include "CoreAudioFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace dev {

namespace {

// The file's fields are big-endian.
uint64_t BigEndian(const unsigned char* bytes, int count)
{
    // Each step moves the earlier bytes up by eight bits, so 01 02 gives 0x0102 = 258. The result
    // holds at most eight bytes, the widest field read here.
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

void PutLittleEndian(std::string& out, uint32_t value, int count)
{
    // The lowest byte goes out first: 0x1234 with a count of 2 appends 34 12.
    for (int i = 0; i < count; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

bool Fail(std::string* error, const char* message)
{
    // The caller may pass null when it does not want the reason.
    if (error) *error = message;
    return false;
}

struct Description {
    double sampleRate = 0;
    bool isFloat = false, littleEndian = false;
    uint32_t bytesPerPacket = 0, framesPerPacket = 0, channels = 0, bits = 0;
};

}  // namespace

bool IsCoreAudioFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    // A missing file or one shorter than four bytes fails the read, which gives false.
    return in.read(magic, 4) && std::memcmp(magic, "caff", 4) == 0;
}

bool WriteCoreAudioFileAsWav(const std::string& cafPath, const std::string& wavPath, std::string* error)
{
    std::ifstream in(cafPath, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size is tested first because the comparisons read the first six bytes. A file that could
    // not be opened is empty here and gets the same message.
    if (file.size() < 8 || std::memcmp(file.data(), "caff", 4) != 0 || BigEndian(&file[4], 2) != 1)
        return Fail(error, "The file is no Core Audio Format file.");
    std::optional<Description> desc;
    const unsigned char* samples = nullptr;
    size_t sampleBytes = 0;
    // A chunk starts with a four-byte type and an eight-byte size, hence the 12. Fewer than 12
    // bytes left over at the end are ignored, and unknown chunk types are skipped by their size.
    for (size_t at = 8; at + 12 <= file.size();) {
        const unsigned char* chunk = &file[at];
        const uint64_t declared = BigEndian(chunk + 4, 8);
        const size_t available = file.size() - at - 12;
        // A data chunk of size -1 runs to the end of the file.
        const bool toEnd = declared == UINT64_MAX && std::memcmp(chunk, "data", 4) == 0;
        // Compared as 64-bit values before the size is narrowed, so at can never move past the end
        // of the file.
        if (!toEnd && declared > available) return Fail(error, "The Core Audio Format file is cut short.");
        const size_t size = toEnd ? available : static_cast<size_t>(declared);
        const unsigned char* body = chunk + 12;
        if (std::memcmp(chunk, "desc", 4) == 0) {
            if (size < 32) return Fail(error, "The Core Audio Format file's description is cut short.");
            if (std::memcmp(body + 8, "lpcm", 4) != 0)
                return Fail(error, "The Core Audio Format file holds no linear PCM.");
            Description d;
            const uint64_t rateBits = BigEndian(body, 8);
            // The number is assembled in the host's own order first, so its bits can be copied
            // straight into a double.
            std::memcpy(&d.sampleRate, &rateBits, 8);
            const uint32_t flags = static_cast<uint32_t>(BigEndian(body + 12, 4));
            // Bit 0 marks float samples and bit 1 little-endian ones: flags of 2 mean
            // little-endian integers, 0 big-endian integers.
            d.isFloat = flags & 1;
            d.littleEndian = flags & 2;
            d.bytesPerPacket = static_cast<uint32_t>(BigEndian(body + 16, 4));
            d.framesPerPacket = static_cast<uint32_t>(BigEndian(body + 20, 4));
            d.channels = static_cast<uint32_t>(BigEndian(body + 24, 4));
            d.bits = static_cast<uint32_t>(BigEndian(body + 28, 4));
            desc = d;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Four bytes of edit count come before the samples.
            if (size < 4) return Fail(error, "The Core Audio Format file's data is cut short.");
            samples = body + 4;
            sampleBytes = size - 4;
        }
        // Nothing can follow such a chunk, so the description must have come before it.
        if (toEnd) break;
        at += 12 + size;
    }
    if (!desc || !samples) return Fail(error, "The Core Audio Format file has no description or no data.");
    const Description& d = *desc;
    const bool intBits = !d.isFloat && (d.bits == 8 || d.bits == 16 || d.bits == 24 || d.bits == 32);
    const uint32_t sampleSize = d.bits / 8;
    // With whole-byte samples and at least one channel, bytesPerPacket cannot be zero in the
    // division below. The rate test is written as a negated range so that a NaN is refused too.
    if (!(intBits || (d.isFloat && d.bits == 32)) || d.channels < 1 || d.channels > 8 || d.framesPerPacket != 1 ||
        d.bytesPerPacket != sampleSize * d.channels || !(d.sampleRate >= 1000 && d.sampleRate <= 384000))
        return Fail(error, "The Core Audio Format file's sample format is not supported.");
    // A partial last frame is dropped: 10 bytes of 16-bit stereo, 4 bytes a frame, give 2 frames
    // and 8 bytes.
    const size_t frames = sampleBytes / d.bytesPerPacket;
    const size_t dataBytes = frames * d.bytesPerPacket;
    // The header's sizes are 32-bit fields, and the RIFF size counts 36 bytes on top of the
    // samples.
    if (dataBytes > 0xffffffffu - 44) return Fail(error, "The Core Audio Format file is too long.");

    std::string wav = "RIFF";
    PutLittleEndian(wav, static_cast<uint32_t>(36 + dataBytes), 4);
    wav += "WAVEfmt ";
    PutLittleEndian(wav, 16, 4);
    PutLittleEndian(wav, d.isFloat ? 3 : 1, 2);
    PutLittleEndian(wav, d.channels, 2);
    const uint32_t rate = static_cast<uint32_t>(d.sampleRate + 0.5);
    PutLittleEndian(wav, rate, 4);
    PutLittleEndian(wav, rate * d.bytesPerPacket, 4);
    PutLittleEndian(wav, d.bytesPerPacket, 2);
    PutLittleEndian(wav, d.bits, 2);
    wav += "data";
    PutLittleEndian(wav, static_cast<uint32_t>(dataBytes), 4);
    const size_t header = wav.size();
    wav.resize(header + dataBytes);
    for (size_t i = 0; i < dataBytes; i += sampleSize) {
        for (uint32_t b = 0; b < sampleSize; ++b) {
            // WAV's samples are little-endian; 8-bit WAV samples are unsigned.
            unsigned char byte = samples[i + (d.littleEndian ? b : sampleSize - 1 - b)];
            // Flipping the top bit shifts signed to unsigned: -128 (0x80) becomes 0 and 0 becomes
            // 128.
            if (sampleSize == 1) byte ^= 0x80;
            wav[header + i + b] = static_cast<char>(byte);
        }
    }
    std::ofstream out(wavPath, std::ios::binary | std::ios::trunc);
    // Flushing here makes a late write error, such as a full disk, show up in the result.
    if (!out.write(wav.data(), static_cast<std::streamsize>(wav.size())) || !out.flush())
        return Fail(error, "The sound could not be written for playing.");
    return true;
}

}  // namespace dev
