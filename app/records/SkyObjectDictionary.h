// The cloud form of a SkyObjectID inside the observing records: a dictionary of strings ("file",
// "region", "index", "catnum", "type", "name", optionally "ra" and "dec") with the entry's place
// in its list ("sortOrder") and the names that let it be found again ("type", "commonNames",
// "catalogNumbers"). A dictionary that came from outside (a server, a shared list) is checked
// when it is read: a place that does not fit a SkyObjectID never resolves.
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

    static Ptr initWithSkyObjectID(const SkyObjectID& id);
    // A mutable copy of a stored dictionary; none when the value is not a dictionary.
    static Ptr initWithParseDict(const nlohmann::json& dict);

    const nlohmann::json& parseDict() const { return dict_; }

    // The ID the dictionary describes, validated against the catalogues when not yet validated
    // (a reference found again under its names takes its new place). False when the stored place
    // cannot be read.
    bool getSkyObjectID(SkyObjectID* out);
    bool isValid();
    void clearValidation() { valid_.reset(); }
    // Re-validates and refreshes the stored identity; *changed tells whether it was rewritten.
    bool validate(bool* changed = nullptr);
    bool revalidateFull(bool* changed);

    bool needsValidationInfo() const;
    void addValidationInfo();
    std::string commonNames() const;
    std::string getNameForInvalidObject() const;
    // Same place (file, region, index); false for none or a dictionary whose place is unreadable.
    bool isEqualToSkyObject(const SkyObjectDictionary* other) const;
    // "file,region,index" of the stored place; empty when unreadable.
    std::string placeKey() const;

    // The catalogue file of an object type: 2 for stars (1-9), 4 for deep-sky objects (10-29),
    // 1 (the solar system) for every other type.
    static uint16_t skyObjectIDFileForType(uint8_t type);

    long sortOrder() const;
    void setSortOrder(long order);
    bool isDirty() const { return dirty_; }
    void setIsDirty(bool dirty) { dirty_ = dirty; }

private:
    explicit SkyObjectDictionary(nlohmann::json dict) : dict_(std::move(dict)) {}
    std::optional<SkyObjectID> storedID() const;
    void storeID(const SkyObjectID& id);

    nlohmann::json dict_;
    std::optional<bool> valid_;
    bool dirty_ = false;
};

}  // namespace app
