/*
 * Turns loosely typed record fields into checked values and builds the engine's SkyEvent from
 * them. The readers give an empty text, 0 or false when a field is missing or has the wrong type,
 * and the conversion takes 0 as "not set". The object list and the decoded picture are made on
 * first request and then kept in the record object, apart from the stored fields. Changing
 * "skyObjects" or "image" later does not refresh them by itself.
 */
#include "SavedSkyEvent.h"

#include "Base64Lines.h"

#include <Context.h>
#include <ImageFiles.h>

#include <cmath>

namespace app {

std::string SavedSkyEvent::text(const char* key) const
{
    const nlohmann::json value = objectForKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

double SavedSkyEvent::number(const char* key) const
{
    // A value that is not finite also becomes 0, so it cannot reach the event's times or
    // elevation.
    const nlohmann::json value = objectForKey(key);
    if (!value.is_number()) return 0.0;
    const double n = value.get<double>();
    return std::isfinite(n) ? n : 0.0;
}

uint64_t SavedSkyEvent::type() const
{
    const nlohmann::json value = objectForKey("type");
    // A non-negative number may be held as signed or unsigned JSON, so both pass: 3 gives 3 either
    // way, while -1 and the floating-point 3.0 give 0.
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0)
               ? value.get<uint64_t>()
               : 0;
}

uint64_t SavedSkyEvent::subType() const
{
    const nlohmann::json value = objectForKey("subType");
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0)
               ? value.get<uint64_t>()
               : 0;
}

// The outputs are written only after both coordinates pass, so on false the caller's variables
// keep their values.
bool SavedSkyEvent::latLonMax(double* latitude, double* longitude) const
{
    const nlohmann::json value = objectForKey("latLonMax");
    if (!value.is_object()) return false;
    const auto lat = value.find("latitude"), lon = value.find("longitude");
    if (lat == value.end() || lon == value.end() || !lat->is_number() || !lon->is_number()) return false;
    const double a = lat->get<double>(), o = lon->get<double>();
    if (!std::isfinite(a) || !std::isfinite(o)) return false;
    *latitude = a;
    *longitude = o;
    return true;
}

void SavedSkyEvent::setLatLonMax(double latitude, double longitude)
{
    setObject("latLonMax", {{"__type", "GeoPoint"}, {"latitude", latitude}, {"longitude", longitude}});
}

const std::vector<SkyObjectDictionary::Ptr>& SavedSkyEvent::skyObjectsList()
{
    if (!builtList_) buildSkyObjectArrayFromDictionaries();
    return skyObjectsList_;
}

void SavedSkyEvent::buildSkyObjectArrayFromDictionaries()
{
    // Set before the early returns, so an empty result counts as built too. Once data has become
    // available, call this method directly to rebuild, because skyObjectsList() runs it only while
    // the flag is unset.
    builtList_ = true;
    skyObjectsList_.clear();
    if (!isDataAvailable()) return;
    const nlohmann::json objects = objectForKey("skyObjects");
    if (!objects.is_object()) return;
    // The keys are ignored, but they set the order: a default nlohmann object iterates by key
    // text, so "10" comes before "2". Entries that give a null pointer are dropped.
    for (const auto& value : objects)
        if (SkyObjectDictionary::Ptr entry = SkyObjectDictionary::initWithParseDict(value))
            skyObjectsList_.push_back(std::move(entry));
}

SkyEvent SavedSkyEvent::getNativeSkyEvent(bool validate, double chartJulianDate)
{
    SkyEvent event;
    event.type = type();
    event.subType = subType();
    event.title = title();
    event.description = eventDescription();
    for (const SkyObjectDictionary::Ptr& entry : skyObjectsList()) {
        // Validation comes first so that the reference read below is the one it leaves in the
        // entry.
        if (validate) entry->validate();
        // Cleared for each entry, so nothing carries over from the one before.
        SkyObjectID id{};
        entry->getSkyObjectID(&id);
        event.skyObjectIds.push_back(id);
    }
    // The chart's date fills all three times, then each stored non-zero time replaces its own.
    // With only jdMax stored, the start and end stay at the chart's date.
    event.jdStart = event.jdEnd = event.jdMax = chartJulianDate;
    if (jdStart() != 0) event.jdStart = jdStart();
    if (jdEnd() != 0) event.jdEnd = jdEnd();
    if (jdMax() != 0) event.jdMax = jdMax();
    double latitude = 0, longitude = 0;
    if (latLonMax(&latitude, &longitude)) {
        // Stored degrees become radians: a latitude of 45 gives about 0.785. Without a valid place
        // both fields keep SkyEvent's defaults.
        event.lonMax = longitude * kRadiansPerDegree;
        event.latMax = latitude * kRadiansPerDegree;
    }
    if (elevationMax() != 0) event.elevationMax = elevationMax();
    return event;
}

std::shared_ptr<const gfx::Bitmap> SavedSkyEvent::resolvedImage()
{
    if (image_) return image_;
    if (!isDataAvailable()) return nullptr;
    const std::string encoded = text("image");
    // The length is checked before decoding, which bounds the work and memory that one record can
    // demand. Failures are not cached, so a later call tries again.
    if (encoded.empty() || encoded.size() > kMaxImageText) return nullptr;
    const std::vector<uint8_t> bytes = decodeBase64Leniently(encoded);
    if (bytes.empty()) return nullptr;
    gfx::Bitmap decoded = gfx::decodeImage(bytes);
    if (decoded.isNull()) return nullptr;
    image_ = std::make_shared<const gfx::Bitmap>(std::move(decoded));
    return image_;
}

void SavedSkyEvent::setResolvedImage(const gfx::Bitmap& image, double scale)
{
    if (image.isNull()) return;
    // With the side of 64, a scale of 2 gives 128 pixels. A scale of 0 or less counts as 1, and a
    // tiny one such as 0.001 rounds to 0 and is raised to 1.
    const int side = std::max(1, static_cast<int>(std::lround(kImageSide * (scale > 0 ? scale : 1.0))));
    gfx::Bitmap small(side, side);
    if (small.isNull()) return;
    {
        // The inner block destroys the context, and so ends the drawing, before the bitmap is
        // encoded.
        gfx::Context context(small);
        context.drawImage(image, gfx::Rect{0, 0, double(side), double(side)});
    }
    const std::vector<uint8_t> jpeg = gfx::encodeJPEG(small, kImageQuality);
    // A failed encoding leaves the stored picture as it was.
    if (jpeg.empty()) return;
    setObject("image", base64Lines(jpeg));
}

std::string SavedSkyEvent::base64Lines(const std::vector<uint8_t>& bytes) { return Base64Lines(bytes); }

std::vector<uint8_t> SavedSkyEvent::decodeBase64Leniently(const std::string& text)
{
    return DecodeBase64Leniently(text);
}

namespace {

class StaticSavedSkyEventClass : public ZNPFObjectClass {
public:
    StaticSavedSkyEventClass()
        : ZNPFObjectClass(StaticSavedSkyEvent::kClassName, [] { return std::make_shared<StaticSavedSkyEvent>(); })
    {}
    // Published records belong to no user.
    bool hasUserField() const override { return false; }
};

}  // namespace

void StaticSavedSkyEvent::load()
{
    if (!ZNPFObjectClass::isRegistered(kClassName))
        ZNPFObjectClass::registerClass(std::make_shared<StaticSavedSkyEventClass>());
}

}  // namespace app
