// A field-of-view indicator (cloud class "FOVIndicator"): the outline the chart draws around the
// telescope's position for one combination of the user's equipment (telescope with eyepiece or
// camera, optionally a Barlow or reducer and a guide chip; or binoculars), or a custom circle or
// rectangle in degrees. The record keeps its combination valid, computes the field and gives
// every text lists and the chart show.
#pragma once

#include "Equipment.h"

#include <span>

struct TelescopeField;

namespace app {

class FOVIndicator : public ZNPFObject {
public:
    using Ptr = std::shared_ptr<FOVIndicator>;
    static constexpr const char* kClassName = "FOVIndicator";
    static constexpr size_t kMaxChartFields = 10;
    FOVIndicator() : ZNPFObject(kClassName) {}
    static Ptr create();

    FOVIndicator& makeCustomWithFOV(float width);
    bool validEquipmentCombination() const;
    bool isRectangular() const;
    bool usesEquipment(const Equipment* item) const;
    void getFOVWidth_height_offsetX_offsetY(float* width, float* height, float* offsetX, float* offsetY) const;
    void getGuideChipFOVWidth_height_offsetX_offsetY(float* width, float* height, float* offsetX, float* offsetY) const;
    float getFOV() const;
    void mag_fov1_fov2(float* mag, float* fov1, float* fov2) const;

    std::string descriptionStr() const;
    std::string detailStr() const;
    std::string fovLabel() const;
    std::string equipmentStr() const;
    std::string rotationCoordsStr() const;

    std::shared_ptr<Equipment> telescope() const { return link("telescope"); }
    std::shared_ptr<Equipment> eyepiece() const { return link("eyepiece"); }
    std::shared_ptr<Equipment> camera() const { return link("camera"); }
    std::shared_ptr<Equipment> binoculars() const { return link("binoculars"); }
    std::shared_ptr<Equipment> barlowReducer() const { return link("barlowReducer"); }
    std::shared_ptr<Equipment> guideChip() const { return link("guideChip"); }
    void setTelescope(const std::shared_ptr<Equipment>& item);
    void setEyepiece(const std::shared_ptr<Equipment>& item);
    void setCamera(const std::shared_ptr<Equipment>& item);
    void setBinoculars(const std::shared_ptr<Equipment>& item);
    void setBarlowReducer(const std::shared_ptr<Equipment>& item);
    void setGuideChip(const std::shared_ptr<Equipment>& item) { storeLink("guideChip", item); }
    bool useCustomFOV() const { return objectForKey("useCustomFOV") == true; }
    void setUseCustomFOV(bool custom);

    std::string name() const;
    void setName(const std::string& name) { setObject("name", name); }
    bool fovOn() const { return objectForKey("fovOn") == true; }
    void setFovOn(bool on) { setObject("fovOn", on); }
    float customFOV() const { return number("customFOV"); }
    void setCustomFOV(float v) { setObject("customFOV", v); }
    float customFOVHeight() const { return number("customFOVHeight"); }
    void setCustomFOVHeight(float v) { setObject("customFOVHeight", v); }
    float colorRed() const { return number("colorRed"); }
    float colorGreen() const { return number("colorGreen"); }
    float colorBlue() const { return number("colorBlue"); }
    void setColor(float red, float green, float blue);
    float rotationAngle() const { return number("rotationAngle"); }
    void setRotationAngle(float degrees) { setObject("rotationAngle", degrees); }
    int rotationCoords() const { return static_cast<int>(number("rotationCoords")); }
    void setRotationCoords(int code) { setObject("rotationCoords", code); }

    void prepareForDeletion() override;

    // Fills the chart's indicator records from the indicators in list order: each available,
    // valid indicator that is on takes one record, and one more right after it for its guide
    // chip, up to fields.size(). Answers the number of records filled; the rest are cleared.
    static size_t applyToTelescopeFields(const std::vector<Ptr>& indicators, std::span<TelescopeField> fields,
                                         bool labels);

private:
    std::shared_ptr<Equipment> link(const char* key) const;
    // Present and fetched.
    std::shared_ptr<Equipment> available(const char* key) const;
    void storeLink(const char* key, const std::shared_ptr<Equipment>& item);
    bool setTyped(const char* key, const std::shared_ptr<Equipment>& item);
    float number(const char* key) const;
    float barlowFactor() const;
    float sensorAngle(float lengthMm, float focalLength, float barlow) const;
    std::string names(bool withCamera) const;
};

class FOVIndicatorClass : public ZNPFObjectClass {
public:
    FOVIndicatorClass();
    std::string keyForUserProfile() const override { return "fovIndicators"; }
    List& arrayForUserProfile(UserProfile& profile) const override;
    // Queues placing the indicators on the chart (at most kMaxChartFields records).
    void refreshLoadedObjectsForUserProfile(UserProfile& profile) const override;
    cloud::Query& addIncludeKeysToQuery(cloud::Query& query) const override;
};

}  // namespace app
