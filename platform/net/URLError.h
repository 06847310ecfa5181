// Error domains of HTTP requests. Transport failures carry the domain "URLError" and one of the
// codes below; a reply with status 400 or more carries the domain "HTTP" and the status as code.
// userInfo holds "url" and, when a reply arrived, "status".
#pragma once

namespace net::URLError {

inline constexpr const char* kDomain = "URLError";
inline constexpr const char* kHTTPDomain = "HTTP";

inline constexpr long kUnknown = -1;
inline constexpr long kCancelled = -999;
inline constexpr long kBadURL = -1000;
inline constexpr long kTimedOut = -1001;
inline constexpr long kUnsupportedURL = -1002;
inline constexpr long kCannotFindHost = -1003;
inline constexpr long kCannotConnectToHost = -1004;
inline constexpr long kNetworkConnectionLost = -1005;
inline constexpr long kHTTPTooManyRedirects = -1007;
inline constexpr long kBadServerResponse = -1011;
inline constexpr long kDataLengthExceedsMaximum = -1103;
inline constexpr long kSecureConnectionFailed = -1200;
inline constexpr long kServerCertificateUntrusted = -1202;
inline constexpr long kCannotCreateFile = -3000;
inline constexpr long kCannotWriteToFile = -3003;

}  // namespace net::URLError
