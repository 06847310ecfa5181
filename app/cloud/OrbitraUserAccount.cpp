#include "OrbitraUserAccount.h"

#include "CloudLog.h"

namespace app {

namespace {

std::weak_ptr<cloud::User>& invalidTokenMark()
{
    static std::weak_ptr<cloud::User> mark;
    return mark;
}

}  // namespace

bool OrbitraUserAccount::currentUserHasInvalidToken()
{
    cloud::User::Ptr marked = invalidTokenMark().lock();
    return marked && marked == cloud::User::currentUser();
}

void OrbitraUserAccount::setCurrentUserHasInvalidToken() { invalidTokenMark() = cloud::User::currentUser(); }

void OrbitraUserAccount::clearInvalidTokenMark() { invalidTokenMark().reset(); }

bool OrbitraUserAccount::isAnonymous(const cloud::User* user)
{
    return !user || user->objectId().empty() || user->isLinkedWithAnonymous();
}

bool OrbitraUserAccount::isOpaque(const cloud::User* user) { return !isAnonymous(user) && user->email().empty(); }

bool OrbitraUserAccount::isSignedUp(const cloud::User* user) { return !isAnonymous(user) && !user->email().empty(); }

bool OrbitraUserAccount::isVerified(const cloud::User* user)
{
    return isSignedUp(user) && user->objectForKey("emailVerified") == true;
}

std::string OrbitraUserAccount::logName(const cloud::User* user)
{
    if (!user || user->objectId().empty()) return "Anonymous User (unsaved)";
    if (user->isLinkedWithAnonymous()) return FormatCloudText("Anonymous User (%@)", {user->objectId()});
    if (user->email().empty()) return FormatCloudText("Opaque User (%@)", {user->objectId()});
    return FormatCloudText("%@ (%@)", {user->email(), user->objectId()});
}

}  // namespace app
