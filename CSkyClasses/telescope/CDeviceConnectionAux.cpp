// The AUX bus exchange of the device link: one request packet out, then the reply read byte by
// byte against a deadline fixed for the whole exchange.
#include <cerrno>
#include <sys/socket.h>

#include "AuxRecv.h"
#include "AuxReplyReader.h"
#include "AuxSend.h"
#include "CDeviceConnection.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

int CDeviceConnection::auxTransact(const AuxSend& request, std::unique_ptr<AuxRecv>& replySlot, uint8_t* bulkBuffer,
                                   uint32_t timeout)
{
    const double deadline = GetTimeMs() + timeout;
    int result = ensureOpen();
    if (result == ScopeSuccess) result = drainInput(deadline);
    if (result != ScopeSuccess) {
        if (!keepOpen) closeSocket();
        return result;
    }
    const long wanted = static_cast<long>(request.wireLength());
    const long sent = SendAll(socket, request.wire(), static_cast<size_t>(wanted));
    if (commLogFlags & LogSent)
        logData(commLogFlags & ~LogReceived, request.wire(), wanted, sent == wanted ? 0 : ScopeShortSend);
    if (sent != wanted) {
        if (!keepOpen) closeSocket();
        return ScopeShortSend;
    }

    AuxReplyReader reader(request, replySlot, bulkBuffer);
    result = ScopeTimedOut;
    while (true) {
        uint8_t byte;
        const ssize_t n = recv(socket, &byte, 1, MSG_DONTWAIT);
        if (n == 1) {
            const AuxReplyReader::Step step = reader.feed(byte);
            if (step == AuxReplyReader::Step::More) continue;
            // A star block that cannot be whole ends the exchange now rather than at the deadline.
            if (step == AuxReplyReader::Step::Done) result = ScopeSuccess;
            break;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // The module closed the connection or the read failed: nothing more will come.
            closeSocket();
            break;
        }
        if (GetTimeMs() >= deadline) break;
        SleepMs(1);
    }
    if (!keepOpen) closeSocket();
    return result;
}
