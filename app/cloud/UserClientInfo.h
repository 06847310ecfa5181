// The account's one client-info record ("UserClientInfo"): preferences that belong to the account
// rather than to one device (a protected name, the home observing site, the statistics opt-out)
// and the list of client programs that have used the account. After every load the profile holds
// exactly one, the oldest; newer duplicates are deleted.
#pragma once

#include "ZNPFObject.h"

#include <optional>
#include <string>
#include <vector>

namespace app {

class UserClientInfo : public ZNPFObject {
public:
    static constexpr const char* kClassName = "UserClientInfo";
    static constexpr const char* kCollectionKey = "userClientInfos";

    UserClientInfo() : ZNPFObject(kClassName) {}
    // Registers the record class once (idempotent).
    static void registerRecordClass();
    // This program's entry in "clients".
    static std::string clientIdentifier();

    // "clients" split at commas; none when it is not set.
    std::optional<std::vector<std::string>> clientsArray() const;
    // Adds this program to "clients" when missing; true when the record changed.
    bool updateClients();
    void updateClientsWithBlock(ResultBlock block);

    void prepareAuxToPersistForUserProfile_withBlock(UserProfile& profile, ResultBlock block) override;
};

}  // namespace app
