// libFuzzer target over what the device client reads from a reply: the body decoded as each
// kind of result, the secret masking of logged text, and the download file name. A body that
// decodes without error is written back as JSON and decoded again: the second JSON form must
// equal the first.
#include <GlimmeraApi/GlimmeraApiClient.h>
#include <GlimmeraApi/GlimmeraLogger.h>
#include <GlimmeraApi/GlimmeraResponseDeserializer.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const kTypes[] = {
    "GlimmeraStatus*",
    "GlimmeraSystemStatus*",
    "NSArray<GlimmeraImageMetadata>*",
    "NSArray<NSString*>*",
    "NSArray<GlimmeraVisibleNetwork>*",
    "NSDictionary<NSString*, GlimmeraGain>*",
    "NSNumber*",
    "NSString*",
    "NSDate*",
    "NSObject*",
    "GlimmeraAstrometryData*",
    "NSArray* /* NSNumber */",
};

void Fail(const char* what, const std::string& type)
{
    std::fprintf(stderr, "%s (%s)\n", what, type.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const GlimmeraResponseDeserializer deserializer;
    for (const char* type : kTypes) {
        GlimmeraError error;
        const GlimmeraValue value =
            deserializer.deserialize_class_error(GlimmeraValue(GlimmeraBytes{text}), type, &error);
        (void)value.description();
        if (value.isNone() || !error.domain.empty()) continue;
        const nlohmann::json first = value.toJSON();
        GlimmeraError againError;
        const GlimmeraValue again =
            deserializer.deserialize_class_error(GlimmeraValue(GlimmeraBytes{first.dump()}), type, &againError);
        if (again.isNone() || !againError.domain.empty()) Fail("a decoded reply written back does not decode", type);
        if (again.toJSON() != first) Fail("a decoded reply written back decodes to something else", type);
    }
    (void)GlimmeraRedactSecrets(text);
    GlimmeraHttpResponse response;
    response.headers["Content-Disposition"] = text;
    const std::string name = GlimmeraDownloadFileName(&response);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        Fail("a download file name leaves its folder", name);
    return 0;
}
