#include "AuxReplyReader.h"

#include <cstring>

AuxReplyReader::AuxReplyReader(const AuxSend& request, std::unique_ptr<AuxRecv>& replySlot, uint8_t* bulkBuffer)
    : destination_(request.destination),
      command_(request.command),
      wantsBulk_(bulkBuffer && request.destination == AuxDeviceCamera && request.command == 146),
      replySlot_(replySlot),
      bulk_(bulkBuffer)
{}

AuxReplyReader::Step AuxReplyReader::feed(uint8_t byte)
{
    return bulkState_ == Bulk::Off ? feedFrame(byte) : feedBulk(byte);
}

AuxReplyReader::Step AuxReplyReader::feedFrame(uint8_t byte)
{
    const size_t at = position_;
    if (at == 0 && byte != 0x3B) return Step::More;
    if ((at == 1 && byte < 3) || (at == 2 && byte != destination_) || (at == 4 && byte != command_)) {
        // Not the wanted packet: a start byte among the bytes taken since (a checksum or data byte
        // of 0x3B) may begin it, so they are read again from just after the rejected start.
        uint8_t again[4];
        size_t count = 0;
        for (size_t i = 1; i < at; i++) again[count++] = frame_[i];
        again[count++] = byte;
        position_ = 0;
        for (size_t i = 0; i < count; i++) feedFrame(again[i]);
        return Step::More;
    }
    if (at < sizeof frame_) frame_[at] = byte;
    position_++;
    if (at < 2 || at != static_cast<size_t>(frame_[1]) + 2) return Step::More;

    // A whole packet: keep it when it is valid, else drop it and look for the next.
    position_ = 0;
    auto reply = std::make_unique<AuxRecv>(frame_, at + 1);
    if (!reply->valid) {
        replySlot_.reset();
        return Step::More;
    }
    replySlot_ = std::move(reply);
    if (!wantsBulk_) return Step::Done;
    bulkState_ = Bulk::AwaitStart;
    return Step::More;
}

AuxReplyReader::Step AuxReplyReader::feedBulk(uint8_t byte)
{
    switch (bulkState_) {
    case Bulk::AwaitStart:
        if (byte == '<') {
            memset(bulk_, 0, kBulkSize);
            bulkCount_ = 0;
            countBytes_ = 0;
            appended_ = 0;
            skip_ = 0;
            bulkSum_ = 0;
            bulkState_ = Bulk::Count;
        }
        return Step::More;
    case Bulk::Count:
        bulkCount_ = bulkCount_ << 8 | byte;
        bulkSum_ += byte;
        if (++countBytes_ < 4) return Step::More;
        // N data bytes and the checksum byte must fit the buffer.
        if (bulkCount_ >= kBulkSize) return Step::Failed;
        bulkState_ = Bulk::Data;
        return Step::More;
    case Bulk::Data:
        if (skip_ > 0 && byte == 0x02) {
            skip_--;
            return Step::More;
        }
        bulk_[appended_++] = byte;
        bulkSum_ += byte;
        if (byte == 0x3B) skip_ = 2;
        if (appended_ < static_cast<size_t>(bulkCount_) + 1) return Step::More;
        return (bulkSum_ & 0xFF) == 0 ? Step::Done : Step::Failed;
    case Bulk::Off: break;
    }
    return Step::Failed;
}
