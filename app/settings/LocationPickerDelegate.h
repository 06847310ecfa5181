// What the site pickers hand a chosen place to. The place behind a locationPicked pointer is
// valid only during the call: a delegate copies what it keeps before it returns.
#pragma once

#include "LocationDatabase.h"

#include <memory>
#include <string>

namespace app {
class ObservingSite;
}

namespace settings {

// A place held by value: its texts are its own, so it outlives the list it came from. The
// Location it gives points into this record and is valid while the record is unchanged.
struct PlaceRecord {
    std::string name;
    std::string state;
    Location place{};

    PlaceRecord() = default;
    explicit PlaceRecord(const Location& from)
        : name(from.name ? from.name : ""), state(from.state ? from.state : ""), place(from)
    {}
    Location location() const
    {
        Location copy = place;
        copy.name = name.c_str();
        copy.state = state.c_str();
        return copy;
    }
};

class LocationPickerDelegate {
public:
    virtual ~LocationPickerDelegate() = default;
    virtual void locationPicked(const Location* location) = 0;
    // A delegate that takes sites themselves answers true (the site list then closes itself).
    virtual bool observingSitePicked(const std::shared_ptr<app::ObservingSite>&) { return false; }
};

}  // namespace settings
