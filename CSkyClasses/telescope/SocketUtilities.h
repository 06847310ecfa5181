// Small IPv4 socket helpers shared by the device link, discovery and the drivers: clocks and
// sleeps, name resolution, TCP connect with a time-out, complete sends and non-blocking reads,
// URL splitting, HTTP GET requests and UDP broadcast send and receive. Results are
// plain values: descriptors, byte counts, -1 for failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include <netinet/in.h>

#include <HTTPRequest.h>

double GetTimeMs();
void SleepMs(double ms);
// The current calendar time; out (when given) receives the local time with the full year and
// the month 1 to 12 (weekday and day of year counted from 1).
time_t GetLocalTimeParts(struct tm* out);

// Up to maxCount IPv4 addresses of a dotted text or a host name; the count found.
int ResolveHostIPv4(const char* text, in_addr* out, int maxCount);
// Dotted text of the address, or its host name by reverse lookup when reverse is true.
bool AddressToText(in_addr address, std::string& out, bool reverse);

int TcpConnect(in_addr address, uint16_t port, int timeoutSeconds);
bool SocketAlive(int socket);
long SendAll(int socket, const void* data, size_t length);
long ReceiveAvailable(int socket, void* buffer, size_t limit);
void CloseSocket(int socket);

void SplitURL(const std::string& url, std::string& scheme, std::string& host, std::string& path, uint16_t& port);

int HttpStatusCode(const char* header);
long HttpContentLength(const char* header);

// HTTP requests go through the platform's HTTP client (libcurl). A device request has one
// deadline of timeoutSeconds (at least 1) for the whole exchange, a largest reply of
// kMaxDeviceReplyBytes and no redirect: a reply cut short of its Content-Length, or larger than
// the bound, is no reply.
constexpr size_t kMaxDeviceReplyBytes = 65535;
void BoundDeviceRequest(net::HTTPRequest& request, int timeoutSeconds);
// A GET (with a Range header when 0 <= rangeStart < rangeEnd). status: the HTTP status, or -1
// when no whole reply arrived. header (when given) receives the reply's header text, cut to
// headerCapacity - 1 characters. bodyLength: on entry the size of body (when one is given; 0
// leaves it to the reply), on return the number of body bytes kept. The body of a 200 or 206
// reply goes into body, cut to fit and terminated, or, without one, into a new buffer of
// bodyLength + 1 bytes that the caller frees; otherwise the result is null and bodyLength 0.
char* HttpGetRange(const std::string& url, long rangeStart, long rangeEnd, char* header, size_t headerCapacity,
                   int* status, char* body, long* bodyLength, int timeoutSeconds);
char* HttpGet(const std::string& url, char* header, size_t headerCapacity, int* status, char* body, long* bodyLength,
              int timeoutSeconds);

// Where broadcasts go. The defaults are the limited broadcast address and the interface "en0";
// tests point both at the loopback interface so that nothing leaves the machine.
struct BroadcastSettings {
    std::string address = "255.255.255.255";
    std::string interfaceName = "en0";
};
BroadcastSettings& GetBroadcastSettings();

int UdpSocket(const char* address, uint16_t port);
int UdpBroadcast(const char* localAddress, uint16_t port, const void* data, size_t length);
int UdpReceive(uint16_t port, char* buffer, size_t capacity, size_t* length, char* sender, size_t senderCapacity,
               int timeoutMs);
// A broadcast query and the wait for its first answer on one socket: the query leaves from
// localAddress at port (as UdpBroadcast sends it) and the answer is received as UdpReceive would,
// but the socket that listens is open before the query goes out, so an answer that comes back at
// once is not lost between a closed sending socket and a listening one not yet bound.
// The socket hears the query itself (a broadcast comes back to every socket of its port on this
// machine) and may hear other datagrams: those that repeat the query, or that isAnswer (when
// given) refuses, are passed over, and the wait goes on until timeoutMs from the start.
// 0 when an answer arrived, -1 when the query could not be sent or none came within timeoutMs.
int UdpBroadcastAndReceive(const char* localAddress, uint16_t port, const void* query, size_t queryLength, char* buffer,
                           size_t capacity, size_t* length, char* sender, size_t senderCapacity, int timeoutMs,
                           const std::function<bool(const char* datagram, size_t length)>& isAnswer = {});
