// An optical item (telescope, Barlow or reducer, binoculars, camera, eyepiece): a type, a name, a
// make and a dictionary of numeric properties, with the labels and the one-line summary that the
// screens show. The user's items are UserEquipment; read-only catalogue items StaticEquipment.
#pragma once

#include <ZNPFObject.h>

namespace app {

class Equipment : public ZNPFObject {
public:
    using Ptr = std::shared_ptr<Equipment>;
    explicit Equipment(std::string className) : ZNPFObject(std::move(className)) {}

    static bool isValidEquipmentType(const std::string& type);
    static std::string equipmentTypeLabelForType(const std::string& type);
    static std::string equipmentTypePluralLabelForType(const std::string& type);
    static std::string equipmentTypeCreateCustomLabelForType(const std::string& type);
    static std::shared_ptr<class UserEquipment> createUserEquipmentForType(const std::string& type);

    virtual std::string type() const;
    virtual std::string name() const;
    virtual std::string make() const;
    void setType(const std::string& type) { setObject("type", type); }
    void setName(const std::string& name) { setObject("name", name); }
    void setMake(const std::string& make) { setObject("make", make); }

    // The value under the key in "properties"; none while the data is not available.
    virtual std::optional<nlohmann::json> propertyForKey(const std::string& key) const;
    float propertyForKeyAsFloat(const std::string& key) const;
    // A none value removes the key.
    virtual void setProperty_forKey(const std::optional<nlohmann::json>& value, const std::string& key);
    void setFloatProperty_forKey(float value, const std::string& key) { setProperty_forKey(value, key); }

    float aperture() const { return propertyForKeyAsFloat("aperture"); }
    void setAperture(float v) { setFloatProperty_forKey(v, "aperture"); }
    float focalLength() const { return propertyForKeyAsFloat("focalLength"); }
    void setFocalLength(float v) { setFloatProperty_forKey(v, "focalLength"); }
    float magnification() const { return propertyForKeyAsFloat("magnification"); }
    void setMagnification(float v) { setFloatProperty_forKey(v, "magnification"); }
    float fieldOfView() const { return propertyForKeyAsFloat("fieldOfView"); }
    void setFieldOfView(float v) { setFloatProperty_forKey(v, "fieldOfView"); }
    float apparentFOV() const { return propertyForKeyAsFloat("apparentFOV"); }
    void setApparentFOV(float v) { setFloatProperty_forKey(v, "apparentFOV"); }
    float sensorWidthInPixels() const { return propertyForKeyAsFloat("sensorWidthInPixels"); }
    void setSensorWidthInPixels(float v) { setFloatProperty_forKey(v, "sensorWidthInPixels"); }
    float sensorHeightInPixels() const { return propertyForKeyAsFloat("sensorHeightInPixels"); }
    void setSensorHeightInPixels(float v) { setFloatProperty_forKey(v, "sensorHeightInPixels"); }
    float sensorPixelWidth() const { return propertyForKeyAsFloat("sensorPixelWidth"); }
    void setSensorPixelWidth(float v) { setFloatProperty_forKey(v, "sensorPixelWidth"); }
    float sensorPixelHeight() const { return propertyForKeyAsFloat("sensorPixelHeight"); }
    void setSensorPixelHeight(float v) { setFloatProperty_forKey(v, "sensorPixelHeight"); }
    float sensorOffsetX() const { return propertyForKeyAsFloat("sensorOffsetX"); }
    void setSensorOffsetX(float v) { setFloatProperty_forKey(v, "sensorOffsetX"); }
    float sensorOffsetY() const { return propertyForKeyAsFloat("sensorOffsetY"); }
    void setSensorOffsetY(float v) { setFloatProperty_forKey(v, "sensorOffsetY"); }
    float sensorWidthInMm() const { return sensorWidthInPixels() * sensorPixelWidth() / 1000; }
    float sensorHeightInMm() const { return sensorHeightInPixels() * sensorPixelHeight() / 1000; }

    virtual bool isEditableEquipment() const { return false; }
    std::string detailTextLabel() const;
    std::string logName() const override;

protected:
    std::string storedText(const char* key) const;
};

class EquipmentClass : public ZNPFObjectClass {
public:
    using ZNPFObjectClass::ZNPFObjectClass;
    EquipmentClass();
    std::string keyForUserProfile() const override { return "equipment"; }
    // Every item of the five type arrays, in type order (a new list).
    List& arrayForUserProfile(UserProfile& profile) const override;
    void installObjects_intoUserProfile(const List& records, UserProfile& profile) const override;
    void removeObjectsFromUserProfile(UserProfile& profile) const override;
    // Refreshes the catalogue items the user's items link to: a query for those changed since
    // the newest held, then a fetch of those never loaded, which are pinned under their class.
    void refreshLoadedObjectsForUserProfile(UserProfile& profile) const override;
    cloud::Query& addIncludeKeysToQuery(cloud::Query& query) const override;
};

}  // namespace app
