// The byte-by-byte reader of one AUX exchange. In frame mode it collects packets and keeps the
// first valid one that comes from the request's destination with the request's command, passing
// over the request's echo, other devices' traffic and broken packets. After the camera's reply to
// command 146 it goes on to collect the star block that follows: "<", a 32-bit big-endian count N,
// then N data bytes and a checksum byte (a 0x3B data byte is followed by up to two 0x02 filler
// bytes, which are dropped); the count bytes and the appended bytes sum to 0 modulo 256.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "AuxRecv.h"
#include "AuxSend.h"

class AuxReplyReader {
public:
    static constexpr size_t kBulkSize = 1024;
    enum class Step { More, Done, Failed };

    // bulkBuffer (kBulkSize bytes) receives the camera's star block; without one the camera's
    // reply ends the exchange like any other.
    AuxReplyReader(const AuxSend& request, std::unique_ptr<AuxRecv>& replySlot, uint8_t* bulkBuffer);

    // Feeds one received byte. Failed: a star block that cannot fit the buffer or whose checksum
    // is wrong.
    Step feed(uint8_t byte);

private:
    Step feedFrame(uint8_t byte);
    Step feedBulk(uint8_t byte);

    const uint8_t destination_, command_;
    const bool wantsBulk_;
    std::unique_ptr<AuxRecv>& replySlot_;
    uint8_t* bulk_;

    // Frame mode: bytes beyond the largest valid packet are counted, not kept.
    uint8_t frame_[AuxRecv::kMaxLength + 3] = {};
    size_t position_ = 0;

    // Bulk mode.
    enum class Bulk { Off, AwaitStart, Count, Data } bulkState_ = Bulk::Off;
    uint32_t bulkCount_ = 0;
    int countBytes_ = 0;
    size_t appended_ = 0;
    int skip_ = 0;
    uint32_t bulkSum_ = 0;
};
