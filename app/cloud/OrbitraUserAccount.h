// The kinds of cloud account (unsaved or saved anonymous, opaque, signed up, verified), the
// diagnostic name of a user, and the process-wide mark of a session the server found invalid.
// Operations on the backend's user; main thread only.
#pragma once

#include <User.h>

#include <string>

namespace app {

class OrbitraUserAccount {
public:
    // The mark is on the current user object (the very object, not an equal one).
    static bool currentUserHasInvalidToken();
    static void setCurrentUserHasInvalidToken();
    // A log-in with user name and password, or an opaque conversion, that succeeded.
    static void clearInvalidTokenMark();

    static bool isAnonymous(const cloud::User* user);
    static bool isOpaque(const cloud::User* user);
    static bool isSignedUp(const cloud::User* user);
    static bool isVerified(const cloud::User* user);
    static std::string logName(const cloud::User* user);
};

}  // namespace app
