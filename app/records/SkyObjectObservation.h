// One logged observation of a sky object (cloud class "SkyObjectObservation"): when (Julian dates,
// UT), in which session and for which list, the conditions (seeing 0-5, limiting magnitude 0 or
// 2-8, sky quality 0 or 16-23), the equipment used and comments. A new observation within six
// hours of the user's previous one takes over its conditions and equipment.
#pragma once

#include "SkyObjectDictionary.h"
#include "UserEquipment.h"

#include <ZNPFObject.h>

namespace app {

class SkyObjectObservation : public ZNPFObject {
public:
    using Ptr = std::shared_ptr<SkyObjectObservation>;
    using Items = std::vector<UserEquipment::Ptr>;
    static constexpr const char* kClassName = "SkyObjectObservation";
    // Observations closer than this (days) continue one another.
    static constexpr double kCarryOverDays = 0.25;

    SkyObjectObservation() : ZNPFObject(kClassName) {}

    static Ptr createObservationFor_session_observingList_julianDate(const SkyObjectDictionary::Ptr& object,
                                                                     const ZNPFObject::Ptr& session,
                                                                     const ZNPFObject::Ptr& observingList, double jd);

    const SkyObjectDictionary::Ptr& skyObjectDictionary() const { return object_; }
    void setSkyObjectDictionary(SkyObjectDictionary::Ptr object) { object_ = std::move(object); }
    bool isSkyObjectDictionaryValid() const { return object_ && object_->isValid(); }

    double beginJD() const { return number("beginJD"); }
    double endJD() const { return number("endJD"); }
    void setBeginJD(double jd) { setObject("beginJD", jd); }
    void setEndJD(double jd) { setObject("endJD", jd); }
    // 0 for a stored value outside 0-5 (a record from elsewhere may hold any number).
    int seeing() const
    {
        const double stored = number("seeing");
        return stored >= 0 && stored <= 5 ? static_cast<int>(stored) : 0;
    }
    float faintestStar() const { return static_cast<float>(number("faintestStar")); }
    float skyQuality() const { return static_cast<float>(number("skyQuality")); }
    // Values outside their ranges (and NaN) are refused with a log line; the old value stays.
    bool setSeeing(int seeing);
    bool setFaintestStar(float magnitude);
    bool setSkyQuality(float magnitude);
    bool hasNoSession() const;

    void addEquipment_saveImmediately(const UserEquipment::Ptr& item, bool saveImmediately);
    void removeEquipment_saveImmediately(const UserEquipment::Ptr& item, bool saveImmediately);
    void copyEquipmentFrom(const Items& items);
    bool usesEquipment(const Equipment* item) const;
    const Items& scopes() const { return scopes_; }
    const Items& eyepieces() const { return eyepieces_; }
    const Items& barlowsReducers() const { return barlowsReducers_; }
    const Items& binoculars() const { return binoculars_; }
    const Items& cameras() const { return cameras_; }

    void rebuildEquipmentStorage();
    // Reads the stored equipment back; an entry without its data is looked up in the profile.
    void rebuildFromEquipmentStorage(UserProfile& profile);

    void prepareForDeletion() override;
    bool isDirty() const override;
    std::string logName() const override;
    std::optional<nlohmann::json> copyProperty_forKey_withReferencesFrom_to(
        const nlohmann::json& value, const std::string& key, const std::vector<cloud::Object::Ptr>& from,
        const std::vector<cloud::Object::Ptr>& to) const override;

    void finalizeForUserProfile(UserProfile& profile) override;
    void prepareAuxToPersistForUserProfile_withBlock(UserProfile& profile, ResultBlock block) override;
    void clearSkyObjectValidationForUserProfile(UserProfile& profile) override;

private:
    double number(const char* key) const;
    bool setMagnitude(const char* key, float magnitude, int min, int max);
    Items* listForType(const std::string& type);
    const Items* listForType(const std::string& type) const;
    void save(const char* what);

    SkyObjectDictionary::Ptr object_;
    Items scopes_, eyepieces_, barlowsReducers_, binoculars_, cameras_;
};

class SkyObjectObservationClass : public ZNPFObjectClass {
public:
    SkyObjectObservationClass();
    std::string keyForUserProfile() const override { return "observations"; }
    List& arrayForUserProfile(UserProfile& profile) const override;
};

}  // namespace app
