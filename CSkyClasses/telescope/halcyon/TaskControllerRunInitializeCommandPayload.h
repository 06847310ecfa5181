// The parameters of an initialisation (TaskController RunInitialize): the device's local date
// ("DD MM YYYY") and time ("HH:MM:SS"), its time-zone name, the site in radians (all required)
// and, once set, whether the telescope only pretends to initialise ("FakeInitialize").
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Member.h"

class CTelescope;

namespace Halcyon {

class TaskControllerRunInitializeCommandPayload {
public:
    TaskControllerRunInitializeCommandPayload() = default;
    TaskControllerRunInitializeCommandPayload(const std::string& date, const std::string& time,
                                              const std::string& timeZone, double latitude, double longitude);

    void setFakeInitialize(bool fake) { fakeInitialize = {fake, true}; }
    virtual bool hasRequiredFields() const;
    nlohmann::json toJson() const;  // the present members
    // Sends the command with these parameters; 0 without a telescope, else the send result.
    int send(CTelescope* telescope) const;

    Member<std::string> date;
    Member<double> latitude;
    Member<double> longitude;
    Member<std::string> time;
    Member<std::string> timeZone;
    Member<bool> fakeInitialize;
};

}  // namespace Halcyon
