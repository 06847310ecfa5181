// A sky event kept as a cloud record: its kind, title and description, the sky objects involved,
// its start, maximum and end, the place of maximum, a small picture (a JPEG in Base64) and the
// names of the map, viewing-guide page and settings document that go with it. The maker publishes
// special events (eclipses above all) as records of the class "StaticSavedSkyEvent", which users
// only read; the application also makes unsaved ones in memory for the eclipses whose data ship
// with it. Each converts to the engine's SkyEvent, which the event screens and the chart use.
#pragma once

#include "SkyConstants.h"
#include "SkyObjectDictionary.h"

#include <EventsFinder.h>
#include <ZNPFObject.h>

#include <Bitmap.h>

#include <memory>
#include <string>
#include <vector>

namespace app {

class SavedSkyEvent : public ZNPFObject {
public:
    using Ptr = std::shared_ptr<SavedSkyEvent>;
    // Degrees to radians, as the records' places are converted.
    static constexpr double kRadiansPerDegree = kDegToRad;
    // The picture's side in points and its JPEG quality.
    static constexpr int kImageSide = 64;
    static constexpr double kImageQuality = 0.7;
    // The longest "image" text decoded (a 64-point picture needs a few kilobytes).
    static constexpr size_t kMaxImageText = 1 << 20;

    static Ptr cast(const cloud::Object::Ptr& object) { return std::dynamic_pointer_cast<SavedSkyEvent>(object); }

    uint64_t type() const;
    uint64_t subType() const;
    std::string title() const { return text("title"); }
    std::string eventDescription() const { return text("eventDescription"); }
    // The Julian dates (UT) as stored; 0 when not set.
    double jdStart() const { return number("jdStart"); }
    double jdEnd() const { return number("jdEnd"); }
    double jdMax() const { return number("jdMax"); }
    double elevationMax() const { return number("elevationMax"); }
    std::string kmlFilePath() const { return text("kmlFilePath"); }
    std::string descriptiveHTMLURL() const { return text("descriptiveHTMLURL"); }
    std::string skysetData() const { return text("skysetData"); }
    std::string imageURL() const { return text("imageURL"); }
    // The place of maximum (degrees) when "latLonMax" holds a geo point.
    bool latLonMax(double* latitude, double* longitude) const;
    // Writes "latLonMax" as the backend's geo point.
    void setLatLonMax(double latitude, double longitude);

    // The objects of "skyObjects" (built on first use); count() is their number.
    const std::vector<SkyObjectDictionary::Ptr>& skyObjectsList();
    void setSkyObjectsList(std::vector<SkyObjectDictionary::Ptr> list)
    {
        skyObjectsList_ = std::move(list);
        builtList_ = true;
    }
    void buildSkyObjectArrayFromDictionaries();
    size_t count() { return skyObjectsList().size(); }

    // The engine's event: the record's kind, texts, objects (re-validated first with validate),
    // times and place. A time not set is chartJulianDate; a place or elevation not set is
    // +infinity; the totality times are never set here.
    SkyEvent getNativeSkyEvent(bool validate, double chartJulianDate);

    // The picture: the cache, else "image" decoded (characters outside the Base64 alphabet are
    // skipped); null when there is none or it is not a picture.
    std::shared_ptr<const gfx::Bitmap> resolvedImage();
    // Stores the image drawn into kImageSide points (scale pixels a point) as a JPEG in Base64,
    // lines of 64 characters ended by CR LF. A null image changes nothing; the cache is not set.
    void setResolvedImage(const gfx::Bitmap& image, double scale = 1.0);

    // Base64 with CR LF after every 64 characters, and its lenient reading.
    static std::string base64Lines(const std::vector<uint8_t>& bytes);
    static std::vector<uint8_t> decodeBase64Leniently(const std::string& text);

protected:
    explicit SavedSkyEvent(std::string className) : ZNPFObject(std::move(className)) {}

private:
    std::string text(const char* key) const;
    double number(const char* key) const;

    std::vector<SkyObjectDictionary::Ptr> skyObjectsList_;
    bool builtList_ = false;
    std::shared_ptr<const gfx::Bitmap> image_;
};

// The published class; the only concrete one.
class StaticSavedSkyEvent : public SavedSkyEvent {
public:
    static constexpr const char* kClassName = "StaticSavedSkyEvent";
    StaticSavedSkyEvent() : SavedSkyEvent(kClassName) {}
    static std::shared_ptr<StaticSavedSkyEvent> create() { return std::make_shared<StaticSavedSkyEvent>(); }
    // Registers the class with the backend client (once), so that queries and fetches of it give
    // StaticSavedSkyEvent records. They belong to no user and are never synchronised.
    static void load();
};

}  // namespace app
