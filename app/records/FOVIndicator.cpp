/*
 * Stores which equipment makes up a field-of-view indicator and turns it into angles, texts and
 * chart records. The setters keep the links exclusive: accepting one item clears those that cannot
 * go with it, and custom mode clears all six. The field calculations read links through
 * available(), so an item still being fetched counts as absent there, while the validity test
 * accepts it through link(). Angles stay in degrees until applyToTelescopeFields converts them to
 * radians and copies each drawable indicator, followed by its guide chip, into the caller's
 * records.
 */
#include "FOVIndicator.h"

#include "ProfileCollections.h"
#include "SkyConstants.h"

#include <CTelescope.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace app {

namespace {

// A format with fewer than three conversions ignores the remaining arguments, so this serves one
// to three numbers. Text over 159 bytes is cut short.
std::string formatFOVIndicator(const char* fmt, double a, double b = 0, double c = 0)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, fmt, a, b, c);
    return buffer;
}

bool isType(const std::shared_ptr<Equipment>& item, const char* type) { return item && item->type() == type; }

}  // namespace

FOVIndicatorClass::FOVIndicatorClass()
    : ZNPFObjectClass(FOVIndicator::kClassName, [] { return std::make_shared<FOVIndicator>(); })
{}

ZNPFObjectClass::List& FOVIndicatorClass::arrayForUserProfile(UserProfile& profile) const
{
    return profile.collectionForKey(keyForUserProfile());
}

void FOVIndicatorClass::refreshLoadedObjectsForUserProfile(UserProfile& profile) const
{
    ZNPFObjectClass::refreshLoadedObjectsForUserProfile(profile);
    // After the loaded indicators are in the collection, so that the chart shows these.
    records::ApplyFOVsLater();
}

// Includes the six links that usesEquipment also walks. A further kind of link has to be added to
// both lists, and to those in setUseCustomFOV and detailStr.
cloud::Query& FOVIndicatorClass::addIncludeKeysToQuery(cloud::Query& query) const
{
    for (const char* key : {"binoculars", "camera", "guideChip", "eyepiece", "telescope", "barlowReducer"})
        query.includeKey(key);
    return query;
}

FOVIndicator::Ptr FOVIndicator::create() { return std::static_pointer_cast<FOVIndicator>(object(kClassName)); }

// Gives null for an empty link and also for a record that is not Equipment. The item returned may
// still lack its data.
std::shared_ptr<Equipment> FOVIndicator::link(const char* key) const
{
    return std::dynamic_pointer_cast<Equipment>(pointerForKey(key));
}

std::shared_ptr<Equipment> FOVIndicator::available(const char* key) const
{
    auto item = link(key);
    return item && item->isDataAvailable() ? item : nullptr;
}

void FOVIndicator::storeLink(const char* key, const std::shared_ptr<Equipment>& item)
{
    if (item)
        setPointer(key, item);
    else
        setObject(key, nullptr);
}

// A missing or non-numeric value reads as 0, so an indicator without customFOVHeight counts as a
// circle and one without rotationCoords as code 0.
float FOVIndicator::number(const char* key) const
{
    nlohmann::json value = objectForKey(key);
    return value.is_number() ? value.get<float>() : 0.0f;
}

std::string FOVIndicator::name() const
{
    nlohmann::json value = objectForKey("name");
    return value.is_string() ? value.get<std::string>() : std::string();
}

void FOVIndicator::setColor(float red, float green, float blue)
{
    setObject("colorRed", red);
    setObject("colorGreen", green);
    setObject("colorBlue", blue);
}

// Stores the item under the key when it has the key's type, else null; true when an item was
// stored (the caller then clears what cannot go with it).
bool FOVIndicator::setTyped(const char* key, const std::shared_ptr<Equipment>& item)
{
    // The key doubles as the type name, so a camera passed to setEyepiece is refused, and the
    // eyepiece link becomes null instead of keeping its former item.
    bool accepted = isType(item, key);
    storeLink(key, accepted ? item : nullptr);
    // Accepted equipment ends custom mode; left on, useCustomFOV would make the field come from
    // customFOV and hide the item. A refused or null item leaves the switch alone.
    if (accepted) setObject("useCustomFOV", false);
    return accepted;
}

void FOVIndicator::setTelescope(const std::shared_ptr<Equipment>& item)
{
    if (setTyped("telescope", item)) storeLink("binoculars", nullptr);
    // Taking the telescope away from a telescope and eyepiece leaves no valid combination, so the
    // indicator goes off. Setting a telescope again does not switch it back on.
    if (!validEquipmentCombination()) setFovOn(false);
}

void FOVIndicator::setEyepiece(const std::shared_ptr<Equipment>& item)
{
    if (setTyped("eyepiece", item)) {
        storeLink("camera", nullptr);
        storeLink("binoculars", nullptr);
    }
    if (!validEquipmentCombination()) setFovOn(false);
}

void FOVIndicator::setCamera(const std::shared_ptr<Equipment>& item)
{
    if (setTyped("camera", item)) {
        storeLink("eyepiece", nullptr);
        storeLink("binoculars", nullptr);
    }
    if (!validEquipmentCombination()) setFovOn(false);
}

void FOVIndicator::setBinoculars(const std::shared_ptr<Equipment>& item)
{
    if (setTyped("binoculars", item))
        for (const char* key : {"telescope", "eyepiece", "camera", "guideChip", "barlowReducer"})
            storeLink(key, nullptr);
}

void FOVIndicator::setBarlowReducer(const std::shared_ptr<Equipment>& item) { setTyped("barlowReducer", item); }

// Switching custom mode on drops all six links; switching it off restores none of them, so an
// indicator that was custom is invalid until equipment is chosen.
void FOVIndicator::setUseCustomFOV(bool custom)
{
    setObject("useCustomFOV", custom);
    if (custom)
        for (const char* key : {"telescope", "eyepiece", "camera", "guideChip", "binoculars", "barlowReducer"})
            storeLink(key, nullptr);
}

// A height of 0 makes the shape a circle. The name is removed because descriptionStr and fovLabel
// would show it in place of the custom field's own text.
FOVIndicator& FOVIndicator::makeCustomWithFOV(float width)
{
    removeObjectForKey("name");
    setUseCustomFOV(true);
    setCustomFOV(width);
    setCustomFOVHeight(0);
    setFovOn(true);
    setColor(0, 1, 1);
    setRotationAngle(0);
    setRotationCoords(0);
    return *this;
}

// Tests which links are set, not whether their data has arrived, so an indicator whose items are
// still loading is not switched off. Custom mode and binoculars pass first; otherwise a telescope
// needs an eyepiece or a camera.
bool FOVIndicator::validEquipmentCombination() const
{
    if (useCustomFOV()) return true;
    if (link("binoculars")) return true;
    if (!link("telescope")) return false;
    return link("eyepiece") || link("camera");
}

bool FOVIndicator::isRectangular() const { return useCustomFOV() ? customFOVHeight() != 0 : link("camera") != nullptr; }

bool FOVIndicator::usesEquipment(const Equipment* item) const
{
    if (!item) return false;
    for (const char* key : {"binoculars", "camera", "guideChip", "eyepiece", "telescope", "barlowReducer"})
        if (link(key).get() == item) return true;
    return false;
}

// A factor of 1 leaves the focal length as it is when no Barlow is linked or its data has not
// arrived. Values above 1 narrow the field, values between 0 and 1 widen it.
float FOVIndicator::barlowFactor() const
{
    auto barlow = available("barlowReducer");
    return barlow ? barlow->magnification() : 1.0f;
}

float FOVIndicator::sensorAngle(float lengthMm, float focalLength, float barlow) const
{
    // A focal length that is not positive has no field (rather than an infinite one).
    if (!(focalLength > 0) || !(barlow > 0)) return 0;
    // Angle of a centred length at the effective focal length: 36 mm at 1000 mm gives 2 *
    // atan(0.018), about 2.06 degrees, and a factor of 2 brings it to about 1.03. Negative offsets
    // keep their sign because atan is odd.
    float angle = 2.0f * std::atan(lengthMm / (barlow * 2.0f * focalLength));
    return static_cast<float>(angle * kRadToDeg);
}

// Custom mode is looked at first, then the telescope, then binoculars. What cannot be computed
// stays 0, and each out pointer may be null, which getFOV relies on.
void FOVIndicator::getFOVWidth_height_offsetX_offsetY(float* width, float* height, float* offsetX, float* offsetY) const
{
    float w = 0, h = 0, x = 0, y = 0;
    if (isDataAvailable()) {
        float b = barlowFactor();
        if (useCustomFOV()) {
            w = customFOV();
            h = customFOVHeight();
        } else if (auto scope = available("telescope")) {
            if (auto eyepiece = available("eyepiece")) {
                // With a 1000 mm telescope, a 25 mm eyepiece and a factor of 2 the magnification
                // is 80, so an apparent field of 50 degrees shows 0.625 degrees of sky. The height
                // stays 0 for this round field.
                float magnification = b * scope->focalLength() / eyepiece->focalLength();
                // A focal length of 0 makes the magnification 0, infinite or NaN; the width then
                // stays 0 instead of being divided by it.
                if (std::isfinite(magnification) && magnification > 0) w = eyepiece->apparentFOV() / magnification;
            } else if (auto camera = available("camera")) {
                float f = scope->focalLength();
                w = sensorAngle(camera->sensorWidthInMm(), f, b);
                h = sensorAngle(camera->sensorHeightInMm(), f, b);
                x = sensorAngle(camera->sensorOffsetX(), f, b);
                y = sensorAngle(camera->sensorOffsetY(), f, b);
            }
        } else if (auto binoculars = available("binoculars")) {
            w = binoculars->fieldOfView();
        }
    }
    if (width) *width = w;
    if (height) *height = h;
    if (offsetX) *offsetX = x;
    if (offsetY) *offsetY = y;
}

// The chip sits behind the same telescope and Barlow as the main field, so it shares their focal
// length and factor. Without a fetched telescope and chip all four results are 0.
void FOVIndicator::getGuideChipFOVWidth_height_offsetX_offsetY(float* width, float* height, float* offsetX,
                                                               float* offsetY) const
{
    float w = 0, h = 0, x = 0, y = 0;
    auto scope = available("telescope");
    auto chip = available("guideChip");
    if (isDataAvailable() && scope && chip) {
        float b = barlowFactor(), f = scope->focalLength();
        w = sensorAngle(chip->sensorWidthInMm(), f, b);
        h = sensorAngle(chip->sensorHeightInMm(), f, b);
        x = sensorAngle(chip->sensorOffsetX(), f, b);
        y = sensorAngle(chip->sensorOffsetY(), f, b);
    }
    if (width) *width = w;
    if (height) *height = h;
    if (offsetX) *offsetX = x;
    if (offsetY) *offsetY = y;
}

float FOVIndicator::getFOV() const
{
    float width = 0;
    getFOVWidth_height_offsetX_offsetY(&width, nullptr, nullptr, nullptr);
    return width;
}

// What does not apply stays 0: a camera gives no magnification, an eyepiece or binoculars no
// second field. Custom sizes are not reported here.
void FOVIndicator::mag_fov1_fov2(float* mag, float* fov1, float* fov2) const
{
    float m = 0, a = 0, b = 0;
    float barlow = barlowFactor();
    auto scope = available("telescope");
    if (scope && available("eyepiece")) {
        auto eyepiece = available("eyepiece");
        m = barlow * scope->focalLength() / eyepiece->focalLength();
        a = std::isfinite(m) && m > 0 ? eyepiece->apparentFOV() / m : 0;
    } else if (scope && available("camera")) {
        auto camera = available("camera");
        a = sensorAngle(camera->sensorWidthInMm(), scope->focalLength(), barlow);
        b = sensorAngle(camera->sensorHeightInMm(), scope->focalLength(), barlow);
    } else if (!scope) {
        if (auto binoculars = available("binoculars")) {
            m = binoculars->magnification();
            a = binoculars->fieldOfView();
        }
    }
    if (mag) *mag = m;
    if (fov1) *fov1 = a;
    if (fov2) *fov2 = b;
}

// Dereferences the telescope and the chosen item without a test, so callers must first have found
// both through available().
std::string FOVIndicator::names(bool withCamera) const
{
    std::string text =
        available("telescope")->name() + ", " + (withCamera ? available("camera") : available("eyepiece"))->name();
    if (auto barlow = available("barlowReducer")) text += ", " + barlow->name();
    return text;
}

// The order of the tests matters: missing data and an invalid combination are reported before the
// name, and a name replaces both the custom text and the equipment names.
std::string FOVIndicator::descriptionStr() const
{
    if (!isDataAvailable()) return "Fetching...";
    if (!validEquipmentCombination()) return "Choose Equipment...";
    if (!name().empty()) return name();
    if (useCustomFOV()) return "Custom Field of View";
    auto scope = available("telescope");
    if (scope && available("eyepiece")) return names(false);
    if (scope && available("camera")) return names(true);
    if (scope) return scope->name();
    if (auto binoculars = available("binoculars")) return binoculars->name();
    return "Choose Equipment...";
}

std::string FOVIndicator::detailStr() const
{
    if (!isDataAvailable()) return "Fetching...";
    // The code below reads items through link() and uses their numbers directly, so each linked
    // item must have its data by then.
    for (const char* key : {"telescope", "camera", "guideChip", "binoculars", "barlowReducer", "eyepiece"})
        if (auto item = link(key); item && !item->isDataAvailable()) return "Fetching...";
    if (!validEquipmentCombination()) return "Invalid Equipment Combination";
    float b = barlowFactor();
    if (useCustomFOV()) {
        if (customFOVHeight() > 0)
            return formatFOVIndicator("FOV = %0.1f\u00ba x %0.1f\u00ba", customFOV(), customFOVHeight());
        return formatFOVIndicator("FOV = %0.1f\u00ba", customFOV());
    }
    auto scope = link("telescope");
    if (scope && link("eyepiece")) {
        auto eyepiece = link("eyepiece");
        // The EP figure is the aperture divided by this magnification: 200 mm at 80x gives 2.5 mm.
        float m = b * scope->focalLength() / eyepiece->focalLength();
        return formatFOVIndicator("FOV = %0.2f\u00ba, Mag = %0.1fx, EP = %0.1fmm", eyepiece->apparentFOV() / m, m,
                                  scope->aperture() / m);
    }
    if (scope && link("camera")) {
        auto camera = link("camera");
        return formatFOVIndicator("FOV = %0.2f\u00ba x %0.2f\u00ba",
                                  sensorAngle(camera->sensorWidthInMm(), scope->focalLength(), b),
                                  sensorAngle(camera->sensorHeightInMm(), scope->focalLength(), b));
    }
    if (auto binoculars = link("binoculars"))
        return formatFOVIndicator("FOV = %0.1f\u00ba,  Mag = %0.1fx, EP = %0.1fmm", binoculars->fieldOfView(),
                                  binoculars->magnification(), binoculars->aperture() / binoculars->magnification());
    return {};
}

std::string FOVIndicator::fovLabel() const
{
    if (!isDataAvailable()) return "Fetching...";
    if (!name().empty()) return name();
    if (useCustomFOV()) {
        if (customFOVHeight() > 0)
            return formatFOVIndicator("%0.1f\u00b0 x %0.1f\u00b0", customFOV(), customFOVHeight());
        return formatFOVIndicator("%0.1f\u00b0", customFOV());
    }
    auto scope = available("telescope");
    if (scope && available("eyepiece")) return names(false);
    if (scope && available("camera")) return names(true);
    if (scope) return {};
    if (auto binoculars = available("binoculars")) return binoculars->name();
    return {};
}

std::string FOVIndicator::equipmentStr() const
{
    if (!isDataAvailable()) return "Fetching...";
    if (auto scope = available("telescope")) {
        if (available("eyepiece")) return names(false);
        if (available("camera")) return names(true);
        return scope->name();
    }
    for (const char* key : {"binoculars", "camera", "eyepiece"})
        if (auto item = available(key)) return item->name();
    return {};
}

std::string FOVIndicator::rotationCoordsStr() const
{
    switch (rotationCoords()) {
    case 1: return "Equatorial";
    case 2: return "Horizon";
    default: return "Default";
    }
}

void FOVIndicator::prepareForDeletion()
{
    ZNPFObject::prepareForDeletion();
    setTelescope(nullptr);
    setEyepiece(nullptr);
    setCamera(nullptr);
    setBinoculars(nullptr);
    setBarlowReducer(nullptr);
    setGuideChip(nullptr);
}

size_t FOVIndicator::applyToTelescopeFields(const std::vector<Ptr>& indicators, std::span<TelescopeField> fields,
                                            bool labels)
{
    for (TelescopeField& field : fields) field = TelescopeField{};
    size_t n = 0;
    auto fill = [&](TelescopeField& field, const FOVIndicator& indicator, float w, float h, float x, float y,
                    const std::string& label) {
        field.width = static_cast<float>(w * kDegToRad);
        field.height = static_cast<float>(h * kDegToRad);
        field.offsetX = static_cast<float>(x * kDegToRad);
        field.offsetY = static_cast<float>(y * kDegToRad);
        field.red = indicator.colorRed();
        field.green = indicator.colorGreen();
        field.blue = indicator.colorBlue();
        field.rotationAngle = indicator.rotationAngle() * kDegToRad;
        field.rotationCoords = indicator.rotationCoords();
        // The text is cut to the size of the label array, so the member must stay an array for
        // sizeof to be right. The "%s" keeps a percent sign in a name from being read as a
        // conversion.
        if (labels) std::snprintf(field.label, sizeof field.label, "%s", label.c_str());
    };
    for (const Ptr& indicator : indicators) {
        if (n >= fields.size()) break;
        if (!indicator || !indicator->isDataAvailable() || !indicator->validEquipmentCombination() ||
            !indicator->fovOn())
            continue;
        float w, h, x, y;
        indicator->getFOVWidth_height_offsetX_offsetY(&w, &h, &x, &y);
        fill(fields[n++], *indicator, w, h, x, y, indicator->fovLabel());
        // With 3 records and two indicators that both have a chip, the order is first indicator,
        // its chip, second indicator; the second chip finds no room and is left out.
        if (auto chip = indicator->guideChip(); chip && n < fields.size()) {
            indicator->getGuideChipFOVWidth_height_offsetX_offsetY(&w, &h, &x, &y);
            fill(fields[n++], *indicator, w, h, x, y, chip->name());
        }
    }
    return n;
}

}  // namespace app
