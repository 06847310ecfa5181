#pragma once
// How the server's certificate is judged on HTTPS exchanges.

#include <memory>
#include <string>
#include <vector>

enum class GlimmeraSSLPinningMode {
    None,  // the system's trust store decides
    Certificate,  // the server must present a pinned certificate's key, anchored by the pinned certificates
};

class GlimmeraSecurityPolicy {
public:
    static std::shared_ptr<GlimmeraSecurityPolicy> policyWithPinningMode(GlimmeraSSLPinningMode mode);

    GlimmeraSSLPinningMode pinningMode() const { return pinningMode_; }
    // Pinned certificates, each as DER or PEM bytes.
    const std::vector<std::string>& pinnedCertificates() const { return pinnedCertificates_; }
    void setPinnedCertificates(std::vector<std::string> certificates) { pinnedCertificates_ = std::move(certificates); }
    bool allowInvalidCertificates() const { return allowInvalidCertificates_; }
    void setAllowInvalidCertificates(bool allow) { allowInvalidCertificates_ = allow; }
    bool validatesDomainName() const { return validatesDomainName_; }
    void setValidatesDomainName(bool validates) { validatesDomainName_ = validates; }

private:
    GlimmeraSSLPinningMode pinningMode_ = GlimmeraSSLPinningMode::None;
    std::vector<std::string> pinnedCertificates_;
    bool allowInvalidCertificates_ = false;
    bool validatesDomainName_ = true;
};
