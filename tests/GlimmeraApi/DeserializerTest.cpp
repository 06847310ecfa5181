// Decoding of replies by type name, and the sanitizer of outgoing values.

#include <GlimmeraApi/GlimmeraAstrometryData.h>
#include <GlimmeraApi/GlimmeraDefaultConfiguration.h>
#include <GlimmeraApi/GlimmeraGain.h>
#include <GlimmeraApi/GlimmeraImageMetadata.h>
#include <GlimmeraApi/GlimmeraQueryParamCollection.h>
#include <GlimmeraApi/GlimmeraResponseDeserializer.h>
#include <GlimmeraApi/GlimmeraSanitizer.h>
#include <GlimmeraApi/GlimmeraStatus.h>
#include <gtest/gtest.h>

namespace {

GlimmeraValue reply(const std::string& body) { return GlimmeraValue(GlimmeraBytes{body}); }

struct Decoded {
    GlimmeraValue value;
    GlimmeraError error{"", -1, "", nlohmann::json::object()};  // code -1: no error reported
};

Decoded decode(const std::string& body, const std::string& type, bool treatNullAsError = false)
{
    GlimmeraResponseDeserializer deserializer;
    deserializer.treatNullAsError = treatNullAsError;
    Decoded out;
    out.value = deserializer.deserialize_class_error(reply(body), type, &out.error);
    return out;
}

const char* const kImage = R"({"imageId": "1", "uuid": "u", "path": "/p"})";

TEST(GlimmeraDeserializer, ListsOfModelsAndNulls)
{
    const std::string list = std::string("[") + kImage + ", null, " + kImage + "]";
    auto decoded = decode(list, "NSArray<GlimmeraImageMetadata>*");
    ASSERT_TRUE(decoded.value.list());
    EXPECT_EQ(decoded.value.list()->size(), 2u);
    EXPECT_TRUE(decoded.value.list()->front().as<GlimmeraImageMetadata>());

    decoded = decode(list, "NSArray<GlimmeraImageMetadata>*", true);
    EXPECT_TRUE(decoded.value.isNone());
    EXPECT_EQ(decoded.error.code, GlimmeraEmptyValueOccurredErrorCode);
    EXPECT_EQ(decoded.error.domain, GlimmeraDeserializationErrorDomainKey);

    decoded = decode(std::string("[") + kImage + R"(, {"imageId": "2"}])", "NSArray<GlimmeraImageMetadata>*");
    EXPECT_TRUE(decoded.value.isNone());  // one invalid element fails the whole list
    EXPECT_EQ(decoded.error.domain, GlimmeraModelErrorDomain);

    decoded = decode(kImage, "NSArray<GlimmeraImageMetadata>*");
    EXPECT_EQ(decoded.error.code, GlimmeraTypeMismatchErrorCode);

    decoded = decode(R"(["a", 1])", "NSArray<NSString*>*");
    ASSERT_TRUE(decoded.value.list());
    EXPECT_EQ(*(*decoded.value.list())[0].text(), "a");
    EXPECT_EQ(*(*decoded.value.list())[1].text(), "1");

    decoded = decode("[1, 2]", "NSArray* /* NSNumber */");
    ASSERT_TRUE(decoded.value.list());
    EXPECT_EQ(decoded.value.list()->size(), 2u);
}

TEST(GlimmeraDeserializer, DictionariesOfModelsAndPrimitives)
{
    auto decoded = decode(R"({"a": "HIGH", "b": "LOW", "c": null})", "NSDictionary<NSString*, GlimmeraGain>*");
    ASSERT_TRUE(decoded.value.dict());
    EXPECT_EQ(decoded.value.dict()->size(), 2u);
    EXPECT_EQ(decoded.value.dict()->find("b")->as<GlimmeraGain>()->value(), 1);

    decoded = decode(R"({"x": "2024-01-01T00:00:00Z"})", "NSDictionary* /* NSString, NSDate */");
    ASSERT_TRUE(decoded.value.dict());
    EXPECT_EQ(decoded.value.dict()->find("x")->date()->secondsSince1970, 1704067200);

    decoded = decode("[1]", "NSDictionary<NSString*, NSNumber*>*");
    EXPECT_EQ(decoded.error.code, GlimmeraTypeMismatchErrorCode);
}

TEST(GlimmeraDeserializer, Primitives)
{
    struct Case {
        const char* body;
        const char* type;
        nlohmann::json expected;  // null: nothing
        int64_t errorCode;  // -1: none
    } cases[] = {
        {R"("TRUE")", "NSNumber", true, -1},
        {R"("false")", "NSNumber*", false, -1},
        {"12.5", "NSNumber", 12.5, -1},
        {R"("12.5")", "NSNumber", 12.5, -1},
        {R"("abc")", "NSNumber", nullptr, GlimmeraTypeMismatchErrorCode},
        {R"("")", "NSNumber", nullptr, -1},
        {"[1]", "NSNumber", nullptr, GlimmeraTypeMismatchErrorCode},
        {"42", "NSString*", "42", -1},
        {R"("text")", "NSString*", "text", -1},
        {"null", "GlimmeraStatus*", nullptr, -1},
        {R"({"a": 1})", "NSObject*", nlohmann::json{{"a", 1}}, -1},
        {"[1]", "GlimmeraStatus*", nullptr, 1},  // the mapper's error
        {"{}", "NoSuchModel*", nullptr, GlimmeraUnknownResponseObjectErrorCode},
        {R"("not a date")", "NSDate*", nullptr, GlimmeraTypeMismatchErrorCode},
    };
    for (const auto& c : cases) {
        const auto decoded = decode(c.body, c.type);
        const nlohmann::json got = decoded.value.isNone() ? nlohmann::json() : decoded.value.toJSON();
        EXPECT_EQ(got, c.expected) << c.body << " as " << c.type;
        const bool expectsNoError = c.errorCode == -1 && c.expected.is_null();
        if (c.errorCode != -1 || expectsNoError) {
            EXPECT_EQ(decoded.error.code, c.errorCode) << c.body << " as " << c.type;
        }
    }
    EXPECT_EQ(decode(R"("abc")", "NSNumber").error.message,
              "Received response [abc] is not an object of type NSNumber");
    EXPECT_EQ(decode("{}", "NoSuchModel*").error.message, "Unknown response expected type NoSuchModel [response: {}]");
}

TEST(GlimmeraDeserializer, NonJSONIsText)
{
    auto decoded = decode("plain words", "NSString*");
    EXPECT_EQ(*decoded.value.text(), "plain words");
    EXPECT_EQ(decoded.error.domain, GlimmeraJSONParseErrorDomain);  // the parse error stays beside the result
    decoded = decode("17 apples", "NSNumber*");
    EXPECT_TRUE(decoded.value.isNone());
    decoded = decode("\x01\x02", "NSData*");
    EXPECT_EQ(decoded.value.bytes()->data, "\x01\x02");
    GlimmeraResponseDeserializer deserializer;
    EXPECT_TRUE(deserializer.deserialize_class_error(GlimmeraValue(), "NSString*", nullptr).isNone());
    EXPECT_TRUE(deserializer.deserialize_class_error(reply("1"), "", nullptr).isNone());
}

TEST(GlimmeraSanitizer, SerializesDatesModelsAndCollections)
{
    GlimmeraSanitizer sanitizer;
    auto data = std::make_shared<GlimmeraAstrometryData>();
    data->setRaDegrees(10.5);
    data->setDecDegrees(-20);
    data->setFovDegrees(1);
    const GlimmeraValue value(GlimmeraDict{{"when", GlimmeraDate{0}},
                                           {"solution", data},
                                           {"none", GlimmeraValue()},
                                           {"list", GlimmeraList{1, "a", GlimmeraValue()}}});
    EXPECT_EQ(
        sanitizer.sanitizeForSerialization(value).toJSON(),
        nlohmann::json::parse(R"({"when": "1970-01-01T00:00:00Z", "solution": {"raDegrees": 10.5, "decDegrees": -20,
                                     "fovDegrees": 1}, "list": [1, "a"]})"));
    const auto collection = GlimmeraQueryParamCollection::initWithValuesAndFormat_format({"a"}, "csv");
    EXPECT_EQ(sanitizer.sanitizeForSerialization(GlimmeraValue(collection)).collection(), collection);
    EXPECT_THROW(sanitizer.sanitizeForSerialization(GlimmeraValue(nlohmann::json())), GlimmeraInvalidArgumentException);
    EXPECT_THROW(sanitizer.sanitizeForSerialization(GlimmeraValue(GlimmeraBytes{"raw"})),
                 GlimmeraInvalidArgumentException);

    EXPECT_EQ(sanitizer.parameterToString(GlimmeraValue(GlimmeraList{1, 2, 3})), "1,2,3");
    EXPECT_EQ(sanitizer.parameterToString(GlimmeraValue(0.5)), "0.5");
    EXPECT_EQ(sanitizer.parameterToString(GlimmeraValue(GlimmeraDate{86400.9})), "1970-01-02T00:00:00Z");
    EXPECT_THROW(sanitizer.parameterToString(GlimmeraValue(GlimmeraDict{})), GlimmeraInvalidArgumentException);
}

TEST(GlimmeraSanitizer, DatesFollowTheSerializationTimeZone)
{
    const auto config = GlimmeraDefaultConfiguration::sharedConfig();
    config->setSerializationTimeZone(2 * 3600);
    EXPECT_EQ(GlimmeraSanitizer::dateToString(GlimmeraDate{1700000000}), "2023-11-15T00:13:20+02:00");
    config->setSerializationTimeZone(-(5 * 3600 + 30 * 60));
    EXPECT_EQ(GlimmeraSanitizer::dateToString(GlimmeraDate{1700000000}), "2023-11-14T16:43:20-05:30");
    config->setSerializationTimeZone(std::nullopt);
    EXPECT_EQ(GlimmeraSanitizer::dateToString(GlimmeraDate{-1}), "1969-12-31T23:59:59Z");
}

TEST(GlimmeraSanitizer, SelectsAcceptAndContentType)
{
    GlimmeraSanitizer sanitizer;
    EXPECT_EQ(sanitizer.selectHeaderAccept({"text/plain", "Application/JSON; charset=utf-8"}), "application/json");
    EXPECT_EQ(sanitizer.selectHeaderAccept({"Text/Plain", "image/png"}), "text/plain, image/png");
    EXPECT_EQ(sanitizer.selectHeaderAccept({}), "");
    EXPECT_EQ(sanitizer.selectHeaderContentType({"Text/Plain"}), "text/plain");
    EXPECT_EQ(sanitizer.selectHeaderContentType({}), "application/json");
    EXPECT_EQ(sanitizer.selectHeaderContentType({"text/plain", "application/vnd.api+json"}), "application/json");
}

}  // namespace
