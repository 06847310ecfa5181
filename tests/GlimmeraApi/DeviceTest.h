#pragma once
// A fixture with a fake device and a client pointed at it.

#include <GlimmeraApi/GlimmeraApiClient.h>
#include <GlimmeraApi/GlimmeraDefaultConfiguration.h>
#include <gtest/gtest.h>

#include <optional>

#include "FakeDevice.h"

// What a completion received.
struct Outcome {
    GlimmeraValue object;
    std::optional<GlimmeraError> error;
    int calls = 0;
};

class DeviceTest : public ::testing::Test {
protected:
    DeviceTest() : configuration(std::make_shared<GlimmeraDefaultConfiguration>())
    {
        configuration->setBasePath(device.baseURL());
        client = GlimmeraApiClient::initWithConfiguration(configuration);
    }

    // One request through the client's request operation, waited for.
    Outcome request(const std::string& path, const std::string& method, const std::optional<std::string>& responseType,
                    GlimmeraDict pathParams = {}, GlimmeraDict queryParams = {},
                    std::optional<GlimmeraDict> formParams = GlimmeraDict(), GlimmeraValue body = {},
                    std::map<std::string, std::filesystem::path> files = {},
                    const std::string& requestContentType = "application/json")
    {
        Outcome outcome;
        CompletionLatch latch;
        const auto task =
            client
                ->requestWithPath_method_pathParams_queryParams_formParams_files_body_headerParams_authSettings_requestContentType_responseContentType_responseType_completionBlock(
                    path, method, pathParams, queryParams, formParams, files, body,
                    GlimmeraDict{{"Accept", "application/json"}}, {}, requestContentType, "application/json",
                    responseType, [&](const GlimmeraValue& object, const GlimmeraError* error) {
                        outcome.object = object;
                        if (error) outcome.error = *error;
                        ++outcome.calls;
                        latch.countDown();
                    });
        EXPECT_TRUE(latch.wait());
        return outcome;
    }

    FakeDevice device;
    std::shared_ptr<GlimmeraDefaultConfiguration> configuration;
    std::shared_ptr<GlimmeraApiClient> client;
};
