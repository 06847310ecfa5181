// Mounts that misbehave on 127.0.0.1: silence, a reply without its terminator, a 10 MB flood, a
// reply trickled one byte at a time, a connection closed early and garbage. Every position read
// of the serial (LX200, Temma) and HTTP (HTTP mount, StarBook) drivers must end with the error
// of its protocol within its time-out and a small margin, with memory bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "CTelescope.h"
#include "ScriptedMount.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"
#include "TimingSlack.h"

namespace {

enum class Hostility { Silence, NoTerminator, Flood, Trickle, EarlyClose, Garbage, ShortBody };

const char* NameOf(Hostility h)
{
    switch (h) {
    case Hostility::Silence: return "silence";
    case Hostility::NoTerminator: return "no terminator";
    case Hostility::Flood: return "10 MB flood";
    case Hostility::Trickle: return "1-byte trickle";
    case Hostility::EarlyClose: return "early close";
    case Hostility::Garbage: return "garbage";
    case Hostility::ShortBody: return "short body";
    }
    return "";
}

constexpr size_t kFloodBytes = 10u << 20;

// What a hostile mount sends once it has heard a command: the texts of its protocol.
struct Script {
    std::string wellFormed;  // all but its last byte trickled over and over: never whole
    std::string unterminated;  // sent at once, then nothing
    std::string floodHead;  // sent before the flood of "1"s
    std::string garbage;
    std::string shortBody;  // sent whole, then the connection is closed
};

// One connection at a time; for each, the first bytes received set it off.
class HostileMount {
public:
    HostileMount(Hostility kind, Script script) : kind_(kind), script_(std::move(script))
    {
        listener_ = ListenOnLoopback(&port_);
        thread_ = std::thread([this] { run(); });
    }
    ~HostileMount()
    {
        stopping_ = true;
        thread_.join();
        close(listener_);
    }
    uint16_t port() const { return port_; }

private:
    void run()
    {
        while (!stopping_) {
            pollfd watch{listener_, POLLIN, 0};
            if (poll(&watch, 1, 20) <= 0) continue;
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            fcntl(client, F_SETFL, fcntl(client, F_GETFL, 0) | O_NONBLOCK);
            serve(client);
            close(client);
        }
    }

    // Discards what the client sends; false once it has closed.
    bool drain(int client)
    {
        char scratch[4096];
        for (;;) {
            const ssize_t n = recv(client, scratch, sizeof scratch, 0);
            if (n > 0) continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    bool waitForCommand(int client)
    {
        while (!stopping_) {
            pollfd watch{client, POLLIN, 0};
            if (poll(&watch, 1, 20) > 0) return drain(client);
        }
        return false;
    }

    // Sends all of text unless the client goes or the mount stops.
    bool sendAll(int client, const char* data, size_t length)
    {
        while (length > 0 && !stopping_) {
            const ssize_t n = send(client, data, length, MSG_NOSIGNAL);
            if (n > 0) {
                data += n;
                length -= static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
            pollfd watch{client, POLLOUT, 0};
            poll(&watch, 1, 20);
            if (!drain(client)) return false;
        }
        return length == 0;
    }

    void serve(int client)
    {
        if (!waitForCommand(client)) return;
        switch (kind_) {
        case Hostility::Silence: break;
        case Hostility::EarlyClose: return;
        case Hostility::NoTerminator: sendAll(client, script_.unterminated.data(), script_.unterminated.size()); break;
        case Hostility::Garbage: sendAll(client, script_.garbage.data(), script_.garbage.size()); break;
        case Hostility::ShortBody: sendAll(client, script_.shortBody.data(), script_.shortBody.size()); return;
        case Hostility::Flood: {
            sendAll(client, script_.floodHead.data(), script_.floodHead.size());
            const std::string chunk(64 << 10, '1');
            for (size_t sent = 0; sent < kFloodBytes; sent += chunk.size())
                if (!sendAll(client, chunk.data(), chunk.size())) return;
            break;
        }
        case Hostility::Trickle:
            // The reply's last byte never comes, so only the client's time-out can end the
            // exchange, however late the client gets to read; a deadline restarted by every byte
            // would never end.
            for (size_t i = 0; !stopping_; i = (i + 1) % (script_.wellFormed.size() - 1)) {
                if (!sendAll(client, &script_.wellFormed[i], 1)) return;
                for (int waited = 0; waited < 250 && !stopping_; waited += 10) usleep(10000);
                if (!drain(client)) return;
            }
            return;
        }
        // Then nothing more: wait until the client goes.
        while (!stopping_) {
            pollfd watch{client, POLLIN, 0};
            if (poll(&watch, 1, 20) > 0 && !drain(client)) return;
        }
    }

    Hostility kind_;
    Script script_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

long PeakResidentKilobytesHostileMount()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Driver {
    const char* name;
    uint16_t id;
    uint32_t timeoutMs;
    Script script;
    // The error each hostility must end with; 0: the case does not apply.
    int silence, noTerminator, flood, trickle, earlyClose, garbage, shortBody;

    int expected(Hostility h) const
    {
        switch (h) {
        case Hostility::Silence: return silence;
        case Hostility::NoTerminator: return noTerminator;
        case Hostility::Flood: return flood;
        case Hostility::Trickle: return trickle;
        case Hostility::EarlyClose: return earlyClose;
        case Hostility::Garbage: return garbage;
        case Hostility::ShortBody: return shortBody;
        }
        return 0;
    }
};

// The HTTP texts of a device whose good reply has this body; the short body is cut two bytes
// before its Content-Length.
Script HttpScript(const std::string& body)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return {head + body, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n", "HTTP/1.1 200 OK\r\n\r\n",
            "NOT HTTP AT ALL\r\n\r\n", head + body.substr(0, body.size() - 2)};
}

}  // namespace

TEST(HostileMount, EveryPositionReadEndsWithItsErrorInTime)
{
    const std::string status = "mount.is_connected=true\nmount.ra_j2000_hours=12.5\nmount.dec_j2000_degs=-10.25\n";
    const std::string starBook = "RA=05+34.5&DEC=-12+30.0";
    const Driver drivers[] = {
        {"LX200",
         1,
         1000,
         {"+45*00:00#", std::string(300, '1'), "", "zz:zz:zz#", ""},
         ScopeTimedOut,
         ScopeBadReply,
         ScopeBadReply,
         ScopeTimedOut,
         ScopeReadFailed,
         ScopeBadReply,
         0},
        // The numeric iOptron position: a flood of "1"s used to be read as a place.
        {"LX200 numeric",
         20,
         1000,
         {"+162000000043200000#", std::string(300, '1'), "", "+1620000x0043200000#", ""},
         ScopeTimedOut,
         ScopeBadReply,
         ScopeBadReply,
         ScopeTimedOut,
         ScopeReadFailed,
         ScopeBadReply,
         0},
        {"Temma",
         70,
         1000,
         {"E123456+12345E\n", std::string(300, '1'), "", "Xgarbage\n", ""},
         ScopeTimedOut,
         ScopeBadReply,
         ScopeBadReply,
         ScopeTimedOut,
         ScopeReadFailed,
         ScopeBadReply,
         0},
        // HTTP: no whole reply in time is a time-out; every other broken reply a bad one. The short
        // body sends -10.25 and is cut after -10.2.
        {"HTTP mount", 87, 1000, HttpScript(status), ScopeTimedOut, ScopeTimedOut, ScopeBadReply, ScopeTimedOut,
         ScopeBadReply, ScopeBadReply, ScopeBadReply},
        // The StarBook driver reports every failed request as a bad reply.
        {"StarBook", 75, 1000, HttpScript(starBook), ScopeBadReply, ScopeBadReply, ScopeBadReply, ScopeBadReply,
         ScopeBadReply, ScopeBadReply, ScopeBadReply},
    };
    const long peakBefore = PeakResidentKilobytesHostileMount();
    for (const Driver& d : drivers) {
        for (Hostility h : {Hostility::Silence, Hostility::NoTerminator, Hostility::Flood, Hostility::Trickle,
                            Hostility::EarlyClose, Hostility::Garbage, Hostility::ShortBody}) {
            if (d.expected(h) == 0) continue;
            HostileMount mount(h, d.script);
            CTelescope t;
            t.scopeId = d.id;
            t.protocolId = d.id;
            t.setHost("127.0.0.1", mount.port());
            t.timeoutMs = d.timeoutMs;
            t.retries = 1;
            t.commLogFlags = 0;
            t.keepOpen = false;
            t.connected = true;
            t.lastRA = 1.0;
            t.lastDec = 0.5;
            if (d.id == 20) strcpy(t.firmwareVersion, "171001");
            double ra = 0, dec = 0;
            const double start = GetTimeMs();
            const int result = t.getRaDec(&ra, &dec);
            const double elapsed = GetTimeMs() - start;
            EXPECT_EQ(result, d.expected(h)) << d.name << ", " << NameOf(h);
            // One deadline per exchange: the time-out and a margin for a loaded machine.
            EXPECT_LT(elapsed, d.timeoutMs + kSchedulingSlackMs) << d.name << ", " << NameOf(h);
            // A failed read leaves the last position alone.
            EXPECT_EQ(t.lastRA, 1.0) << d.name << ", " << NameOf(h);
            EXPECT_EQ(t.lastDec, 0.5) << d.name << ", " << NameOf(h);
        }
    }
    // The floods were not kept: replies are bounded (fixed buffers, a capped HTTP body).
    EXPECT_LT(PeakResidentKilobytesHostileMount() - peakBefore, 32L << 10);
}
