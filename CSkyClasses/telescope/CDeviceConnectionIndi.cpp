// The INDI side of the device link: the server connection through the shared client of the
// link's server, and the list of the server's telescopes.
#include "CDeviceConnection.h"
#include "CINDIClient.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

CINDIClient* CDeviceConnection::indiClient() const { return GetIndiClient(hostText(), linkPort()); }

int CDeviceConnection::openIndiLink()
{
    CINDIClient* client = indiClient();
    const int seconds = static_cast<int>(timeoutMs / 1000);
    if (!client->isServerConnected() && !client->connectWithTimeout(seconds)) return ScopeNoConnection;
    // The server announces its devices on the client's own thread once connected.
    for (int waited = 0; client->deviceCount() == 0; waited++) {
        if (waited >= seconds * retries) return ScopeBadReply;
        SleepMs(1000);
    }
    if (!holdsIndiServer_) {
        client->holdLink();
        holdsIndiServer_ = true;
    }
    return ScopeSuccess;
}

int CDeviceConnection::findIndiTelescopes(std::vector<CDeviceConfig>& out)
{
    CINDIClient* client = indiClient();
    if (!client->isServerConnected() && !client->connectWithTimeout(static_cast<int>(timeoutMs / 1000)))
        return ScopeNoConnection;
    client->findDevices("telescope", out, static_cast<int>(timeoutMs));
    return ScopeSuccess;
}
