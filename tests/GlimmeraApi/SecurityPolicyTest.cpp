// Certificate checking on HTTPS: verification on and off, and pinning of a certificate file.

#include <GlimmeraApi/GlimmeraApiClient.h>
#include <GlimmeraApi/GlimmeraDefaultConfiguration.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "FakeDevice.h"

namespace {

class GlimmeraSecurityPolicyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new TemporaryFolder;
        served = new TestCertificate(TestCertificate::make(folder->path, "served"));
        other = new TestCertificate(TestCertificate::make(folder->path, "other"));
        servedDer = folder->path + "/served.der";
        const std::string command =
            "openssl x509 -in '" + served->certificatePath + "' -outform DER -out '" + servedDer + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite()
    {
        delete served;
        delete other;
        delete folder;
    }

    // Whether a status request through a client with these settings succeeds.
    bool succeeds(bool verifySSL, const std::optional<std::string>& pinned)
    {
        FakeDevice device(served->certificatePath, served->keyPath);
        device.reply("GET", "/status", {200, R"("up")"});
        auto configuration = std::make_shared<GlimmeraDefaultConfiguration>();
        configuration->setBasePath(device.baseURL());
        configuration->setVerifySSL(verifySSL);
        configuration->setSslCaCert(pinned);
        const auto client = GlimmeraApiClient::initWithConfiguration(configuration);
        bool success = false;
        CompletionLatch latch;
        client
            ->requestWithPath_method_pathParams_queryParams_formParams_files_body_headerParams_authSettings_requestContentType_responseContentType_responseType_completionBlock(
                "/status", "GET", {}, {}, GlimmeraDict(), {}, {}, {}, {}, "application/json", "application/json",
                "NSString*", [&](const GlimmeraValue& object, const GlimmeraError* error) {
                    success = !error && object.text() && *object.text() == "up";
                    latch.countDown();
                });
        EXPECT_TRUE(latch.wait());
        return success;
    }

    static TemporaryFolder* folder;
    static TestCertificate* served;
    static TestCertificate* other;
    static std::string servedDer;
};

TemporaryFolder* GlimmeraSecurityPolicyTest::folder = nullptr;
TestCertificate* GlimmeraSecurityPolicyTest::served = nullptr;
TestCertificate* GlimmeraSecurityPolicyTest::other = nullptr;
std::string GlimmeraSecurityPolicyTest::servedDer;

TEST_F(GlimmeraSecurityPolicyTest, PinningAcceptsThePinnedCertificateAndRefusesAnother)
{
    EXPECT_TRUE(succeeds(true, served->certificatePath));
    EXPECT_TRUE(succeeds(true, servedDer));
    EXPECT_FALSE(succeeds(true, other->certificatePath));
    // Allowing invalid certificates does not lift the pin.
    EXPECT_FALSE(succeeds(false, other->certificatePath));
    EXPECT_TRUE(succeeds(false, served->certificatePath));
    // A certificate file that cannot be read pins nothing and lets nothing through.
    EXPECT_FALSE(succeeds(true, folder->path + "/missing.pem"));
}

TEST_F(GlimmeraSecurityPolicyTest, VerificationRefusesAnUntrustedCertificateUnlessSwitchedOff)
{
    EXPECT_FALSE(succeeds(true, std::nullopt));
    EXPECT_TRUE(succeeds(false, std::nullopt));
}

TEST_F(GlimmeraSecurityPolicyTest, PolicyIsMadeFromTheConfigurationOnce)
{
    auto configuration = std::make_shared<GlimmeraDefaultConfiguration>();
    configuration->setVerifySSL(false);
    const auto client = GlimmeraApiClient::initWithConfiguration(configuration);
    configuration->setVerifySSL(true);
    const auto policy = client->securityPolicy();
    EXPECT_EQ(policy->pinningMode(), GlimmeraSSLPinningMode::None);
    EXPECT_TRUE(policy->allowInvalidCertificates());
    EXPECT_FALSE(policy->validatesDomainName());
}

}  // namespace
