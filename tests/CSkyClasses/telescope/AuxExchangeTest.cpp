// The AUX bus exchange: the reply reader fed byte strings, and whole exchanges against a scripted
// Wi-Fi module on 127.0.0.1 that checks the request bytes and answers with a script.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "AuxRecv.h"
#include "AuxReplyReader.h"
#include "AuxSend.h"
#include "CDeviceConnection.h"
#include "ScriptedMount.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"
#include "TimingSlack.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A packet with its checksum worked out here, independently of AuxSend.
Bytes Packet(uint8_t source, uint8_t destination, uint8_t command, Bytes data)
{
    Bytes p{0x3B, static_cast<uint8_t>(data.size() + 3), source, destination, command};
    for (uint8_t b : data) p.push_back(b);
    unsigned sum = 0;
    for (size_t i = 1; i < p.size(); i++) sum += p[i];
    p.push_back(static_cast<uint8_t>(-sum & 0xFF));
    return p;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Feeds bytes until the reader stops; returns the step it stopped on (More when it never did).
AuxReplyReader::Step FeedAll(AuxReplyReader& reader, const Bytes& bytes)
{
    for (uint8_t b : bytes) {
        const AuxReplyReader::Step step = reader.feed(b);
        if (step != AuxReplyReader::Step::More) return step;
    }
    return AuxReplyReader::Step::More;
}

}  // namespace

TEST(AuxPackets, RequestBytesAndReplyValidity)
{
    // Get position of the azimuth motor: 1+3+0x20+0x10+1 sums to 0x34, so the checksum is 0xCC.
    const AuxSend position(1, 0, nullptr, 0x20, 0x10);
    EXPECT_EQ(Bytes(position.wire(), position.wire() + position.wireLength()),
              (Bytes{0x3B, 0x03, 0x20, 0x10, 0x01, 0xCC}));
    const uint8_t target[3] = {0x40, 0x00, 0x00};
    const AuxSend gotoFast(2, 3, target, 0x20, 0x11);
    EXPECT_EQ(Bytes(gotoFast.wire(), gotoFast.wire() + gotoFast.wireLength()),
              Packet(0x20, 0x11, 2, {0x40, 0x00, 0x00}));

    const Bytes reply = Packet(0x10, 0x20, 1, {0x12, 0x34, 0x56});
    const AuxRecv good(reply.data(), reply.size());
    EXPECT_TRUE(good.valid);
    EXPECT_EQ(good.dataCount, 3);
    EXPECT_EQ(Bytes(good.data(), good.data() + 3), (Bytes{0x12, 0x34, 0x56}));
    Bytes corrupt = reply;
    corrupt[6] ^= 1;
    EXPECT_FALSE(AuxRecv(corrupt.data(), corrupt.size()).valid);
    EXPECT_FALSE(AuxRecv(reply.data(), reply.size() - 1).valid);  // checksum missing
    const Bytes tooLong = Packet(0x10, 0x20, 1, Bytes(38, 0));  // length byte 41
    EXPECT_FALSE(AuxRecv(tooLong.data(), tooLong.size()).valid);
}

TEST(AuxReplyReader, KeepsOnlyTheAddressedDevicesReplyToTheCommand)
{
    const AuxSend request(1, 0, nullptr, 0x20, 0x10);
    const Bytes echo(request.wire(), request.wire() + request.wireLength());
    const Bytes wanted = Packet(0x10, 0x20, 1, {0x01, 0x02, 0x03});
    struct Case {
        const char* name;
        Bytes stream;
        bool done;
    } cases[] = {
        {"echo, another device, another command, then the reply",
         Join({echo, Packet(0x11, 0x20, 1, {9, 9, 9}), Packet(0x10, 0x20, 2, {}), wanted}), true},
        {"noise and a length byte 2 restart the parser", Join({{0x00, 0xFF, 0x3B, 0x02}, wanted}), true},
        {"a bad checksum is dropped and the next reply taken", Join({Packet(0x10, 0x20, 1, {7}), wanted}), true},
        {"length 41 with a correct checksum is dropped", Packet(0x10, 0x20, 1, Bytes(38, 0x10)), false},
        {"a reply cut short never completes", Bytes(wanted.begin(), wanted.end() - 1), false},
        {"only the echo", echo, false},
        // Another device's packet whose checksum is the start byte: the reply right after it is
        // still found.
        {"a checksum of 0x3B just before the reply", Join({Packet(0x20, 0x10, 2, {0x8D, 0, 0}), wanted}), true},
    };
    cases[2].stream[6] ^= 0x55;  // spoil the first packet's checksum
    for (const Case& c : cases) {
        std::unique_ptr<AuxRecv> slot;
        AuxReplyReader reader(request, slot, nullptr);
        const AuxReplyReader::Step step = FeedAll(reader, c.stream);
        EXPECT_EQ(step == AuxReplyReader::Step::Done, c.done) << c.name;
        if (!c.done) continue;
        ASSERT_TRUE(slot) << c.name;
        EXPECT_EQ(slot->source, 0x10) << c.name;
        EXPECT_EQ(slot->command, 1) << c.name;
        EXPECT_EQ(Bytes(slot->data(), slot->data() + slot->dataCount), (Bytes{1, 2, 3})) << c.name;
    }
}

TEST(AuxReplyReader, CollectsTheCameraStarBlockAfterItsReply)
{
    const AuxSend request(146, 0, nullptr, 0x20, AuxDeviceCamera);
    // Block data 0x3B 0x41 with the module's two 0x02 fillers after the 0x3B, then the checksum
    // that makes the four count bytes and the data sum to 0.
    const Bytes count{0, 0, 0, 2};
    const uint8_t checksum = static_cast<uint8_t>(-(2 + 0x3B + 0x41) & 0xFF);
    const Bytes block = Join({{'x', '<'}, count, {0x3B, 0x02, 0x02, 0x41, checksum}});
    uint8_t bulk[AuxReplyReader::kBulkSize];
    memset(bulk, 0xEE, sizeof bulk);
    std::unique_ptr<AuxRecv> slot;
    AuxReplyReader reader(request, slot, bulk);
    EXPECT_EQ(FeedAll(reader, Join({Packet(AuxDeviceCamera, 0x20, 146, {1, 0}), block})), AuxReplyReader::Step::Done);
    ASSERT_TRUE(slot);
    EXPECT_EQ(bulk[0], 0x3B);
    EXPECT_EQ(bulk[1], 0x41);
    EXPECT_EQ(bulk[2], checksum);
    EXPECT_EQ(bulk[3], 0);  // cleared when the block started

    // A block that declares more than the buffer holds, or whose checksum is wrong, fails.
    std::unique_ptr<AuxRecv> slot2;
    AuxReplyReader big(request, slot2, bulk);
    EXPECT_EQ(FeedAll(big, Join({Packet(AuxDeviceCamera, 0x20, 146, {}), {'<', 0, 0, 0x04, 0x00}})),
              AuxReplyReader::Step::Failed);
    std::unique_ptr<AuxRecv> slot3;
    AuxReplyReader wrong(request, slot3, bulk);
    EXPECT_EQ(FeedAll(wrong, Join({Packet(AuxDeviceCamera, 0x20, 146, {}), {'<', 0, 0, 0, 1, 5, 5}})),
              AuxReplyReader::Step::Failed);
}

namespace {

// A Wi-Fi module on 127.0.0.1: takes one connection, reads the request (its length known from its
// second byte), answers with the script, then holds the line open or drops it.
class ScriptedModule {
public:
    ScriptedModule(Bytes script, bool drop) : script_(std::move(script)), drop_(drop)
    {
        listener_ = ListenOnLoopback(&port_);
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedModule()
    {
        stopping_ = true;
        thread_.join();
        close(listener_);
    }
    uint16_t port() const { return port_; }
    Bytes request()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return request_;
    }

private:
    void run()
    {
        pollfd watch{listener_, POLLIN, 0};
        while (!stopping_ && poll(&watch, 1, 20) <= 0) {}
        if (stopping_) return;
        const int c = accept(listener_, nullptr, nullptr);
        uint8_t head[2];
        if (recv(c, head, 2, MSG_WAITALL) == 2) {
            Bytes rest(head[1] + 1);
            recv(c, rest.data(), rest.size(), MSG_WAITALL);
            std::lock_guard<std::mutex> lock(mutex_);
            request_ = Join({{head[0], head[1]}, rest});
        }
        send(c, script_.data(), script_.size(), MSG_NOSIGNAL);
        if (!drop_)
            while (!stopping_) usleep(5000);
        close(c);
    }

    Bytes script_;
    bool drop_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    Bytes request_;
    std::thread thread_;
};

}  // namespace

TEST(AuxExchange, EndsInTheLinksCodesWithinTheTimeout)
{
    const AuxSend request(1, 0, nullptr, 0x20, 0x10);
    const Bytes echo(request.wire(), request.wire() + request.wireLength());
    const Bytes reply = Packet(0x10, 0x20, 1, {0xAB, 0xCD, 0xEF});
    // Exchanges that a reply or a drop ends get a time-out far beyond the work, so that ending
    // early is told apart from timing out whatever the machine's load.
    constexpr uint32_t kTimeout = 400, kLongTimeout = 20000;
    struct Case {
        const char* name;
        Bytes script;
        bool drop;
        int result;
        bool early;  // ends well before the time-out
    } cases[] = {
        {"echo then reply", Join({echo, reply}), false, ScopeSuccess, true},
        {"garbage", {0x3B, 0x01, 0x99, 0x3B, 0x05, 0x20, 0x10, 0x7F, 0x00}, false, ScopeTimedOut, false},
        {"short packet", Bytes(reply.begin(), reply.begin() + 5), false, ScopeTimedOut, false},
        {"silence", {}, false, ScopeTimedOut, false},
        {"dropped mid-reply", Bytes(reply.begin(), reply.begin() + 4), true, ScopeTimedOut, true},
    };
    for (const Case& c : cases) {
        ScriptedModule module(c.script, c.drop);
        CDeviceConnection link(91, "127.0.0.1", module.port());
        std::unique_ptr<AuxRecv> slot;
        const double start = GetTimeMs();
        const uint32_t timeout = c.early ? kLongTimeout : kTimeout;
        EXPECT_EQ(link.auxTransact(request, slot, nullptr, timeout), c.result) << c.name;
        const double elapsed = GetTimeMs() - start;
        EXPECT_LT(elapsed, c.early ? timeout / 2 : timeout + kSchedulingSlackMs) << c.name;
        if (!c.early) {
            EXPECT_GE(elapsed, kTimeout - 5) << c.name;
        }
        EXPECT_EQ(module.request(), echo) << c.name;
        EXPECT_EQ(slot != nullptr, c.result == ScopeSuccess) << c.name;
        if (c.drop) {
            EXPECT_EQ(link.socket, -1) << c.name;  // the dead socket is let go
        }
    }
}

TEST(AuxExchange, NoModuleAndOneShotLinks)
{
    // A port nobody listens on: no connection.
    uint16_t freePort = 0;
    close(ListenOnLoopback(&freePort));
    const AuxSend request(254, 0, nullptr, 0x20, 0x12);
    std::unique_ptr<AuxRecv> slot;
    CDeviceConnection nobody(91, "127.0.0.1", freePort);
    EXPECT_EQ(nobody.auxTransact(request, slot, nullptr, 200), ScopeNoConnection);

    // Without keepOpen the socket is closed after the exchange.
    ScriptedModule module(Packet(0x12, 0x20, 254, {7, 1}), false);
    CDeviceConnection link(91, "127.0.0.1", module.port());
    link.keepOpen = false;
    EXPECT_EQ(link.auxTransact(request, slot, nullptr, 400), ScopeSuccess);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->dataCount, 2);
    EXPECT_EQ(link.socket, -1);
}
