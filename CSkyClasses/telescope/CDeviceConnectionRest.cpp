// The REST side of the device link: HTTP requests through the platform's HTTP client, each
// bounded by one deadline and a largest reply, and the ASCOM Alpaca requests and management calls
// built on them.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <nlohmann/json.hpp>

#include <OutsideJSON.h>
#include <URLError.h>
#include <URLSession.h>

#include "AlpacaReply.h"
#include "CDeviceConnection.h"
#include "EngineStrings.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

namespace {

// Percent-encodes every byte except letters, digits and "-_.~", so that a value cannot be split at
// '&' or '=': "A&B=1" becomes "A%26B%3D1", and a space becomes "%20".
std::string FormEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned because isalnum is undefined for negative values and the shift below must
    // give an index from 0 to 15.
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Shared by all links, and atomic so that requests on different threads get different numbers; the
// first is 1.
std::atomic<uint32_t> gTransactionCounter{0};

// The result code of a request that failed on the wire: no connection, no whole reply in time,
// or a reply that is no reply (too large, cut short, not HTTP: libcurl calls a reply without a
// status line an unsupported protocol).
int DeviceRequestStatus(const fnd::Error& error)
{
    switch (error.code) {
    case net::URLError::kCannotConnectToHost:
    case net::URLError::kCannotFindHost:
    case net::URLError::kBadURL: return ScopeNoConnection;
    case net::URLError::kTimedOut: return ScopeTimedOut;
    default: return ScopeBadReply;
    }
}

}  // namespace

// A non-null parameters map makes it a PUT, even when empty. status and httpCode must not be null.
// The body is returned for refusals too, so callers have to look at status and not at whether text
// came back.
std::string CDeviceConnection::httpRequest(const std::string& path, int* status, int* httpCode,
                                           const std::map<std::string, std::string>* parameters, bool withPort)
{
    *status = 0;
    *httpCode = 0;
    if (!isConfigured()) {
        *status = ScopeLinkNotConfigured;
        return {};
    }
    // This local hides the member url, which makeURL has already taken into account.
    const std::string url = makeURL(withPort, "http") + path;
    if (commLogFlags & LogSent) {
        logData(commLogFlags & ~LogReceived, url.data(), static_cast<long>(url.size()), 0);
        if (parameters)
            for (const auto& [key, value] : *parameters) {
                const std::string line = key + ": " + value;
                logData(commLogFlags & ~LogReceived, line.data(), static_cast<long>(line.size()), 0);
            }
    }
    net::HTTPRequest request(parameters ? "PUT" : "GET", url);
    if (parameters) {
        // The map is sorted, so the pairs go out in key order, for example
        // "ClientID=4030&ClientTransactionID=7&Tracking=true".
        for (const auto& [key, value] : *parameters) {
            if (!request.body.empty()) request.body += '&';
            request.body += FormEncode(key) + "=" + FormEncode(value);
        }
        request.header("Content-Type", "application/x-www-form-urlencoded");
    }
    BoundDeviceRequest(request, std::max<int>(1, static_cast<int>(timeoutMs / 1000)));
    const net::URLSession::Result result = net::URLSession::perform(std::move(request));
    *httpCode = static_cast<int>(result.response.statusCode);
    std::string reply;
    // Only errors of the URL domain count as wire failures, and their body is dropped. Anything
    // else is judged by its HTTP code below.
    if (result.error && result.error->domain == net::URLError::kDomain) {
        *status = DeviceRequestStatus(*result.error);
    } else {
        // A whole reply, whatever its status: a REST device explains a refusal in its body.
        reply = result.response.body;
        // Even other success codes such as 204 count as a bad reply.
        if (*httpCode != 200) *status = ScopeBadReply;
    }
    if ((commLogFlags & LogReceived) && !reply.empty())
        logData(commLogFlags & ~LogSent, reply.data(), static_cast<long>(reply.size()), *status);
    return reply;
}

// After a wire failure the buffer receives an empty string; after a refusal it receives the
// device's explanation together with a nonzero status.
int CDeviceConnection::httpGetText(const std::string& path, char* buffer, size_t bufferLength, bool withPort)
{
    int status = 0, httpCode = 0;
    const std::string body = httpRequest(path, &status, &httpCode, nullptr, withPort);
    if (buffer && bufferLength > 0) SafeStrCopy(buffer, body.c_str(), bufferLength);
    return status;
}

// errorMessage is written only when there is an error, so the caller clears it beforehand. A reply
// without a numeric ErrorNumber counts as free of errors.
nlohmann::json AlpacaReadReply(const std::string& body, int* errorNumber, std::string* errorMessage)
{
    *errorNumber = 0;
    const nlohmann::json reply = fnd::parseOutsideJSON(body);
    if (reply.is_discarded()) {
        *errorNumber = ScopeBadReply;
        *errorMessage = "The reply is not JSON, or nests too deep.";
        return nullptr;
    }
    // find gives end() for JSON that is not an object, so arrays and plain values pass through as
    // replies.
    if (auto e = reply.find("ErrorNumber"); reply.is_object() && e != reply.end() && e->is_number()) {
        // An error number no int holds is still an error.
        const auto number = fnd::jsonAs<int>(*e);
        *errorNumber = number ? *number : static_cast<int>(ScopeBadReply);
        if (*errorNumber != 0) *errorMessage = fnd::jsonMemberOr(reply, "ErrorMessage", "");
    }
    return reply;
}

// Adds the client and transaction numbers, to the form for a PUT and to the query for a GET, then
// merges HTTP and device errors into status. The caller's parameters map keeps the two added
// entries.
nlohmann::json CDeviceConnection::alpacaRequest(const std::string& path, std::map<std::string, std::string>* parameters,
                                                int* status)
{
    const uint32_t transaction = ++gTransactionCounter;
    *status = 0;
    std::string fullPath = path;
    if (parameters) {
        (*parameters)["ClientID"] = std::to_string(clientId());
        (*parameters)["ClientTransactionID"] = std::to_string(transaction);
    } else {
        // The longest text, with two ten-digit numbers, takes 51 bytes including the terminator.
        char query[64];
        snprintf(query, sizeof query, "ClientID=%u&ClientTransactionID=%u", clientId(), transaction);
        // A path that already has a query is extended: "/x?a=1" continues with "&ClientID=".
        fullPath += (path.find('?') == std::string::npos ? "?" : "&");
        fullPath += query;
    }
    // Cleared before the request, so that an error of an earlier call is not read as one of this
    // call.
    lastErrorNumber = 0;
    lastErrorMessage.clear();
    int httpCode = 0;
    const std::string body = httpRequest(fullPath, status, &httpCode, parameters, true);
    nlohmann::json reply;
    // With an empty body the result is a null JSON value and the status from httpRequest stands.
    if (!body.empty()) {
        int number = 0;
        reply = AlpacaReadReply(body, &number, &lastErrorMessage);
        // Devices can report an error inside an HTTP 200 reply. The status then becomes a general
        // failure, and the device's own number stays in lastErrorNumber.
        if (number != 0) {
            *status = ScopeBadReply;
            lastErrorNumber = number;
        }
    }
    // Comes last so that a 400 keeps this code whatever its body held.
    if (httpCode == 400) *status = ScopeLinkNotConfigured;
    return reply;
}

int CDeviceConnection::checkAlpacaApiVersion()
{
    // The answer is remembered, so later calls send no request.
    if (apiChecked) return apiSupported ? ScopeSuccess : ScopeCommandNotSupported;
    int status = 0;
    const nlohmann::json reply = alpacaRequest("/management/apiversions", nullptr, &status);
    // A failed request leaves apiChecked false, so the next call asks again.
    if (status != ScopeSuccess) return status;
    apiChecked = true;
    // A reply without a "Value" list leaves apiSupported false. With apiVersion 1, the list [1, 2]
    // sets it.
    if (reply.is_object())
        if (auto v = reply.find("Value"); v != reply.end() && v->is_array())
            for (const auto& version : *v)
                if (version.is_number_integer() && version.get<int64_t>() == apiVersion) apiSupported = true;
    return apiSupported ? ScopeSuccess : ScopeCommandNotSupported;
}

nlohmann::json CDeviceConnection::alpacaManagementGet(const char* name, int* status)
{
    *status = checkAlpacaApiVersion();
    if (*status != ScopeSuccess) return nullptr;
    char path[128];
    // Version 1 and "configureddevices" give "/management/v1/configureddevices".
    snprintf(path, sizeof path, "/management/v%u/%s", apiVersion, name);
    return alpacaRequest(path, nullptr, status);
}

// Appends to out without clearing it. An element that is not an object still adds an entry, one
// with an empty device type.
int CDeviceConnection::listConfiguredDevices(std::vector<CDeviceConfig>& out, int32_t autoDetectType)
{
    // The same check inside alpacaManagementGet is then answered from the remembered result,
    // without a second request.
    int status = checkAlpacaApiVersion();
    if (status != ScopeSuccess) return status;
    const nlohmann::json reply = alpacaManagementGet("configureddevices", &status);
    if (status != ScopeSuccess) return status;
    if (reply.is_object())
        if (auto v = reply.find("Value"); v != reply.end() && v->is_array())
            for (const auto& element : *v) {
                CDeviceConfig config(hostText(), linkPort(), element, autoDetectType);
                // Copied so that configure reaches the device the same way as this link: by the
                // URL if there is one, otherwise by host and port.
                config.url = url;
                out.push_back(config);
            }
    return ScopeSuccess;
}

int CDeviceConnection::findAlpacaDevices(const std::string& deviceType, std::vector<CDeviceConfig>& out,
                                         int32_t autoDetectType)
{
    // Collected apart so that only matching devices reach out. No match is still ScopeSuccess, so
    // callers have to check whether out grew.
    std::vector<CDeviceConfig> all;
    const int result = listConfiguredDevices(all, autoDetectType);
    // The kinds of the list are kept in lower case (see CDeviceConfig); the kind asked for may be
    // written either way.
    for (const CDeviceConfig& config : all)
        if (strcasecmp(config.deviceType.c_str(), deviceType.c_str()) == 0) out.push_back(config);
    return result;
}
