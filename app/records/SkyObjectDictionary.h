// The cloud form of a SkyObjectID inside the observing records: a dictionary of texts ("file",
// "region", "index", "catnum", "type", "name", optionally "ra" and "dec") with the entry's place
// in its list ("sortOrder") and the names that let it be found again ("type", "commonNames",
// "catalogNumbers"). When first used, a reference is checked against the catalogues: one whose
// place no longer holds the same object is found again by its names and designations and
// rewritten. A dictionary from outside (a server, a shared list) is taken apart defensively:
// values of the wrong kind or size are dropped, and a place that is damaged (given in part, not a
// number, out of range) is never read as some other place; such an entry can only be found again
// by its names and designations.
#pragma once

#include <SkyObjectID.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace app {

class SkyObjectDictionary {
public:
    using Ptr = std::shared_ptr<SkyObjectDictionary>;
    // The longest text value kept from a stored dictionary.
    static constexpr size_t kMaxStoredText = 4096;

    static Ptr initWithSkyObjectID(const SkyObjectID& id);
    // A copy of a stored dictionary without the values that no reference holds (containers, nulls,
    // texts longer than kMaxStoredText); none when the value is not a dictionary.
    static Ptr initWithParseDict(const nlohmann::json& dict);
    // Same dirty mark, same validation state, its own dictionary.
    Ptr copy() const { return Ptr(new SkyObjectDictionary(*this)); }

    const nlohmann::json& parseDict() const { return dict_; }

    // Writes the place and catalogue number, the type of the object found there (the reference's
    // own when nothing is found), its J2000 place and the reference's name (removed when not
    // ASCII). Every other key stays.
    void setSkyObjectID(const SkyObjectID& id);
    // The stored reference, validated first when not yet validated. False for none, and when the
    // stored place is damaged and could not be found again.
    bool getSkyObjectID(SkyObjectID* out);
    bool getSkyObjectID_validateIfNecessary(SkyObjectID* out, bool validate);
    bool getSkyObjectIDWithoutValidating(SkyObjectID* out) const;

    bool isValid() { return validateIfNecessary(); }
    bool validateIfNecessary();
    // Checks the reference (and repairs it when found elsewhere); *positionWritten tells that the
    // "ra" and "dec" keys were written, so the owner must save.
    bool validate(bool* positionWritten = nullptr) { return validate_agressive(positionWritten, false); }
    bool validate_agressive(bool* positionWritten, bool aggressive);
    bool revalidateFull(bool* positionWritten);
    void clearValidation() { valid_.reset(); }
    std::optional<bool> isValidatedAndValid() const { return valid_; }
    void setIsValidatedAndValid(std::optional<bool> valid) { valid_ = valid; }

    bool needsValidationInfo() const;
    void addValidationInfo();
    // Writes "ra" and "dec" (stars and deep-sky objects only) when the chart gives a place.
    bool addPositionInfo(const SkyObjectID& id);
    std::string commonNames() const;
    std::string getNameForInvalidObject() const;
    // Same stored place (file, region, index); false for none or a damaged place.
    bool isEqualToSkyObject(const SkyObjectDictionary* other) const;
    // "file,region,index" of the stored place; empty when damaged.
    std::string placeKey() const;

    // The catalogue file of an object type: 2 for stars (1-9), 4 for deep-sky objects (10-29),
    // 1 (the solar system) for every other type.
    static uint16_t skyObjectIDFileForType(uint8_t type);

    long sortOrder() const;
    void setSortOrder(long order);
    // A value of the entry's dictionary under a key of its own (the imaging settings of a
    // schedule's target), null when absent; writing marks the entry dirty, null removes the key.
    nlohmann::json valueForKey(const std::string& key) const;
    void setValue_forKey(nlohmann::json value, const std::string& key);
    bool isDirty() const { return dirty_; }
    void setIsDirty(bool dirty) { dirty_ = dirty; }

private:
    explicit SkyObjectDictionary(nlohmann::json dict) : dict_(std::move(dict)) {}
    struct Stored {
        SkyObjectID id{};
        bool damaged = false;  // the place was unreadable: id holds a placeholder of the type
        bool missing = false;  // no place was stored
    };
    Stored stored() const;

    nlohmann::json dict_;
    std::optional<bool> valid_;
    bool dirty_ = false;
};

}  // namespace app
