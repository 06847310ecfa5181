/*
 * Wraps the system's socket calls and the HTTP client so that callers deal in plain descriptors,
 * counts and buffers. A TCP link runs from TcpConnect through SendAll and ReceiveAvailable to
 * CloseSocket, and the caller owns the descriptor in between, as it does with UdpSocket. The
 * broadcast and receive functions instead open and close a socket of their own within one call.
 * They share the settings held by GetBroadcastSettings, which decide the target address and the
 * interface of a query.
 */
#include "SocketUtilities.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <URLError.h>
#include <URLSession.h>

#include "EngineStrings.h"

double GetTimeMs()
{
    // This is wall-clock time, so setting the clock moves it; the wait in UdpBroadcastAndReceive
    // runs on the steady clock instead.
    timeval now{};
    gettimeofday(&now, nullptr);
    return now.tv_sec * 1000.0 + now.tv_usec / 1000.0;
}

void SleepMs(double ms)
{
    if (ms > 0) usleep(static_cast<useconds_t>(ms * 1000.0));
}

time_t GetLocalTimeParts(struct tm* out)
{
    const time_t now = time(nullptr);
    if (out) {
        localtime_r(&now, out);
        // The fields leave the ranges that mktime and strftime expect: year 124 becomes 2024 and
        // January goes from 0 to 1. Undo this before passing the struct to them.
        out->tm_year += 1900;
        out->tm_mon += 1;
        out->tm_wday += 1;
        out->tm_yday += 1;
    }
    return now;
}

int ResolveHostIPv4(const char* text, in_addr* out, int maxCount)
{
    if (!text || !out || maxCount < 1) return 0;
    if (inet_pton(AF_INET, text, out) == 1) {
        printf("Literal IPv4: %s\n", text);
        return 1;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int error = getaddrinfo(text, nullptr, &hints, &list);
    if (error != 0) {
        printf("getaddrinfo failed: %s\n", gai_strerror(error));
        return 0;
    }
    int count = 0;
    for (addrinfo* a = list; a && count < maxCount; a = a->ai_next) {
        if (a->ai_family != AF_INET) continue;
        out[count] = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr;
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &out[count], dotted, sizeof dotted);
        printf("Resolved IPv4: %s\n", dotted);
        count++;
    }
    freeaddrinfo(list);
    return count;
}

bool AddressToText(in_addr address, std::string& out, bool reverse)
{
    char dotted[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address, dotted, sizeof dotted)) return false;
    // Set before the reverse lookup, so out holds the dotted text even when the lookup fails and
    // the result is false.
    out = dotted;
    if (!reverse) return true;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = address;
    char name[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, name, sizeof name, nullptr, 0, NI_NAMEREQD) != 0)
        return false;
    out = name;
    return true;
}

static void SetBlocking(int s, bool blocking)
{
    const int flags = fcntl(s, F_GETFL, 0);
    fcntl(s, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

int TcpConnect(in_addr address, uint16_t port, int timeoutSeconds)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr = address;
    if (timeoutSeconds <= 0) {
        if (connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return s;
        close(s);
        return -1;
    }
    // Non-blocking mode makes connect return at once, so that select can limit the wait; a
    // time-out of 0 or less, handled above, waits as long as the system does. Blocking mode is set
    // again before the descriptor is returned.
    SetBlocking(s, false);
    if (connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        SetBlocking(s, true);
        return s;
    }
    if (errno == EINPROGRESS) {
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        timeval limit{timeoutSeconds, 0};
        if (select(s + 1, nullptr, &writable, nullptr, &limit) == 1) {
            int pending = 0;
            socklen_t size = sizeof pending;
            // A refused connection also makes the socket writable, so SO_ERROR decides whether it
            // was made.
            if (getsockopt(s, SOL_SOCKET, SO_ERROR, &pending, &size) == 0 && pending == 0) {
                SetBlocking(s, true);
                return s;
            }
        }
    }
    close(s);
    return -1;
}

// Peeks at one byte without taking it: a byte, or nothing to read yet, means alive, while 0 means
// the peer has closed its side. The socket is left in blocking mode, whatever it was before.
bool SocketAlive(int s)
{
    if (s < 0) return false;
    SetBlocking(s, false);
    char byte;
    const ssize_t n = recv(s, &byte, 1, MSG_PEEK);
    // Kept before SetBlocking, whose fcntl calls can change errno.
    const int error = errno;
    SetBlocking(s, true);
    if (n > 0) return true;
    return n < 0 && (error == EAGAIN || error == EWOULDBLOCK);
}

long SendAll(int s, const void* data, size_t length)
{
    const char* p = static_cast<const char*>(data);
    size_t sent = 0;
    while (sent < length) {
        // send may take only part of the data, so the loop goes on from what was sent.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE signal, which
        // by default ends the process.
        const ssize_t n = send(s, p + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0) return -1;
        sent += static_cast<size_t>(n);
    }
    return static_cast<long>(sent);
}

// Asks the system how many bytes are waiting and requests no more than that, so recv has no need
// to wait. With 300 waiting and a limit of 200 it returns 200 and leaves 100. Without a buffer it
// returns the number waiting and reads nothing. A result of 0 can mean no data yet or a closed
// peer; SocketAlive tells them apart.
long ReceiveAvailable(int s, void* buffer, size_t limit)
{
    int waiting = 0;
    if (ioctl(s, FIONREAD, &waiting) < 0) return -1;
    if (!buffer) return waiting;
    char* p = static_cast<char*>(buffer);
    size_t total = 0;
    while (waiting > 0 && total < limit) {
        const size_t want = std::min(static_cast<size_t>(waiting), limit - total);
        const ssize_t n = recv(s, p + total, want, 0);
        if (n < 0) return -1;
        if (n == 0) break;
        total += static_cast<size_t>(n);
        if (ioctl(s, FIONREAD, &waiting) < 0) return -1;
    }
    return static_cast<long>(total);
}

void CloseSocket(int s)
{
    if (s < 0) return;
    shutdown(s, SHUT_RDWR);
    close(s);
}

// Example: "scope:8080/a" gives host "scope", port 8080 and path "/a"; "scope/a" gives port 80.
// scheme keeps the caller's value when there is no "://", and port when no slash follows the host,
// so both need a value before the call.
void SplitURL(const std::string& url, std::string& scheme, std::string& host, std::string& path, uint16_t& port)
{
    std::string rest = url;
    const size_t mark = url.find("://");
    if (mark != std::string::npos) {
        scheme = url.substr(0, mark);
        rest = url.substr(mark + 3);
    }
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) {
        host = rest;
        path = "/";
        return;
    }
    const size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        port = static_cast<uint16_t>(strtoul(rest.c_str() + colon + 1, nullptr, 10));
        host = rest.substr(0, colon);
    } else {
        port = 80;
        host = rest.substr(0, slash);
    }
    path = rest.substr(slash);
}

int HttpStatusCode(const char* header)
{
    const char* p = strstr(header, "HTTP/1.1 ");
    if (!p) p = strstr(header, "HTTP/1.0 ");
    // Skips the nine characters before the code: "HTTP/1.1 404 Not Found" gives 404, and a text
    // without a status line gives 0.
    return p ? atoi(p + 9) : 0;
}

long HttpContentLength(const char* header)
{
    const char* p = strstr(header, "Content-Length: ");
    return p ? atol(p + 16) : -1;
}

void BoundDeviceRequest(net::HTTPRequest& request, int timeoutSeconds)
{
    const double seconds = std::max(1, timeoutSeconds);
    request.timeout = seconds;
    request.resourceTimeout = seconds;
    request.maxResponseBytes = kMaxDeviceReplyBytes;
    request.maxRedirects = 0;
}

char* HttpGetRange(const std::string& url, long rangeStart, long rangeEnd, char* header, size_t headerCapacity,
                   int* status, char* body, long* bodyLength, int timeoutSeconds)
{
    // With a body buffer the caller's length on entry is the buffer's size (0: unknown, then the
    // reply's own length decides); the body never runs past it.
    const long bodyCapacity = body ? *bodyLength : 0;
    net::HTTPRequest request("GET", url);
    // HTTP ranges include both ends: 0 and 99 ask for 100 bytes. The -1 values from HttpGet fail
    // this test, so it sends no Range header.
    if (rangeStart >= 0 && rangeStart < rangeEnd)
        request.header("Range", "bytes=" + std::to_string(rangeStart) + "-" + std::to_string(rangeEnd));
    BoundDeviceRequest(request, timeoutSeconds);
    const net::URLSession::Result result = net::URLSession::perform(std::move(request));
    // Copied before the checks below, so the caller gets whatever header text came even when the
    // request failed.
    if (header && headerCapacity > 0) SafeStrCopy(header, result.response.headerText.c_str(), headerCapacity);
    // No whole reply (none in time, one cut short of its length, one too large): no status.
    if (result.error && result.error->domain == net::URLError::kDomain) {
        *status = -1;
        *bodyLength = 0;
        return nullptr;
    }
    *status = static_cast<int>(result.response.statusCode);
    *bodyLength = 0;
    if ((*status != 200 && *status != 206) || result.response.body.empty()) return nullptr;
    size_t length = result.response.body.size();
    if (body) {
        // One byte is held back for the terminator: a buffer of 100 keeps 99 bytes of a body of
        // 250. With size 0 the whole body is copied, so the buffer must hold it and one byte more.
        const size_t room = bodyCapacity > 0 ? static_cast<size_t>(bodyCapacity) - 1 : length;
        length = std::min(length, room);
    } else {
        body = static_cast<char*>(malloc(length + 1));
        if (!body) return nullptr;
    }
    memcpy(body, result.response.body.data(), length);
    body[length] = '\0';
    *bodyLength = static_cast<long>(length);
    return body;
}

char* HttpGet(const std::string& url, char* header, size_t headerCapacity, int* status, char* body, long* bodyLength,
              int timeoutSeconds)
{
    return HttpGetRange(url, -1, -1, header, headerCapacity, status, body, bodyLength, timeoutSeconds);
}

BroadcastSettings& GetBroadcastSettings()
{
    // Built on first use and returned by reference, so a change made through it applies to later
    // broadcasts.
    static BroadcastSettings settings;
    return settings;
}

int UdpSocket(const char* address, uint16_t port)
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return -1;
    // Without an address or a port the socket stays unbound, and the system picks a local port at
    // the first send.
    if (address && port) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        if (inet_pton(AF_INET, address, &sa.sin_addr) != 1 ||
            bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            close(s);
            return -1;
        }
    }
    return s;
}

namespace {

// A UDP socket with address and port reuse and broadcast allowed; -1 when none can be made.
int ReusableBroadcastUdpSocket()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return -1;
    const int on = 1;
    // The reuse options have to be set before bind, where they are applied; without SO_BROADCAST a
    // send to a broadcast address is refused.
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(s, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    return s;
}

// Such a socket bound to any local address at port; -1 when it cannot be bound.
int BoundListeningUdpSocket(uint16_t port)
{
    const int s = ReusableBroadcastUdpSocket();
    if (s < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // On Linux a socket bound to a single host address does not receive broadcasts.
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Receives one datagram on s (see UdpReceive); s stays open.
int ReceiveOneDatagram(int s, char* buffer, size_t capacity, size_t* length, char* sender, size_t senderCapacity,
                       int timeoutMs)
{
    if (!buffer || capacity < 1 || !length) return -1;
    // Below 1 no limit is set, and a fresh socket waits until a datagram comes. 2500 gives 2
    // seconds and 500000 microseconds.
    if (timeoutMs >= 1) {
        timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t n = recvfrom(s, buffer, capacity - 1, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (n < 0) return -1;
    buffer[n] = '\0';
    *length = static_cast<size_t>(n);
    if (sender && senderCapacity > 0) {
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, dotted, sizeof dotted);
        snprintf(sender, senderCapacity, "%s", dotted);
    }
    return 0;
}

void TieToBroadcastInterface(int s)
{
    // Tying the socket to the named interface needs privileges on Linux; without them the local
    // address the query leaves from still chooses the interface.
    const BroadcastSettings& settings = GetBroadcastSettings();
    if (!settings.interfaceName.empty())
        setsockopt(s, SOL_SOCKET, SO_BINDTODEVICE, settings.interfaceName.c_str(),
                   static_cast<socklen_t>(settings.interfaceName.size()));
}

bool BroadcastTarget(uint16_t port, sockaddr_in* target)
{
    *target = sockaddr_in{};
    target->sin_family = AF_INET;
    target->sin_port = htons(port);
    return inet_pton(AF_INET, GetBroadcastSettings().address.c_str(), &target->sin_addr) == 1;
}

}  // namespace

int UdpBroadcast(const char* localAddress, uint16_t port, const void* data, size_t length)
{
    const int s = ReusableBroadcastUdpSocket();
    if (s < 0) return -1;
    TieToBroadcastInterface(s);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    sockaddr_in target{};
    int result = -1;
    // Each step runs only if the one before succeeded, ending with a send of the whole message.
    // Source and target share the port, so an answer sent back to the source port can be heard by
    // UdpReceive on it.
    if (localAddress && inet_pton(AF_INET, localAddress, &local.sin_addr) == 1 && BroadcastTarget(port, &target) &&
        bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        sendto(s, data, length, 0, reinterpret_cast<sockaddr*>(&target), sizeof target) == static_cast<ssize_t>(length))
        result = 0;
    close(s);
    return result;
}

int UdpReceive(uint16_t port, char* buffer, size_t capacity, size_t* length, char* sender, size_t senderCapacity,
               int timeoutMs)
{
    const int s = BoundListeningUdpSocket(port);
    if (s < 0) return -1;
    const int result = ReceiveOneDatagram(s, buffer, capacity, length, sender, senderCapacity, timeoutMs);
    close(s);
    return result;
}

int UdpBroadcastAndReceive(const char* localAddress, uint16_t port, const void* query, size_t queryLength, char* buffer,
                           size_t capacity, size_t* length, char* sender, size_t senderCapacity, int timeoutMs,
                           const std::function<bool(const char* datagram, size_t length)>& isAnswer)
{
    in_addr source{};
    sockaddr_in target{};
    if (!localAddress || inet_pton(AF_INET, localAddress, &source) != 1 || !BroadcastTarget(port, &target)) return -1;
    const int s = BoundListeningUdpSocket(port);
    if (s < 0) return -1;
    TieToBroadcastInterface(s);
    // The socket listens on every local address, so the query names the address it leaves from
    // (and through it the interface) in the message itself.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    iovec part{const_cast<void*>(query), queryLength};
    msghdr message{};
    message.msg_name = &target;
    message.msg_namelen = sizeof target;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    // Must be set before CMSG_FIRSTHDR, which returns null when the length is too small for a
    // header.
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst = source;
    memcpy(CMSG_DATA(header), &info, sizeof info);
    int result = -1;
    if (sendmsg(s, &message, 0) == static_cast<ssize_t>(queryLength)) {
        // One deadline covers the whole wait, so datagrams that are passed over do not extend it:
        // with 1000 ms allowed and an echo after 5, the next receive gets about 995.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 1));
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Less than 1 must not reach ReceiveOneDatagram, which would then set no new limit.
            if (left.count() < 1) break;
            result =
                ReceiveOneDatagram(s, buffer, capacity, length, sender, senderCapacity, static_cast<int>(left.count()));
            if (result != 0) break;
            // The echo is recognised only if the query fits: capacity must exceed queryLength, or
            // the cut copy has another length.
            const bool echo = *length == queryLength && memcmp(buffer, query, queryLength) == 0;
            if (!echo && (!isAnswer || isAnswer(buffer, *length))) break;
            // Running out of time after a refused datagram must report failure. buffer and length
            // then still hold that datagram, so they count only when the result is 0.
            result = -1;
        }
    }
    close(s);
    return result;
}
