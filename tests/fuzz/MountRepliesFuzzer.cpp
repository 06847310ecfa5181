// libFuzzer target over the serial telescope drivers' replies: a mount of the protocol the first
// byte picks answers each command with the next piece of the input (pieces end at a 0xFF byte)
// over a socket pair, while the telescope reads its position three times (the GoTo, sync and stop
// paths pause a quarter second for the mount and would starve the fuzzer). Every call must return; a
// position it reports must be a place on the sky. The pure parsers of
// the replies (and the HTTP mount's key=value reader) are fed the whole input as well.
#include "AlpacaReply.h"
#include "AuxReplyReader.h"
#include "AuxSend.h"
#include "CTelescope.h"
#include "EncoderDriver.h"
#include "HttpMountDriver.h"
#include "Lx200Driver.h"
#include "TrekonDriver.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The serial families: LX200 (Meade, Vixen, iOptron early, iOptron, numeric), Trekon, encoder
// boxes, setting-circle computers, ServoCAT, Sky Tracker, Temma, SiTech, TheSkyX.
const uint16_t kProtocols[] = {1, 5, 7, 15, 17, 20, 22, 28, 29, 50, 56, 60, 62, 63, 70, 80, 85};

void Fail(const char* what, int id)
{
    std::fprintf(stderr, "%s (protocol %d)\n", what, id);
    std::abort();
}

// Answers every burst of bytes the telescope sends with the next piece, until told to stop.
class Responder {
public:
    Responder(int socket, std::vector<std::string> pieces) : socket_(socket), pieces_(std::move(pieces))
    {
        thread_ = std::thread([this] { run(); });
    }
    ~Responder()
    {
        stopping_ = true;
        thread_.join();
    }

private:
    void run()
    {
        size_t next = 0;
        char scratch[512];
        while (!stopping_) {
            pollfd watch{socket_, POLLIN, 0};
            if (poll(&watch, 1, 1) <= 0) continue;
            const ssize_t n = recv(socket_, scratch, sizeof scratch, MSG_DONTWAIT);
            if (n <= 0) {
                if (n == 0) return;
                continue;
            }
            if (next < pieces_.size()) {
                const std::string& piece = pieces_[next++];
                if (!piece.empty()) send(socket_, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
    }

    int socket_;
    std::vector<std::string> pieces_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

bool OnTheSky(double ra, double dec)
{
    return std::isfinite(ra) && std::isfinite(dec) && dec >= -M_PI_2 - 1e-9 && dec <= M_PI_2 + 1e-9;
}

void ParsePure(const std::string& text)
{
    const char* s = text.c_str();
    double a = 0, b = 0;
    if (Lx200ParseRa(s, &a) && !(a >= 0 && a < 2 * M_PI + 1e-9)) Fail("right ascension off the sky", 1);
    if (Lx200ParseDec(s, &a) && !std::isfinite(a)) Fail("declination no number", 1);
    for (bool precise : {false, true})
        if (Lx200ParseNumericPosition(s, precise, &a, &b) && !OnTheSky(a, b)) Fail("numeric position off the sky", 20);
    if (TrekonParsePosition(s, &a, &b) && !(std::isfinite(a) && std::isfinite(b))) Fail("Trekon position", 22);
    int c1, c2;
    EncoderParseReadings(s, &c1, &c2);
    if (DscParsePosition(s, &a, &b) && !(a >= 0 && a <= 24 && b >= -90 && b <= 90)) Fail("circles position", 60);
    if (SkyTrackerParsePosition(s, &a, &b) && !(a >= 0 && a <= 24 && b >= -90 && b <= 90)) Fail("tracker", 63);
    HttpMountIsConnected(s);
    // An Alpaca server's reply body: any error number it carries is an int.
    int number = 0;
    std::string message;
    const nlohmann::json reply = AlpacaReadReply(text, &number, &message);
    if (reply.is_null() && number == 0 && !nlohmann::json::accept(text)) Fail("an unreadable Alpaca reply", 1000);
    // The AUX bus's bytes for a position request to the azimuth motor, and for the camera's star
    // block (command 146 to the camera).
    for (const auto& [command, destination] : {std::pair<uint8_t, uint8_t>{1, 16}, {146, 180}}) {
        const AuxSend request(command, 0, nullptr, 32, destination);
        std::unique_ptr<AuxRecv> slot;
        uint8_t bulk[AuxReplyReader::kBulkSize];
        AuxReplyReader reader(request, slot, bulk);
        for (unsigned char c : text)
            if (reader.feed(c) != AuxReplyReader::Step::More) break;
    }
    if (const char* value = HttpMountValue(s, "mount.ra_j2000_hours"))
        if (value < s || value > s + text.size()) Fail("value outside the reply", 87);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    ParsePure(text);

    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (static_cast<unsigned char>(c) == 0xFF)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    {
        Responder mount(pair[1], pieces);
        CTelescope t;
        const uint16_t id = kProtocols[data[0] % (sizeof kProtocols / sizeof kProtocols[0])];
        t.scopeId = id;
        t.protocolId = id;
        // A configured link whose socket is the pair's end; were it closed, a new connection would
        // go to a closed port of this machine.
        inet_pton(AF_INET, "127.0.0.1", &t.ipAddress);
        t.port = 1;
        t.socket = pair[0];
        t.keepOpen = true;
        t.timeoutMs = 3;
        t.retries = 1;
        t.commLogFlags = 0;
        t.mountType = data[0] & 0x80 ? 4 : 2;
        t.setJulianDate(2451545.0 + (data[0] >> 4));
        if (data[0] & 0x40) snprintf(t.firmwareVersion, sizeof t.firmwareVersion, "171001");
        t.raEncoderTicks = t.decEncoderTicks = 9216;
        t.initPointingModelFromTicks();
        double ra = 0, dec = 0;
        for (int round = 0; round < 3; round++)
            if (t.getRaDec(&ra, &dec) == 0 && !OnTheSky(ra, dec)) Fail("position off the sky", id);
        // The pair's end is closed here, unless a failed read closed it already.
        if (t.socket == pair[0]) {
            t.socket = -1;
            close(pair[0]);
        }
    }
    close(pair[1]);
    return 0;
}
