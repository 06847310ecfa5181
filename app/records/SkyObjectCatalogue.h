// What the observing records ask of the open catalogues: whether an object reference still
// resolves (found again by its names and numbers when the catalogue files moved it), and the
// names a reference carries for validation. The application installs the sky database's answer;
// until one is installed, no reference resolves and none gains names.
#pragma once

#include <SkyObjectID.h>

#include <memory>
#include <optional>
#include <string>

namespace app {

class SkyObjectCatalogue {
public:
    struct Names {
        std::string type;  // the object type's text ("KOxx" for an open cluster); empty when unknown
        std::string commonNames;  // joined by "%%"
        std::string catalogNumbers;  // joined by "%%"
    };

    virtual ~SkyObjectCatalogue() = default;
    // True when the object is in the catalogues; may rewrite the place (file, region, index) of an
    // object that is found again under its names or catalogue number.
    virtual bool resolve(SkyObjectID& id) const = 0;
    virtual std::optional<Names> names(const SkyObjectID& id) const = 0;

    static void install(std::shared_ptr<const SkyObjectCatalogue> catalogue);
    static const SkyObjectCatalogue* installed();
};

}  // namespace app
