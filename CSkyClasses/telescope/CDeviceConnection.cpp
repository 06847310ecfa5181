/*
 * Opens, reuses, talks over and closes the link to one device, through a TCP socket or a share in
 * an INDI server's client. The target is either a URL or an IPv4 address with a port, and setting
 * one clears the other. An exchange runs from sendReceive through transactOnce to transact, which
 * connects if needed, discards old input, sends the command and polls for the reply against one
 * deadline. These steps share the socket, which is -1 when closed, and keepOpen, which decides
 * whether it outlives the exchange.
 */
#include "CDeviceConnection.h"

#include <arpa/inet.h>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "CINDIClient.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

CDeviceConnection::CDeviceConnection() = default;

CDeviceConnection::CDeviceConnection(int32_t protocolId_, const char* host, uint16_t port_) : protocolId(protocolId_)
{
    // A null host leaves the address and port at their defaults, and port_ is then ignored.
    if (host) setHost(host, port_);
}

uint32_t CDeviceConnection::clientId() { return 4030; }

CDeviceConnection::~CDeviceConnection()
{
    // Gives back this link's hold on the shared client, which drops its server connection once no
    // holder is left.
    if (holdsIndiServer_) indiClient()->releaseLink(true);
    closeSocket();
    closeCommLog();
}

void CDeviceConnection::configure(const CDeviceConfig& config)
{
    // Set before the address, because setAddress reads it to decide whether to fetch the INDI
    // client.
    protocolId = config.protocolId;
    if (!config.url.empty())
        setURL(config.url.c_str());
    else
        setHost(config.host, config.port);
}

void CDeviceConnection::setURL(const char* text)
{
    if (!text) return;
    // Closes while the old address is still in place: closeLink finds an INDI client by host and
    // port, which change below.
    if (url != text) closeLink();
    url = text;
    ipAddress.s_addr = 0;
    port = 0;
}

void CDeviceConnection::setHost(const std::string& text, uint16_t port_)
{
    in_addr address{};
    // An empty or unresolvable name ends as address 0; the caller gets no error here.
    if (!text.empty() && ResolveHostIPv4(text.c_str(), &address, 1) < 1) address.s_addr = 0;
    setAddress(address, port_);
}

void CDeviceConnection::setAddress(in_addr address, uint16_t port_)
{
    if (socket >= 0 && (address.s_addr != ipAddress.s_addr || port_ != port)) closeLink();
    ipAddress = address;
    port = port_;
    url.clear();
    // Points the shared client of the new server at it (the registry makes it on first use).
    if (isConfigured() && protocolId == 1001) indiClient();
}

// Unconfigured means all three at once: address 0, port 65535 and no URL. A link set by URL
// therefore counts as configured although setURL zeroes its address and port.
bool CDeviceConnection::isConfigured() const { return !(ipAddress.s_addr == 0 && port == 65535 && url.empty()); }

// A link set by URL reports 0, since hostText already carries the port of the URL.
uint16_t CDeviceConnection::linkPort() const { return ipAddress.s_addr != 0 ? port : 0; }

std::string CDeviceConnection::hostText() const
{
    if (!url.empty()) {
        std::string scheme, host, path;
        uint16_t urlPort = 0;
        SplitURL(url, scheme, host, path, urlPort);
        // A host that already contains a colon is left as it is. Host "mount" with port 11111
        // gives "mount:11111".
        if (!host.empty() && host.find(':') == std::string::npos && urlPort != 0) host += ":" + std::to_string(urlPort);
        if (!host.empty()) return host;
    }
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &ipAddress, dotted, sizeof dotted);
    return dotted;
}

std::string CDeviceConnection::makeURL(bool withPort, const char* scheme) const
{
    std::string text;
    if (scheme && *scheme) text = std::string(scheme) + "://";
    text += hostText();
    // After setURL the port is 0, so the port that hostText took from the URL is not appended
    // twice.
    if (withPort && port != 0) text += ":" + std::to_string(port);
    return text;
}

// Whole seconds, rounded down but at least one: 2999 ms gives 2, and 500 ms gives 1 instead of 0.
int CDeviceConnection::connectSeconds() const { return std::max<int>(1, static_cast<int>(timeoutMs / 1000)); }

void CDeviceConnection::closeSocket()
{
    if (socket >= 0) CloseSocket(socket);
    socket = -1;
}

int CDeviceConnection::openLink(long baud, char parity, long dataBits, long stopBits)
{
    if (protocolId == 91) {
        socket = TcpConnect(ipAddress, port, connectSeconds());
        return socket < 0 ? ScopeNoConnection : ScopeSuccess;
    }
    if (protocolId == 1001) return openIndiLink();
    if (!isConfigured()) return ScopeLinkNotConfigured;
    if (socket >= 0) return ScopeNoConnection;
    // A serial bridge applies these settings to its serial port; any other device ignores the
    // request (its reply and status are not used).
    char query[128];
    // With 9600, 'N', 8 and 1 this asks for "/setserial?baud=9600&parity=N&data=8&stop=1".
    snprintf(query, sizeof query, "/setserial?baud=%ld&parity=%c&data=%ld&stop=%ld", baud, parity, dataBits, stopBits);
    int status = 0;
    long bodyLength = 0;
    char* body = HttpGet(makeURL(false, "http") + query, nullptr, 0, &status, nullptr, &bodyLength,
                         static_cast<int>(timeoutMs / 1000));
    free(body);
    socket = TcpConnect(ipAddress, port, connectSeconds());
    return socket < 0 ? ScopeNoConnection : ScopeSuccess;
}

int CDeviceConnection::closeLink()
{
    if (protocolId == 1001) {
        // Called even when this link holds nothing: the holder count then stays as it is, and the
        // server is disconnected only if no other link holds it. Clearing the flag keeps the
        // destructor from giving the hold back twice.
        indiClient()->releaseLink(holdsIndiServer_);
        holdsIndiServer_ = false;
        return ScopeSuccess;
    }
    closeSocket();
    return ScopeSuccess;
}

int CDeviceConnection::ensureOpen()
{
    // A socket the peer has dropped still has a descriptor number, so it is probed before reuse
    // and closed before a new one replaces it.
    if (socket >= 0 && SocketAlive(socket)) return ScopeSuccess;
    closeSocket();
    socket = TcpConnect(ipAddress, port, connectSeconds());
    return socket < 0 ? ScopeNoConnection : ScopeSuccess;
}

int CDeviceConnection::testConnection()
{
    // Leaves the link closed whatever the outcome, even if it was open before the test.
    const int result = ensureOpen();
    closeSocket();
    return result;
}

int CDeviceConnection::drainInput() { return drainInput(GetTimeMs() + timeoutMs); }

int CDeviceConnection::drainInput(double deadline)
{
    // A mount that floods the line would keep a plain "read until empty" going for ever: the
    // draining ends at the exchange's deadline too, and the rest of the flood spoils the reply.
    char scratch[256];
    // Reads at least once, even when the deadline has already passed.
    do {
        const long n = ReceiveAvailable(socket, scratch, sizeof scratch);
        if (n < 0) return ScopeReadFailed;
        if (n == 0) return ScopeSuccess;
    } while (GetTimeMs() < deadline);
    return ScopeSuccess;
}

int CDeviceConnection::flushInput()
{
    // Does not connect by itself: a fresh connection would have nothing to flush.
    if (socket < 0) return ScopeLinkNotConfigured;
    return drainInput();
}

// A null command only reads, and a commandLength of 0 means a null-terminated command. A negative
// replyLength asks for up to that many bytes and accepts fewer at the deadline: -10 with 4 bytes
// received succeeds, while 10 with 4 times out. A terminator of 0 means the reply ends by length
// alone.
int CDeviceConnection::transact(const char* command, size_t commandLength, char* reply, int replyLength,
                                char terminator, uint32_t timeout)
{
    // One deadline for the whole exchange: a mount that trickles a byte now and then cannot hold
    // the caller past it.
    const double deadline = GetTimeMs() + timeout;
    int result = ensureOpen();
    if (result != ScopeSuccess) return result;
    if (command) {
        // Late bytes of an earlier exchange would otherwise be taken for the start of this reply.
        if (drainInput(deadline) != ScopeSuccess) {
            if (!keepOpen) closeSocket();
            return ScopeReadFailed;
        }
        if (commandLength == 0) commandLength = strlen(command);
        if (commandLength != 0) {
            const long sent = SendAll(socket, command, commandLength);
            const bool whole = sent == static_cast<long>(commandLength);
            if (commLogFlags & LogSent)
                logData(commLogFlags & ~LogReceived, command, static_cast<long>(commandLength),
                        whole ? 0 : ScopeShortSend);
            if (!whole) {
                if (!keepOpen) closeSocket();
                return ScopeShortSend;
            }
        }
    }
    // No reply is expected, so success here means only that the command was sent.
    if (replyLength == 0) {
        if (!keepOpen) closeSocket();
        return ScopeSuccess;
    }
    const int wanted = replyLength < 0 ? -replyLength : replyLength;
    int count = 0;
    result = ScopeTimedOut;
    while (true) {
        char byte;
        // Reads one byte at a time so that nothing after the terminator is consumed, and without
        // blocking so that the deadline can be checked between tries.
        const ssize_t n = recv(socket, &byte, 1, MSG_DONTWAIT);
        if (n == 1) {
            reply[count++] = byte;
            if (terminator != 0 && byte == terminator) {
                result = ScopeSuccess;
                break;
            }
            if (count == wanted) {
                // A reply that fills its buffer without the terminator it should end with is no
                // reply of the command.
                result = terminator != 0 ? ScopeBadReply : ScopeSuccess;
                break;
            }
            // Skips the clock while bytes are waiting; the loop still ends, because count stops at
            // wanted.
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // The peer closed the connection or the read failed: nothing more will come.
            result = ScopeReadFailed;
            break;
        }
        if (GetTimeMs() >= deadline) {
            result = (replyLength < 0 && count > 0) ? ScopeSuccess : ScopeTimedOut;
            break;
        }
        SleepMs(1);
    }
    // Callers hand a buffer one longer than the reply: it is always a string when they read it.
    if (replyLength > 0) reply[count] = '\0';
    if (commLogFlags & LogReceived) logData(commLogFlags & ~LogSent, reply, count, result);
    // A failed socket is closed even with keepOpen, so that the next ensureOpen connects anew.
    if (result == ScopeReadFailed) closeSocket();
    if (!keepOpen) closeSocket();
    return result;
}

int CDeviceConnection::transactOnce(const char* command, size_t commandLength, char* reply, int replyLength,
                                    char terminator, uint32_t timeout)
{
    // A socket that is already open may be used even without a configured address.
    if (!isConfigured() && socket < 0) return ScopeLinkNotConfigured;
    return transact(command, commandLength, reply, replyLength, terminator, timeout);
}

int CDeviceConnection::sendReceive(const char* command, size_t commandLength, char* reply, int replyLength,
                                   char terminator)
{
    int result = ScopeSuccess;
    // retries counts all attempts, not the extra ones, and each has its own time-out: 3 attempts
    // at 3000 ms can wait about 9 seconds for replies. The last failure is the one returned.
    for (int attempt = 0; attempt < retries; attempt++) {
        result = transactOnce(command, commandLength, reply, replyLength, terminator, timeoutMs);
        if (result == ScopeSuccess) break;
    }
    return result;
}

int CDeviceConnection::openCommLog(const char* path)
{
    // A second log is refused until closeCommLog; opening a file empties it.
    if (commLog) return ScopeLogCannotOpen;
    if (strcmp(path, "stdout") == 0)
        commLog = stdout;
    else if (strcmp(path, "stderr") == 0)
        commLog = stderr;
    else
        commLog = fopen(path, "w");
    return commLog ? ScopeSuccess : ScopeLogCannotOpen;
}

void CDeviceConnection::closeCommLog()
{
    // The standard streams belong to the whole program and stay open.
    if (commLog && commLog != stdout && commLog != stderr) fclose(commLog);
    commLog = nullptr;
}

// Callers clear the bit of the other direction first, because LogSent wins when both are set: the
// default 15 without LogReceived is 13, a "Sent" record with time and error.
int CDeviceConnection::logData(uint32_t flags, const void* data, long length, int error)
{
    if (!data) return -1;
    if (!commLog) return 0;
    if (flags & (LogSent | LogReceived)) {
        fputs((flags & LogSent) ? "Sent" : "Received", commLog);
        fputs((flags & LogBinary) ? " Binary" : " ASCII", commLog);
        if (flags & LogTime) {
            struct tm t {};
            GetLocalTimeParts(&t);
            fprintf(commLog, " at %04d/%02d/%02d %02d:%02d:%02d", t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min,
                    t.tm_sec);
        }
        if (flags & LogError) fprintf(commLog, " with error %d", error);
        fputs(":\n", commLog);
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (flags & LogBinary) {
        // Binary data is written as decimal numbers, so '#' appears as "35 ".
        for (long i = 0; i < length; i++) fprintf(commLog, "%d ", bytes[i]);
        fputc('\n', commLog);
    } else if (length > 0) {
        fwrite(bytes, 1, static_cast<size_t>(length), commLog);
        fputc('\n', commLog);
    }
    // Flushed per record, so that the log is up to date if the program ends abruptly.
    fflush(commLog);
    return 0;
}
