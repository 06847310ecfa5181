#include "GlimmeraCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <memory>

namespace glimmera_detail {

std::optional<PinnedCertificate> ReadPinnedCertificate(const std::string& bytes)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())),
                                                 BIO_free);
    if (!in) return std::nullopt;
    X509* raw = PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr);
    if (!raw) {
        const auto* der = reinterpret_cast<const unsigned char*>(bytes.data());
        raw = d2i_X509(nullptr, &der, static_cast<long>(bytes.size()));
    }
    if (!raw) return std::nullopt;
    std::unique_ptr<X509, decltype(&X509_free)> certificate(raw, X509_free);

    PinnedCertificate out;
    std::unique_ptr<BIO, decltype(&BIO_free)> pem(BIO_new(BIO_s_mem()), BIO_free);
    if (!pem || !PEM_write_bio_X509(pem.get(), certificate.get())) return std::nullopt;
    char* data = nullptr;
    const long length = BIO_get_mem_data(pem.get(), &data);
    out.pem.assign(data, static_cast<size_t>(length));

    unsigned char* key = nullptr;
    const int keyLength = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate.get()), &key);
    if (keyLength <= 0) return std::nullopt;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(key, static_cast<size_t>(keyLength), digest);
    OPENSSL_free(key);
    unsigned char base64[64];
    const int base64Length = EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
    out.publicKeyPin = "sha256//" + std::string(reinterpret_cast<char*>(base64), static_cast<size_t>(base64Length));
    return out;
}

}  // namespace glimmera_detail
