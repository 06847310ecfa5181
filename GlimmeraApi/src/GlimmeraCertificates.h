#pragma once
// Certificate helpers over OpenSSL for the pinning of the security policy.

#include <optional>
#include <string>

namespace glimmera_detail {
struct PinnedCertificate {
    std::string pem;  // the certificate in PEM, a trust anchor for the exchange
    std::string publicKeyPin;  // "sha256//" and the Base64 SHA-256 of its public key
};
// Reads a certificate given as DER or PEM bytes; nothing when the bytes hold none.
std::optional<PinnedCertificate> ReadPinnedCertificate(const std::string& bytes);
}  // namespace glimmera_detail
