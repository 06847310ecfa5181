// The models: required and optional keys, enumeration words, dates and the dictionary form.

#include <GlimmeraApi/GlimmeraDiscovery.h>
#include <GlimmeraApi/GlimmeraErrorCode.h>
#include <GlimmeraApi/GlimmeraGain.h>
#include <GlimmeraApi/GlimmeraImageMetadata.h>
#include <GlimmeraApi/GlimmeraResponse500ErrorInfo.h>
#include <GlimmeraApi/GlimmeraResponseDeserializer.h>
#include <GlimmeraApi/GlimmeraStatus.h>
#include <GlimmeraApi/GlimmeraSystemUpdateStatus.h>
#include <GlimmeraApi/GlimmeraVisibleNetwork.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using nlohmann::json;

template <class Model>
std::shared_ptr<Model> make(const json& dictionary, GlimmeraError* error = nullptr)
{
    auto model = std::make_shared<Model>();
    return model->initWithDictionary_error(dictionary, error) ? model : nullptr;
}

json camera()
{
    return json::parse(R"({"subExposureTime": 10, "totalAccumulatedTime": 0, "currentTemp": 1.5,
                         "validTemps": [0], "validExposureTimes": [1]})");
}

TEST(GlimmeraModels, EnumerationWordsAndTheUnknownValue)
{
    auto gain = make<GlimmeraGain>("LOW");
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain->value(), 1);
    EXPECT_EQ(gain->JSONObjectForValue(), "LOW");
    gain->setValueWithNSString("low");  // words are compared exactly
    EXPECT_EQ(gain->value(), 2);
    EXPECT_EQ(gain->JSONObjectForValue(), "11184809");
    gain->setValueWithNSString("11184809");
    EXPECT_EQ(gain->value(), 2);
    gain->setValue(7);
    EXPECT_EQ(gain->JSONObjectForValue(), json());
    gain->setValueWithNSDictionary({{"value", "HIGH"}});
    EXPECT_EQ(gain->value(), 0);

    auto code = make<GlimmeraErrorCode>(-3);
    EXPECT_EQ(code->value(), 2);
    EXPECT_EQ(code->JSONObjectForValue(), -3);
    EXPECT_EQ(make<GlimmeraErrorCode>(-16)->value(), 15);
    code = make<GlimmeraErrorCode>(-17);
    EXPECT_EQ(code->value(), 16);
    EXPECT_EQ(code->JSONObjectForValue(), 11184809);
    EXPECT_EQ(make<GlimmeraErrorCode>("-3")->value(), 16);  // a text never equals a code

    auto status =
        make<GlimmeraStatus>({{"camera", camera()}, {"display", json::object()}, {"state", "IMAGE_STACK_RUNNING"}});
    ASSERT_TRUE(status);
    EXPECT_EQ(status->state()->value(), 2);
    status =
        make<GlimmeraStatus>({{"camera", camera()}, {"display", json::object()}, {"state", "image_stack_running"}});
    EXPECT_EQ(status->state()->value(), 9);
    EXPECT_EQ(status->toDictionary()["state"], "11184809");
}

TEST(GlimmeraModels, RequiredAndOptionalKeys)
{
    GlimmeraError error;
    EXPECT_TRUE(make<GlimmeraVisibleNetwork>({{"SSID", "n"}, {"band", "FIVEGHZ"}, {"signal", -60}, {"secure", true}}));
    EXPECT_FALSE(make<GlimmeraVisibleNetwork>({{"band", "FIVEGHZ"}, {"signal", -60}, {"secure", true}}, &error));
    EXPECT_EQ(error.domain, GlimmeraModelErrorDomain);
    EXPECT_NE(error.message.find("SSID"), std::string::npos);

    json withoutValidTemps = camera();
    withoutValidTemps.erase("validTemps");
    EXPECT_FALSE(make<GlimmeraStatusCamera>(withoutValidTemps));
    EXPECT_TRUE(make<GlimmeraStatusCamera>(camera()));  // no "targetTemp"

    EXPECT_FALSE(make<GlimmeraStatus>({{"camera", camera()}, {"state", "CALIBRATING"}}));  // no "display"
    json wrongKind = camera();
    wrongKind["currentTemp"] = "warm";
    EXPECT_FALSE(make<GlimmeraStatusCamera>(wrongKind));
    EXPECT_FALSE(
        make<GlimmeraImageMetadata>({{"imageId", "1"}, {"uuid", "u"}, {"path", "/p"}, {"isoTimestamp", "soon"}}));
    EXPECT_FALSE(make<GlimmeraSystemUpdateStatus>({{"state", "COMPLETE"}}));  // no "version"
    EXPECT_FALSE(make<GlimmeraResponse500ErrorInfo>(json::array()));
    EXPECT_TRUE(make<GlimmeraResponse500ErrorInfo>({{"errorCode", -2}, {"errorMessage", "m"}, {"extra", 1}}));

    GlimmeraStatus status;
    EXPECT_TRUE(status.propertyIsOptional("locale"));
    EXPECT_FALSE(status.propertyIsOptional("display"));
    EXPECT_EQ(GlimmeraVisibleNetwork().keyMapper()["sSID"], "SSID");
}

TEST(GlimmeraModels, DatesAndTheDictionaryForm)
{
    const json dictionary = {{"imageId", "1"},
                             {"uuid", "u"},
                             {"path", "/p"},
                             {"stackCount", 12},
                             {"subExposureTime", 2.5},
                             {"gain", "HIGH"},
                             {"isoTimestamp", "2024-03-05T22:07:09.250+01:00"},
                             {"astrometryData", {{"raDegrees", 1}, {"decDegrees", 2}, {"fovDegrees", 3}}}};
    const auto image = make<GlimmeraImageMetadata>(dictionary);
    ASSERT_TRUE(image);
    EXPECT_DOUBLE_EQ(image->isoTimestamp()->secondsSince1970, 1709672829.25);
    json expected = dictionary;
    expected["isoTimestamp"] = "2024-03-05T21:07:09Z";
    EXPECT_EQ(image->toDictionary(), expected);
    EXPECT_EQ(json::parse(image->description()), expected);
}

TEST(GlimmeraModels, DiscoveryHoldsTheDeviceFacts)
{
    GlimmeraDiscovery discovery;
    EXPECT_EQ(*discovery.modelNamePrefix(), "Glimmera");
    EXPECT_EQ(*discovery.adHocSSIDPrefix(), "Glimmera-");
    EXPECT_EQ(*discovery.adHocIPAddress(), "10.42.42.1");
    EXPECT_EQ(*discovery.mdnsPrefix(), "glimmera");
}

TEST(GlimmeraModels, ConcurrentDecodingOfOneClassSucceeds)
{
    const std::string reply =
        json{{"camera", camera()}, {"display", {{"mode", "COLOR"}}}, {"state", "CALIBRATING"}}.dump();
    std::atomic<int> successes{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            GlimmeraResponseDeserializer deserializer;
            for (int k = 0; k < 50; ++k)
                if (deserializer
                        .deserialize_class_error(GlimmeraValue(GlimmeraBytes{reply}), "GlimmeraStatus*", nullptr)
                        .as<GlimmeraStatus>())
                    ++successes;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(successes.load(), 400);
}

}  // namespace
