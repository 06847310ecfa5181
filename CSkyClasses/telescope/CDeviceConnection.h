// The transport under every device: a TCP socket to a mount or a serial bridge, or HTTP requests
// to a REST device. Drivers build their commands and parse replies; they reach the wire only
// through the operations here, which never block longer than their time-outs.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <nlohmann/json_fwd.hpp>

#include "CDeviceConfig.h"

class AuxSend;
class AuxRecv;
class CINDIClient;

class CDeviceConnection {
public:
    // Communication-log flag bits.
    enum : uint32_t { LogSent = 1, LogReceived = 2, LogTime = 4, LogError = 8, LogBinary = 16 };

    CDeviceConnection();
    CDeviceConnection(int32_t protocolId, const char* host, uint16_t port);
    virtual uint32_t clientId();
    virtual ~CDeviceConnection();
    virtual void configure(const CDeviceConfig& config);

    void setURL(const char* text);
    void setHost(const std::string& text, uint16_t port);
    void setAddress(in_addr address, uint16_t port);
    uint16_t linkPort() const;
    std::string hostText() const;
    std::string makeURL(bool withPort, const char* scheme) const;
    bool isConfigured() const;

    int openLink(long baud, char parity, long dataBits, long stopBits);
    int closeLink();
    int ensureOpen();
    int testConnection();
    // Discards the bytes waiting on the socket, until none waits or the deadline (GetTimeMs) passes.
    int drainInput();
    int drainInput(double deadline);
    int flushInput();

    // One exchange with one deadline, timeoutMs after it starts. reply holds |replyLength| + 1
    // bytes: a positive length's reply is always terminated. A reply that fills replyLength bytes
    // without the terminator (when one is given) is a bad reply.
    int transact(const char* command, size_t commandLength, char* reply, int replyLength, char terminator,
                 uint32_t timeoutMs);
    int sendReceive(const char* command, size_t commandLength, char* reply, int replyLength, char terminator);
    int transactOnce(const char* command, size_t commandLength, char* reply, int replyLength, char terminator,
                     uint32_t timeoutMs);
    // One AUX bus exchange through a Wi-Fi module: the request out, then the first valid reply of
    // its destination to its command into replySlot (and, for the camera's star list, the block
    // that follows into bulkBuffer of 1024 bytes). The deadline is fixed for the whole exchange.
    int auxTransact(const AuxSend& request, std::unique_ptr<AuxRecv>& replySlot, uint8_t* bulkBuffer,
                    uint32_t timeoutMs);

    // REST requests: GET, or PUT with the parameters form-encoded.
    std::string httpRequest(const std::string& path, int* status, int* httpCode,
                            const std::map<std::string, std::string>* parameters, bool withPort);
    // A GET whose body is copied into buffer (at most bufferLength - 1 characters, always
    // terminated when bufferLength > 0); returns the request's status.
    int httpGetText(const std::string& path, char* buffer, size_t bufferLength, bool withPort);
    nlohmann::json alpacaRequest(const std::string& path, std::map<std::string, std::string>* parameters, int* status);
    int checkAlpacaApiVersion();
    nlohmann::json alpacaManagementGet(const char* name, int* status);
    int listConfiguredDevices(std::vector<CDeviceConfig>& out, int32_t autoDetectType);
    int findAlpacaDevices(const std::string& deviceType, std::vector<CDeviceConfig>& out, int32_t autoDetectType);

    // INDI servers: the shared client of this link's server, and the server's telescopes.
    CINDIClient* indiClient() const;
    int findIndiTelescopes(std::vector<CDeviceConfig>& out);

    int openCommLog(const char* path);
    void closeCommLog();
    int logData(uint32_t flags, const void* data, long length, int error);

    uint32_t timeoutMs = 3000;
    uint16_t retries = 1;
    FILE* commLog = nullptr;
    uint32_t commLogFlags = 15;
    std::string url;
    in_addr ipAddress{};
    uint16_t port = 0;
    int socket = -1;
    bool keepOpen = true;
    std::string lastErrorMessage;
    int32_t lastErrorNumber = 0;
    int32_t protocolId = 0;
    uint32_t apiVersion = 1;
    bool apiChecked = false;
    bool apiSupported = false;
    std::atomic<bool> connected{false};
    char firmwareVersion[8] = {};

protected:
    void closeSocket();
    int openIndiLink();

private:
    int connectSeconds() const;

    bool holdsIndiServer_ = false;  // this link counts among the INDI client's holders
};
