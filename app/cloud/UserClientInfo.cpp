/*
 * Keeps one record per user profile that lists, separated by commas, the client applications the
 * user has run. Installing records reduces them to a single one and adds this client's identifier
 * to it; the accessor and the persist step add it again if it is missing. Only
 * updateClientsWithBlock saves the record itself.
 */
#include "UserClientInfo.h"

#include "OrbitraUserAccount.h"
#include "UserProfile.h"

#include <User.h>

#include <algorithm>

namespace app {

namespace {

class UserClientInfoClass : public ZNPFObjectClass {
public:
    UserClientInfoClass()
        : ZNPFObjectClass(UserClientInfo::kClassName, [] { return std::make_shared<UserClientInfo>(); })
    {}

    std::string keyForUserProfile() const override { return UserClientInfo::kCollectionKey; }
    List& arrayForUserProfile(UserProfile& profile) const override
    {
        return profile.collectionForKey(UserClientInfo::kCollectionKey);
    }

    void installObjects_intoUserProfile(const List& records, UserProfile& profile) const override
    {
        Ptr kept;
        // Afterwards the profile holds exactly one record, whether none, one or several came in.
        if (records.empty()) {
            // Not saved here: the next synchronisation or accessor write saves it.
            kept = std::make_shared<UserClientInfo>();
            if (auto user = cloud::User::currentUser()) kept->setPointer("user", user);
            kept->setObject("excludeFromStatistics", false);
        } else {
            List sorted = records;
            // The oldest record wins; one without a creation date counts as 0 and so sorts first.
            // Equal dates keep their incoming order.
            std::stable_sort(sorted.begin(), sorted.end(), [](const Ptr& a, const Ptr& b) {
                return a->createdAt().value_or(0) < b->createdAt().value_or(0);
            });
            kept = sorted.front();
            // The duplicates are deleted without a completion, and their client lists are not
            // merged into the kept record.
            for (size_t i = 1; i < sorted.size(); ++i) sorted[i]->unpinAndDeleteWithBlock(nullptr);
        }
        if (auto info = std::dynamic_pointer_cast<UserClientInfo>(kept)) info->updateClients();
        ZNPFObjectClass::installObjects_intoUserProfile(List{kept}, profile);
    }
};

}  // namespace

void UserClientInfo::registerRecordClass()
{
    if (!ZNPFObjectClass::isRegistered(kClassName))
        ZNPFObjectClass::registerClass(std::make_shared<UserClientInfoClass>());
}

std::string UserClientInfo::clientIdentifier() { return OrbitraUserAccount::bundleIdentifier() + ".iOS"; }

std::optional<std::vector<std::string>> UserClientInfo::clientsArray() const
{
    // Without a string there is no list at all; an empty string would give one empty part, and
    // "a,,b" gives "a", "" and "b".
    const nlohmann::json clients = objectForKey("clients");
    if (!clients.is_string()) return std::nullopt;
    std::vector<std::string> parts;
    const std::string text = clients.get<std::string>();
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

// Returns true only when the record was changed, which tells the caller whether a save is needed.
// With "a,b" stored and the identifier c, the first call stores "a,b,c" and returns true; the
// second finds c and returns false.
bool UserClientInfo::updateClients()
{
    const std::string me = clientIdentifier();
    const nlohmann::json clients = objectForKey("clients");
    const std::string text = clients.is_string() ? clients.get<std::string>() : std::string();
    if (!text.empty()) {
        const auto parts = clientsArray();
        // Whole parts are compared, so an identifier that is merely contained in a longer one does
        // not count as present. The text is a nonempty string here, so clientsArray has a value.
        if (std::find(parts->begin(), parts->end(), me) != parts->end()) return false;
        setObject("clients", text + "," + me);
    } else {
        setObject("clients", me);
    }
    return true;
}

void UserClientInfo::updateClientsWithBlock(ResultBlock block)
{
    if (updateClients()) {
        pinAndSaveWithBlock(std::move(block));
    } else if (block) {
        // Nothing changed, so success is reported at once without a save.
        block(true, nullptr);
    }
}

void UserClientInfo::prepareAuxToPersistForUserProfile_withBlock(UserProfile&, ResultBlock block)
{
    // The result is ignored: the change stays on the record, and success is reported either way.
    updateClients();
    if (block) block(true, nullptr);
}

}  // namespace app
