/*
 * Keeps the current cloud user usable: it logs stored credentials back in, turns anonymous users
 * into opaque accounts (generated user name and password, no e-mail address) and carries out
 * log-in, sign-up, e-mail change, reset and deletion. synchronizeCurrentUser decides whether a
 * data refresh is enough or autoLogin must run first; autoLogin either confirms the session or
 * goes through the stored credentials to a recovery step. Requests finish in callbacks that report
 * through a ResultBlock. The steps share the auto-login flag, the invalid-session mark, one
 * keychain item and the interface hooks, and a hook that is not set is skipped or replaced by a
 * log line.
 */
#include "OrbitraUserAccount.h"

#include "CloudErrorClassification.h"
#include "CloudLog.h"
#include "UserProfile.h"
#include "ZNPFObject.h"

#include <Client.h>
#include <CloudError.h>
#include <CloudFunction.h>
#include <DispatchQueue.h>
#include <Keychain.h>
#include <OutsideJSON.h>
#include <UserDefaults.h>

#include <algorithm>
#include <cctype>

namespace app {

namespace {

// The mark is a weak pointer to one particular user object, so it neither keeps that user alive
// nor carries over to the next one. Once another object becomes current,
// currentUserHasInvalidToken answers false without the mark having been cleared.
std::weak_ptr<cloud::User>& invalidTokenMark()
{
    static std::weak_ptr<cloud::User> mark;
    return mark;
}

// Being a function-local static, the slot is constructed on first use, so it can be read before
// setHooks was called; the hooks are then empty, which is why callers test a hook before calling
// it.
OrbitraUserAccount::Hooks& hookSlot()
{
    static OrbitraUserAccount::Hooks hooks;
    return hooks;
}

// True from the start of autoLogin until its done block runs. While it is set, a second autoLogin
// returns at once and synchronizeCurrentUser skips its work, so a path that never reached done
// would block both for the rest of the process.
bool gAutoLoggingIn = false;

using ResultBlock = OrbitraUserAccount::ResultBlock;

void later(std::function<void()> block) { fnd::DispatchQueue::main().async(std::move(block)); }

// Calls the block (when given) with a copy of the error that stays valid for the call.
void complete(const ResultBlock& block, bool success, const fnd::Error* error)
{
    if (!block) return;
    std::optional<fnd::Error> copy;
    if (error) copy = *error;
    block(success, copy ? &*copy : nullptr);
}

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which plain char gives for non-ASCII bytes on many platforms.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string currentLogName() { return OrbitraUserAccount::logName(cloud::User::currentUser().get()); }

long code(const fnd::Error* error) { return CloudErrorClassification::parseCode(error); }

std::string describe(const fnd::Error* error) { return error ? CloudErrorClassification::parseError(*error) : ""; }

// Calls come in true/false pairs that can nest or overlap: signing up an anonymous user keeps one
// pair open around several inner ones. A hook that treats the value as a plain switch would hide
// the indicator while a request is still running, so it has to count.
void showActivity(bool show)
{
    if (hookSlot().showActivity) hookSlot().showActivity(show);
}

// An alert with "OK"; the handler runs once, when it is dismissed (at once without an interface).
void alert(const std::string& title, const std::string& message, std::function<void()> handler)
{
    // Callers put their completion into the handler, so a result is normally delivered after the
    // user has dismissed the alert. With no interface the handler still goes through the main
    // queue and therefore does not run inside the caller's own stack frame.
    if (hookSlot().showAlert) {
        hookSlot().showAlert(title, message, std::move(handler));
    } else {
        CloudLog("ALERT - " + title + ": " + message);
        later(std::move(handler));
    }
}

// The flag is set back to false wherever a new account takes the place of an old one, since it
// describes the account that was there before.
void setDefaultFOVsCreated(fnd::UserDefaults& defaults, bool created)
{
    defaults.setBool(OrbitraUserAccount::kDefaultFOVsCreatedKey, created);
    defaults.synchronize();
}

void setBackupOff(fnd::UserDefaults& defaults)
{
    defaults.setBool(UserProfile::kNoBackupKey, true);
    defaults.synchronize();
}

bool loginScreenActive() { return hookSlot().loginViewControllerIsActive && hookSlot().loginViewControllerIsActive(); }

void doSignUpAlert()
{
    if (hookSlot().doSignUpAlert) hookSlot().doSignUpAlert();
}

// Checks lead bytes and continuation bytes. For the two bytes C3 A9, C3 lies in C2..DF and asks
// for one more byte, A9 has the top bits 10, and i moves on by 2. A lone C3 at the end is refused
// because no byte is left. Empty text passes.
bool validUTF8(const std::string& text)
{
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        // C0 and C1 are left out because they could start nothing but overlong forms of ASCII, and
        // leads above F4 would encode values beyond U+10FFFF. A continuation byte in lead position
        // (80..BF) falls through to the refusal as well.
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if ((c & 0xF0) == 0xE0)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        // Must come before the loop below, which reads text[i + extra]. The subtraction cannot
        // wrap, because i < n holds here.
        if (extra > n - i - 1) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

// --- Hooks and the current user

void OrbitraUserAccount::setHooks(Hooks hooks) { hookSlot() = std::move(hooks); }

const OrbitraUserAccount::Hooks& OrbitraUserAccount::hooks() { return hookSlot(); }

// The keychain service name is built from this value, so changing it makes credentials that were
// stored earlier impossible to find.
std::string OrbitraUserAccount::bundleIdentifier() { return "org.zenithara.Zenithara"; }

// Creates an unsaved user and makes it the client's current one when there is none, so callers can
// use the result without a null check. Code that has to notice a missing user calls
// cloud::User::currentUser() directly instead.
cloud::User::Ptr OrbitraUserAccount::currentUser()
{
    cloud::User::Ptr user = cloud::User::currentUser();
    if (!user) {
        user = cloud::User::create();
        cloud::Client::shared().setCurrentUser(user);
    }
    return user;
}

// --- Account kinds and the invalid-session mark

bool OrbitraUserAccount::currentUserHasInvalidToken()
{
    // An expired mark locks to null and must not match a missing current user, hence the test of
    // marked before the comparison.
    cloud::User::Ptr marked = invalidTokenMark().lock();
    return marked && marked == cloud::User::currentUser();
}

void OrbitraUserAccount::setCurrentUserHasInvalidToken() { invalidTokenMark() = cloud::User::currentUser(); }

void OrbitraUserAccount::clearInvalidTokenMark() { invalidTokenMark().reset(); }

// A user that is null or has no object id yet counts as anonymous. isOpaque and isSignedUp both
// start from this test, so they may dereference the pointer afterwards, and for a given user
// exactly one of the three answers true.
bool OrbitraUserAccount::isAnonymous(const cloud::User* user)
{
    return !user || user->objectId().empty() || user->isLinkedWithAnonymous();
}

bool OrbitraUserAccount::isOpaque(const cloud::User* user) { return !isAnonymous(user) && user->email().empty(); }

bool OrbitraUserAccount::isSignedUp(const cloud::User* user) { return !isAnonymous(user) && !user->email().empty(); }

// A missing emailVerified value compares unequal to true, so an account without the mark counts as
// not verified.
bool OrbitraUserAccount::isVerified(const cloud::User* user)
{
    return isSignedUp(user) && user->objectForKey("emailVerified") == true;
}

// Tests in the same order as the account kinds: no id, then anonymous, then no e-mail address. The
// anonymous test has to precede the e-mail test, or a saved anonymous user without an address
// would be logged as opaque.
std::string OrbitraUserAccount::logName(const cloud::User* user)
{
    if (!user || user->objectId().empty()) return "Anonymous User (unsaved)";
    if (user->isLinkedWithAnonymous()) return FormatCloudText("Anonymous User (%@)", {user->objectId()});
    if (user->email().empty()) return FormatCloudText("Opaque User (%@)", {user->objectId()});
    return FormatCloudText("%@ (%@)", {user->email(), user->objectId()});
}

// --- Credentials store
//
// One item of the secret store under the service, holding the user name and the password
// together: a write replaces both at once, so that a failed write never pairs a new user name
// with an old password.

std::string OrbitraUserAccount::service() { return FormatCloudText("%@.%@", {bundleIdentifier(), kCredentialsItem}); }

// Tries an update first and adds the item only when the store reports that it does not exist, so
// one item is replaced in place instead of a second one being created. Returns false without
// touching the store when either value is empty.
bool OrbitraUserAccount::storeUsername_andPasswordInKeychain(const std::string& username, const std::string& password)
{
    if (password.empty() || username.empty()) return false;
    // nlohmann::json::dump throws by default on strings that are not UTF-8, so text that fails the
    // check is refused with a log line here. The name itself is left out of that line.
    if (!validUTF8(username) || !validUTF8(password)) {
        CloudLog(FormatCloudText("Error %d writing username %@ to keychain", {"-50", "(not UTF-8)"}));
        return false;
    }
    auto store = kit::Keychain::backend();
    if (!store) return false;
    const std::string data = nlohmann::json{{"account", username}, {"password", password}}.dump();
    int status = store->update(service(), kCredentialsItem, data);
    if (status == kit::Keychain::kItemNotFound) status = store->add(service(), kCredentialsItem, data);
    if (status != kit::Keychain::kSuccess) {
        // The password is never written to a log line.
        CloudLog(FormatCloudText("Error %d writing username %@ to keychain", {std::to_string(status), username}));
        return false;
    }
    return true;
}

// Takes the user name from the current user at the moment of the call. It therefore has to run
// after a log-in, sign-up or save has succeeded, when the user already carries the name that
// belongs to this password.
bool OrbitraUserAccount::storeCurrentUsernameAndPasswordInKeychain(const std::string& password)
{
    if (password.empty()) {
        // A caller without a password has nothing to store: refused, not thrown.
        CloudLog("Cannot store username/password with no password");
        return false;
    }
    cloud::User::Ptr user = cloud::User::currentUser();
    if (!user || isAnonymous(user.get())) {
        CloudLog("Cannot store username for anonymous or no user");
        return false;
    }
    return storeUsername_andPasswordInKeychain(user->username(), password);
}

bool OrbitraUserAccount::resetKeychainItem()
{
    auto store = kit::Keychain::backend();
    if (!store) return false;
    const int status = store->remove(service(), kCredentialsItem);
    // An item that was not there counts as removed, so a repeated reset still succeeds.
    return status == kit::Keychain::kSuccess || status == kit::Keychain::kItemNotFound;
}

// More than a read: when an opaque user is current and the item has no usable password, it also
// starts setting a new one on the server. Returns nullopt when there is no store, no item or no
// account name. A missing password instead gives the name with an empty password, which callers
// must test for.
std::optional<nlohmann::json> OrbitraUserAccount::getCredentialsFromKeychain()
{
    auto store = kit::Keychain::backend();
    if (!store) return std::nullopt;
    const std::optional<std::string> data = store->find(service(), kCredentialsItem);
    if (!data) return std::nullopt;
    // The stored text is treated as outside input: a value that is not an object, or whose account
    // is not a string, counts as no credentials instead of throwing in get().
    const nlohmann::json item = fnd::parseOutsideJSON(*data);
    if (!item.is_object() || !item.contains("account") || !item["account"].is_string()) return std::nullopt;
    const std::string account = item["account"].get<std::string>();
    if (account.empty()) return std::nullopt;
    const nlohmann::json password = item.value("password", nlohmann::json());
    if (password.is_string() && !password.get<std::string>().empty() && validUTF8(password.get<std::string>()))
        return nlohmann::json{{"username", account}, {"password", password}};

    cloud::User::Ptr user = cloud::User::currentUser();
    // The emergency password is for opaque users alone. Their password was generated and is known
    // to nobody, whereas a signed-up user can type theirs and an anonymous one has no account to
    // rescue. dontSynchronize() also rules out the write to the server.
    if (isAnonymous(user.get()) || ZNPFObject::dontSynchronize() || isSignedUp(user.get())) {
        CloudLog(FormatCloudText("ERROR: Keychain password for %@ was missing or empty. ", {account}));
    } else {
        CloudLog(
            "ERROR: Keychain password was missing or empty. A logout will likely cause data loss. Attempting "
            "emergency password set.");
        const std::string fresh = cloud::makeUUID();
        user->setPassword(fresh);
        // The new password reaches the keychain only after the server has accepted it; on failure
        // the user object drops the unsaved change. The closure holds the user and the password
        // until then.
        user->saveInBackground([user, fresh](bool success, const fnd::Error*) {
            if (success) {
                storeCurrentUsernameAndPasswordInKeychain(fresh);
                CloudLog("Emergency reset succeeded.");
            } else {
                user->revert();
            }
        });
    }
    // Returned before the emergency save has reported back, so the password stays empty for this
    // call even if the save succeeds later. The next read finds the new one.
    return nlohmann::json{{"username", account}, {"password", ""}};
}

// --- Life cycle

bool OrbitraUserAccount::autoLoggingIn() { return gAutoLoggingIn; }

// Picks one of three routes: an anonymous user logs in with stored credentials or becomes an
// opaque account; an authenticated user is checked by a fetch; the others log in again with the
// stored password. The callbacks hold profile by reference, so it must outlive the requests.
void OrbitraUserAccount::autoLogin(UserProfile& profile)
{
    if (loginScreenActive() || gAutoLoggingIn) return;
    gAutoLoggingIn = true;
    cloud::User::Ptr user = currentUser();
    // Every path ends here, once.
    ResultBlock done = [](bool, const fnd::Error*) {
        // Cleared before loginFinish, which starts the data load, so that a synchronization
        // triggered from there is not turned away as if auto-login were still running.
        gAutoLoggingIn = false;
        loginFinish();
    };
    if (profile.pFUserNotBackingUp()) {
        CloudLog(FormatCloudText("AUTOLOGIN: user not backing up, continuing with %@", {logName(user.get())}));
        return done(false, nullptr);
    }
    if (!profile.parseServerConnected()) {
        CloudLog(FormatCloudText("AUTOLOGIN: no server connection, continuing with %@", {logName(user.get())}));
        return done(false, nullptr);
    }
    // Read before the routes divide, so an opaque user whose password is missing gets the
    // emergency password set even when the session is still good. The password is empty both for
    // no item and for an item without a password.
    const std::optional<nlohmann::json> credentials = getCredentialsFromKeychain();
    const std::string storedPassword = credentials ? (*credentials)["password"].get<std::string>() : std::string();
    if (isAnonymous(user.get())) {
        if (credentials) {
            const std::string username = (*credentials)["username"];
            // The local records are loaded before the log-in replaces the current user, because
            // they are then copied from the captured anonymous user to the account that was logged
            // in. The result of the load is not needed to go on.
            profile.loadLocalDataIfItExists([&profile, user, username, storedPassword, done](bool, const fnd::Error*) {
                autoLogInUserWithUsername_password_reathenticatingCurrentUser_block(
                    profile, username, storedPassword, false,
                    [&profile, user, done](bool success, const fnd::Error* error) {
                        // A successful log-in takes the anonymous user's records along.
                        if (success)
                            profile.copyDataToCurrentUserFromUser_withBlock(user, done);
                        else
                            complete(done, false, error);
                    });
            });
        } else {
            CloudLog("AUTOLOGIN: new login with anonymous user");
            setDefaultFOVsCreated(profile.defaults(), false);
            createOrConvertAnonymousUserToOpaqueUser(profile, [done](bool success, const fnd::Error* error) {
                complete(done, success, error);
                doSignUpAlert();
            });
        }
        return;
    }
    // A fetch is used as the test of the session: if the server answers it, no password is needed.
    // A user already marked invalid skips the test and goes straight to the log-in below.
    if (!currentUserHasInvalidToken() && user->isAuthenticated()) {
        CloudLog(FormatCloudText("AUTOLOGIN: fetching user %@", {logName(user.get())}));
        user->fetchInBackground(
            [&profile, user, storedPassword, done](const cloud::Object::Ptr&, const fnd::Error* error) {
                if (!error) {
                    complete(done, true, nullptr);
                    if (!isSignedUp(cloud::User::currentUser().get())) doSignUpAlert();
                    return;
                }
                const long c = code(error);
                // Both codes lead to a new log-in, but only a refused session sets the mark. An
                // object that was not found says nothing about the token.
                if (c == cloud::kInvalidSessionToken || c == cloud::kObjectNotFound) {
                    if (c == cloud::kInvalidSessionToken) setCurrentUserHasInvalidToken();
                    autoLogInUserWithUsername_password_reathenticatingCurrentUser_block(profile, user->username(),
                                                                                        storedPassword, true, done);
                    return;
                }
                if (c != cloud::kConnectionFailed)
                    CloudLog(FormatCloudText("AUTOLOGIN: Loading user %@ despite fetch error: %@",
                                             {logName(user.get()), describe(error)}));
                // Other errors, such as a lost connection, leave the cached user in place. done
                // still runs, so loading goes on with what is on the device.
                complete(done, false, error);
            });
        return;
    }
    autoLogInUserWithUsername_password_reathenticatingCurrentUser_block(profile, user->username(), storedPassword, true,
                                                                        done);
}

// With reauthenticating true, the current user is kept in reauthenticated and handed to the
// recovery step; with false that pointer stays null. The recovery step tells the two cases apart
// by this pointer alone.
void OrbitraUserAccount::autoLogInUserWithUsername_password_reathenticatingCurrentUser_block(
    UserProfile& profile, const std::string& username, const std::string& password, bool reauthenticating,
    ResultBlock block)
{
    cloud::User::Ptr reauthenticated;
    if (reauthenticating) {
        CloudLog(FormatCloudText("AUTOLOGIN: re-authenticating %@", {currentLogName()}));
        reauthenticated = cloud::User::currentUser();
    } else {
        CloudLog(FormatCloudText("AUTOLOGIN: logging in credentialed user %@", {username}));
    }
    // Nothing is sent to the server with half a credential. The recovery step receives a null
    // error here, which is how it sees that no log-in was attempted.
    if (username.empty() || password.empty()) {
        // The password itself is never logged: only whether there is one.
        CloudLog(FormatCloudText("AUTOLOGIN: damaged credentials for username: %@ password: %@ ",
                                 {username, password.empty() ? "(none)" : "(hidden)"}));
        autoLoginRespondToError_forUsername_whileReauthenticating_block(profile, nullptr, username, reauthenticated,
                                                                        block);
        return;
    }
    // Kept solely to detect, after a failure, that the current user has changed all the same; the
    // difference is logged and not undone.
    cloud::User::Ptr remembered = cloud::User::currentUser();
    cloud::User::logInWithUsernameInBackground(
        username, password,
        [&profile, username, password, remembered, reauthenticated, block](const cloud::User::Ptr& user,
                                                                           const fnd::Error* error) {
            if (user && !error) {
                clearInvalidTokenMark();
                // Stored again after each success, so that the item holds the name the account has
                // now together with the password that has just worked.
                storeCurrentUsernameAndPasswordInKeychain(password);
                complete(block, true, nullptr);
                return;
            }
            CloudLog(FormatCloudText("AUTOLOGIN: re-authentication/login failed for %@, Error = %@",
                                     {username, describe(error)}));
            if (cloud::User::currentUser() != remembered)
                CloudLog(FormatCloudText("AUTOLOGIN: failed login for %@ has still changed user from %@ to %@",
                                         {username, logName(remembered.get()), currentLogName()}));
            const long c = code(error);
            // The two session errors are taken out first, so they go to the recovery step even if
            // canSynchronizeLater would accept them. Waiting does not bring a session back.
            if (c != cloud::kSessionMissing && c != cloud::kInvalidSessionToken &&
                CloudErrorClassification::canSynchronizeLater(error)) {
                // A transient failure: the cached account goes on; the log-in did not happen.
                complete(block, false, error);
                return;
            }
            autoLoginRespondToError_forUsername_whileReauthenticating_block(profile, error, username, reauthenticated,
                                                                            block);
        });
}

// Chooses the recovery by user name. Signed-up accounts use their e-mail address as user name, so
// an '@' means a person can type the password, and the log-in screen is shown. A generated name
// has no '@': without a reauthenticated user its account counts as lost and a new one is started;
// with an opaque one its records move to a new account.
void OrbitraUserAccount::autoLoginRespondToError_forUsername_whileReauthenticating_block(
    UserProfile& profile, const fnd::Error* error, const std::string& username, const cloud::User::Ptr& reauthenticated,
    ResultBlock block)
{
    if (reauthenticated && code(error) == cloud::kInvalidSessionToken) setCurrentUserHasInvalidToken();
    // The error pointer is valid only during this call, while the callbacks below run later, so
    // they capture this copy.
    std::optional<fnd::Error> given;
    if (error) given = *error;
    std::string loginName = username;
    bool showLogin = username.find('@') != std::string::npos;
    if (showLogin) {
        // The stored name may be older than the account's present one, so the signed-up user's own
        // name is preferred for the log-in screen.
        if (reauthenticated && isSignedUp(reauthenticated.get())) loginName = reauthenticated->username();
        CloudLog(FormatCloudText("AUTOLOGIN: user %@ must sign in again", {loginName}));
    } else if (!reauthenticated) {
        CloudLog(FormatCloudText("AUTOLOGIN: user %@ cannot be retrieved.  Starting with new user", {username}));
        showLostOpaqueCredentialsAlert(profile.defaults(), username);
        setDefaultFOVsCreated(profile.defaults(), false);
        createOrConvertAnonymousUserToOpaqueUser(profile, block);
        return;
    } else if (!isSignedUp(reauthenticated.get())) {
        CloudLog(FormatCloudText("AUTOLOGIN: user %@ login credentials are damaged.  Attempting conversion to new user",
                                 {username}));
        // The order matters: load the records, create the new account, then copy from the old
        // user. Creating the account logs the old user out, and reauthenticated keeps the object
        // alive as the source of the copy.
        profile.loadLocalDataIfItExists([&profile, given, username, reauthenticated, block](bool, const fnd::Error*) {
            createOrConvertAnonymousUserToOpaqueUser(
                profile, [&profile, given, username, reauthenticated, block](bool success, const fnd::Error*) {
                    if (success) {
                        profile.copyDataToCurrentUserFromUser_withBlock(reauthenticated, block);
                        return;
                    }
                    // Judged by the log-in error that led here, not by the sign-up error. When
                    // waiting cannot help, the user is given the key for support and the no-backup
                    // setting is switched on; otherwise neither happens and a later attempt
                    // remains possible.
                    if (!CloudErrorClassification::canSynchronizeLater(given ? &*given : nullptr)) {
                        showDamagedOpaqueCredentialsAlert(profile.defaults(), username);
                        setBackupOff(profile.defaults());
                    }
                    complete(block, given.has_value(), given ? &*given : nullptr);
                });
        });
        return;
    } else {
        loginName = reauthenticated->username();
        CloudLog(FormatCloudText("AUTOLOGIN: user %@ must sign in again", {loginName}));
    }
    // The hook takes no completion, so the block below runs as soon as it returns and not when the
    // person has finished logging in.
    if (hookSlot().showModalLogIn) hookSlot().showModalLogIn(loginName, "Please Log In");
    complete(block, given.has_value(), given ? &*given : nullptr);
}

// An anonymous user is converted in place, on the same object. Any other user is logged out first
// and a separate new user is signed up, so the old account is not renamed.
void OrbitraUserAccount::createOrConvertAnonymousUserToOpaqueUser(UserProfile& profile, ResultBlock block)
{
    cloud::User::Ptr user = currentUser();
    if (isAnonymous(user.get())) {
        convertToOpaqueUserRetrying_block(user, 3, std::move(block));
        return;
    }
    cloud::User::logOut();
    cloud::User::Ptr fresh = cloud::User::currentUser();
    // Logging out may leave no current user or the same object. Signing up that same object would
    // overwrite its user name and password, so a new one is made current.
    if (!fresh || fresh == user) {
        fresh = cloud::User::create();
        cloud::Client::shared().setCurrentUser(fresh);
    }
    setDefaultFOVsCreated(profile.defaults(), false);
    convertToOpaqueUserRetrying_block(fresh, 3, std::move(block));
}

// Signs the user up under a fresh lower-case UUID with a second UUID as password. Only a taken
// name is retried, with both values made anew: a start value of 3 allows at most four sign-ups (3,
// 2, 1, 0). The user must be the current one, because the keychain step reads the name from there.
void OrbitraUserAccount::convertToOpaqueUserRetrying_block(const cloud::User::Ptr& user, int retries, ResultBlock block)
{
    const std::string name = lower(cloud::makeUUID());
    const std::string password = cloud::makeUUID();
    user->setUsername(name);
    user->setPassword(password);
    user->signUpInBackground([user, password, retries, block](bool success, const fnd::Error* error) {
        if (success) {
            clearInvalidTokenMark();
            // Nobody has seen the generated password, so it is stored before anything else that
            // could fail.
            storeCurrentUsernameAndPasswordInKeychain(password);
            CloudLog(FormatCloudText("LOGIN: converted unsaved user to %@", {currentLogName()}));
            user->pinInBackgroundWithName("_User", [block](bool pinned, const fnd::Error* e) {
                if (!pinned)
                    CloudLog(FormatCloudText("FAILURE: pinning opaque user: %@: %@", {currentLogName(), describe(e)}));
                // Reported as success even when pinning failed, because the account already exists
                // on the server by now; the failure is only logged.
                complete(block, true, nullptr);
            });
            return;
        }
        CloudLog(FormatCloudText("LOGIN: failed to sign up anonymous/new user. Error: %@", {describe(error)}));
        if (code(error) == cloud::kUsernameTaken && retries > 0) {
            convertToOpaqueUserRetrying_block(user, retries - 1, block);
            return;
        }
        // Takes the generated name and password off the user again, so that a later save does not
        // send credentials that were never accepted.
        user->revert();
        complete(block, false, error);
    });
}

namespace {

// Stores the key in the defaults before showing anything, so it is kept even if the alert is
// dismissed or no mail hook exists. The message takes two values in order, the app name and the
// key; subject and body take the key alone.
void showCredentialAlert(fnd::UserDefaults& defaults, const std::string& username, const std::string& title,
                         const std::string& message, const std::string& cancel, const std::string& subject,
                         const std::string& body)
{
    defaults.setString(OrbitraUserAccount::kLostNamesKey, username);
    const std::string text = FormatCloudText(message, {"Zenithara 7", username});
    const OrbitraUserAccount::Hooks& hooks = OrbitraUserAccount::hooks();
    if (!hooks.showMailAlert) {
        CloudLog("ALERT - " + title + ": " + text);
        return;
    }
    const std::string address = defaults.stringForKey(OrbitraUserAccount::kSupportAddressKey).value_or("");
    const std::string subjectText = FormatCloudText(subject, {username});
    const std::string bodyText = FormatCloudText(body, {username});
    // The handler runs when the button is pressed, possibly long after this function has returned,
    // so it captures its strings by value and asks for the hooks again instead of using the
    // reference above.
    hooks.showMailAlert(title, text, cancel, "Email Orbitra Support", [address, subjectText, bodyText] {
        const std::string link = FormatCloudText("%@?subject=%@&body=%@", {"mailto:" + address, subjectText, bodyText});
        // Percent-encoded with the characters allowed in a URL path.
        std::string encoded;
        static const std::string allowed = "-._~!$&'()*+,;=:@/?";
        // The finished link is encoded as a whole. The separators ?, & and = are in the allowed
        // set and survive, while a space becomes %20. The unsigned type keeps std::isalnum defined
        // and makes a byte such as C3 print as %C3.
        for (unsigned char c : link) {
            if (std::isalnum(c) || allowed.find(static_cast<char>(c)) != std::string::npos) {
                encoded += static_cast<char>(c);
            } else {
                // Room for the percent sign, two hex digits and the terminating zero.
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                encoded += hex;
            }
        }
        if (OrbitraUserAccount::hooks().openURL) OrbitraUserAccount::hooks().openURL(encoded);
    });
}

}  // namespace

void OrbitraUserAccount::showDamagedOpaqueCredentialsAlert(fnd::UserDefaults& defaults, const std::string& username)
{
    showCredentialAlert(defaults, username, "Unable to Backup to Orbitra",
                        "%@ is no longer able to backup to Orbitra.  Please contact Orbitra Support with key %@.",
                        "Continue", "Connection with User Key %@",
                        "I need help restoring the backup connection for my device.  The associated key is %@");
}

void OrbitraUserAccount::showLostOpaqueCredentialsAlert(fnd::UserDefaults& defaults, const std::string& username)
{
    showCredentialAlert(
        defaults, username, "Unable to Restore Some Data",
        "%@ is unable to restore some data associated with this device.  Please contact Orbitra Support with key %@.",
        "Don't Restore Data", "Data with User Key %@",
        "I need help restoring the data for my device.  The associated key is %@");
}

// The common end of auto-login, whether it succeeded or not. currentUser() makes sure that a user
// exists before the timer and the data load start to work with it.
void OrbitraUserAccount::loginFinish()
{
    CloudLog(FormatCloudText("LOGIN - %@ is logged in", {logName(currentUser().get())}));
    if (hookSlot().restartPFUserSynchronizeTimer) hookSlot().restartPFUserSynchronizeTimer();
    UserProfile::loadCurrentUserDataForcingFullRefresh(false);
}

// The first condition that holds decides, so the order is part of the behaviour. Data not yet
// loaded for this user is handled before the backup and connection checks, so it is requested even
// offline or with backup off. Only a user with a refused session, or an anonymous one, goes to
// autoLogin.
void OrbitraUserAccount::synchronizeCurrentUser(UserProfile& profile)
{
    const std::string name = logName(currentUser().get());
    if (gAutoLoggingIn) {
        CloudLog(FormatCloudText("DATA SYNC - Not synchronizing %@ because autologin is occurring", {name}));
    } else if (loginScreenActive()) {
        CloudLog(FormatCloudText("DATA SYNC - Not synchronizing %@ because Login screen is open ", {name}));
    } else if (!profile.isLoadedForCurrentUser()) {
        UserProfile::loadCurrentUserDataForcingFullRefresh(true);
    } else if (profile.pFUserNotBackingUp()) {
        CloudLog(
            FormatCloudText("DATA SYNC - Not synchronizing %@ because user is not backing up data to Orbitra", {name}));
    } else if (!profile.parseServerConnected()) {
        CloudLog(FormatCloudText("DATA SYNC - Not synchronizing %@ because there is no internet", {name}));
    } else if (profile.isLoading()) {
        UserProfile::loadCurrentUserDataForcingFullRefresh(false);
    } else if (currentUserHasInvalidToken() || isAnonymous(currentUser().get())) {
        autoLogin(profile);
    } else {
        UserProfile::loadCurrentUserDataForcingFullRefresh(false);
    }
}

// --- The user's own operations

void OrbitraUserAccount::logInWithEmail_password_block(UserProfile& profile, const std::string& email,
                                                       const std::string& password, ResultBlock block)
{
    if (email.empty() || password.empty()) {
        alert("Can't Log In", email.empty() ? "Please enter a valid email address." : "Please enter your password.",
              [block] { complete(block, false, nullptr); });
        return;
    }
    cloud::User::Ptr user = currentUser();
    // isEmpty() decides whether records are carried over, and that needs the local data in memory.
    // A signed-up user skips the wait, because records of such an account are never transferred to
    // another.
    if (!isSignedUp(user.get()) && !profile.isLoadedForCurrentUser()) {
        showActivity(true);
        profile.loadLocalDataIfItExists([&profile, email, password, block](bool, const fnd::Error*) {
            const bool transfer = !profile.isEmpty();
            logInWithEmail_password_shouldTransferData_block(profile, email, password, transfer, block);
            showActivity(false);
        });
        return;
    }
    const bool transfer = !isSignedUp(user.get()) && !profile.isEmpty();
    logInWithEmail_password_shouldTransferData_block(profile, email, password, transfer, block);
}

// On success it stores the password, copies the former user's records when transfer is set, and
// then unloads data that does not belong to the new current user. The unload has to wait for the
// copy, which reads from the former user.
void OrbitraUserAccount::logInWithEmail_password_shouldTransferData_block(UserProfile& profile,
                                                                          const std::string& email,
                                                                          const std::string& password, bool transfer,
                                                                          ResultBlock block)
{
    showActivity(true);
    cloud::User::Ptr remembered = currentUser();
    cloud::User::logInWithUsernameInBackground(
        lower(email), password,
        [&profile, remembered, password, transfer, block](const cloud::User::Ptr& user, const fnd::Error* error) {
            showActivity(false);
            if (!user || error) {
                std::optional<fnd::Error> copy;
                if (error) copy = *error;
                alert("Failed to Log In", error ? describe(error) : "Reason is unknown",
                      [block, copy] { complete(block, false, copy ? &*copy : nullptr); });
                return;
            }
            clearInvalidTokenMark();
            storeCurrentUsernameAndPasswordInKeychain(password);
            // The same object means that the person logged in to the account already in use, so
            // there is nothing to copy or unload.
            if (user == remembered) return complete(block, true, nullptr);
            if (transfer) {
                profile.copyDataToCurrentUserFromUser_withBlock(remembered, [&profile, block](bool, const fnd::Error*) {
                    profile.unloadNonCurrentUserData();
                    complete(block, true, nullptr);
                });
                return;
            }
            profile.unloadNonCurrentUserData();
            complete(block, true, nullptr);
        });
}

// Reports the first problem found and sends nothing. The comparison precedes the empty test: an
// empty password with a filled confirmation is called a mismatch, while two empty fields are
// called a missing password.
void OrbitraUserAccount::signUpCurrentUserWithEmail_password_confirmation_block(UserProfile& profile,
                                                                                const std::string& email,
                                                                                const std::string& password,
                                                                                const std::string& confirmation,
                                                                                ResultBlock block)
{
    const char* title = nullptr;
    const char* message = nullptr;
    if (email.empty()) {
        title = "Missing Email Address";
        message = "Please enter a valid email address to sign up.";
    } else if (password != confirmation) {
        title = "Passwords Do Not Match";
        message = "Please check that the password and confirmation password match.";
    } else if (password.empty()) {
        title = "Missing Password";
        message = "Please enter a password.";
    }
    if (title) {
        alert(title, message, [block] { complete(block, false, nullptr); });
        return;
    }
    // An e-mail address is attached to an existing account, so an anonymous user becomes an opaque
    // one first and the function then calls itself. The second pass relies on the converted user
    // no longer counting as anonymous; otherwise it would convert again.
    if (isAnonymous(currentUser().get())) {
        showActivity(true);
        createOrConvertAnonymousUserToOpaqueUser(
            profile, [&profile, email, password, confirmation, block](bool success, const fnd::Error* error) {
                if (success) {
                    signUpCurrentUserWithEmail_password_confirmation_block(profile, email, password, confirmation,
                                                                           [block](bool s, const fnd::Error* e) {
                                                                               showActivity(false);
                                                                               complete(block, s, e);
                                                                           });
                    return;
                }
                showActivity(false);
                std::optional<fnd::Error> copy;
                if (error) copy = *error;
                alert("Could Not Sign Up", describe(error),
                      [block, copy] { complete(block, false, copy ? &*copy : nullptr); });
            });
        return;
    }
    setCurrentUserEmail_andPassword_handleErrorsWithTitle_block(
        email, password, "Could Not Sign Up", [email, block](bool success, const fnd::Error* error) {
            if (!success) return complete(block, false, error);
            tellWhetherMailWasSent("Thank you for signing up!", email, block);
        });
}

// Sets the address as both e-mail and user name, which is what lets logInWithEmail pass an address
// as the user name. A password that is absent or empty leaves the present one unchanged on the
// server.
void OrbitraUserAccount::setCurrentUserEmail_andPassword_handleErrorsWithTitle_block(
    const std::string& email, const std::optional<std::string>& password, const std::string& title, ResultBlock block)
{
    cloud::User::Ptr user = currentUser();
    const std::string address = lower(email);
    user->setEmail(address);
    user->setUsername(address);
    if (password && !password->empty()) user->setPassword(*password);
    showActivity(true);
    user->saveInBackground([user, password, title, block](bool success, const fnd::Error* error) {
        showActivity(false);
        if (success) {
            std::string stored = password.value_or("");
            // The keychain item holds name and password together, so a changed name means writing
            // both. By now the user has an e-mail address, so reading the credentials cannot start
            // the emergency password set.
            if (stored.empty()) {
                // No new password: the stored one moves to the new user name, when there is one.
                if (auto credentials = getCredentialsFromKeychain()) stored = (*credentials)["password"];
            }
            if (!stored.empty()) storeCurrentUsernameAndPasswordInKeychain(stored);
            return complete(block, true, nullptr);
        }
        // The account keeps its old e-mail address, user name and password. The server's own
        // message is shown (it does not tell whether another account has the address, and it
        // states its password rules).
        user->revert();
        std::string message = describe(error);
        // The user name is the e-mail address here, so the server's complaint about a missing user
        // name is reworded in terms of the field the person filled in.
        if (code(error) == cloud::kUsernameMissing) message = "Please enter a valid email address.";
        std::optional<fnd::Error> copy;
        if (error) copy = *error;
        alert(title, message, [block, copy] { complete(block, false, copy ? &*copy : nullptr); });
    });
}

void OrbitraUserAccount::setCurrentUserEmail_block(const std::string& email, ResultBlock block)
{
    cloud::User::Ptr user = currentUser();
    // Compared without regard to case, since the address is saved in lower case and a change of
    // capitals alone would change nothing. An opaque user has an empty address, so a first one
    // always passes.
    if (email.empty() || lower(email) == lower(user->email())) {
        alert("Can't Change Email",
              email.empty() ? "Please enter a valid email address." : "Email address is the same.",
              [block] { complete(block, false, nullptr); });
        return;
    }
    setCurrentUserEmail_andPassword_handleErrorsWithTitle_block(
        email, std::nullopt, "Can't Change Email", [email, block](bool success, const fnd::Error* error) {
            if (!success) return complete(block, false, error);
            tellWhetherMailWasSent("Email Changed", email, block);
        });
}

std::string OrbitraUserAccount::verificationStringForEmail(const std::string& email)
{
    return FormatCloudText("An email has been sent to %@. Check your inbox, or spam folder.", {email});
}

std::string OrbitraUserAccount::noVerificationStringForEmail(const std::string& email)
{
    return FormatCloudText(
        "Your account's address is now %@. This server does not send email, so no message was "
        "sent to confirm it.",
        {email});
}

// Runs after the change has been saved, so the block receives true on each path, even when the
// fetch fails; the fetch only chooses the wording. Both true and false count as a mark, hence the
// test for a boolean and not for its value.
void OrbitraUserAccount::tellWhetherMailWasSent(const std::string& title, const std::string& email, ResultBlock block)
{
    // A server that sends verification mail marks a new address unverified; one that sends no
    // mail leaves the mark out. The record as the server now holds it tells which.
    cloud::User::Ptr user = currentUser();
    showActivity(true);
    user->fetchInBackground([user, title, email, block](const cloud::Object::Ptr&, const fnd::Error* error) {
        showActivity(false);
        const std::string message = error ? FormatCloudText("Your account's address is now %@.", {email})
                                    : user->objectForKey("emailVerified").is_boolean()
                                        ? verificationStringForEmail(email)
                                        : noVerificationStringForEmail(email);
        alert(title, message, [block] { complete(block, true, nullptr); });
    });
}

void OrbitraUserAccount::resendVerificationEmailToCurrentUser(ResultBlock block)
{
    // Reads the current user without creating one, so that a missing user and one without an
    // address get different messages.
    cloud::User::Ptr user = cloud::User::currentUser();
    if (!user || user->email().empty()) {
        alert("Can't Send Verification Email", user ? "User is not signed up." : "No user is currently logged in.",
              [block] { complete(block, false, nullptr); });
        return;
    }
    const std::string email = user->email();
    showActivity(true);
    cloud::CloudFunction::callFunctionInBackground(
        "ResendVerifyEmail", {{"email", email}}, [email, block](const nlohmann::json&, const fnd::Error* error) {
            showActivity(false);
            if (error) {
                fnd::Error copy = *error;
                alert(FormatCloudText("Can't Send Email To %@", {email}), describe(error),
                      [block, copy] { complete(block, false, &copy); });
                return;
            }
            alert("Email Sent", verificationStringForEmail(email), [block] { complete(block, true, nullptr); });
        });
}

// Needs no current user, since the person asking may not be able to log in. Input errors, server
// errors and success are all shown in an alert, and the block runs when that alert is dismissed.
void OrbitraUserAccount::sendForgotPasswordEmail_block(const std::string& email, ResultBlock block)
{
    if (email.empty()) {
        alert("Can't Send Email", "Please enter a valid email for password reset.",
              [block] { complete(block, false, nullptr); });
        return;
    }
    showActivity(true);
    cloud::Client::shared().request(
        "POST", "requestPasswordReset", {{"email", email}},
        [email, block](const nlohmann::json&, const fnd::Error* error) {
            showActivity(false);
            if (error)
                alert(FormatCloudText("Can't Send Email To %@", {email}), describe(error),
                      [block] { complete(block, false, nullptr); });
            else
                alert("Email Sent", FormatCloudText("Password reset email has been sent to %@.", {email}),
                      [block] { complete(block, false, nullptr); });
        },
        std::string());
}

void OrbitraUserAccount::resetCurrentUser(UserProfile& profile, ResultBlock block)
{
    // Removed before the new account is made, because the sign-up writes its own credentials to
    // the same item and a later removal would delete those. If the sign-up fails, the old
    // credentials are gone too and cannot log the former account back in.
    resetKeychainItem();
    setDefaultFOVsCreated(profile.defaults(), false);
    createOrConvertAnonymousUserToOpaqueUser(profile, [&profile, block](bool success, const fnd::Error* error) {
        profile.unloadNonCurrentUserData();
        std::optional<fnd::Error> copy;
        if (error) copy = *error;
        // Clearing the local store is put on the main queue, so it happens after the sign-up
        // callback has returned; the error is copied because its pointer does not last that long.
        // A failed unpin is logged and does not change the reported result.
        later([success, copy, block] {
            fnd::Error failure;
            auto* store = cloud::Client::shared().localDatastore();
            if (store && !store->unpinAll(&failure))
                CloudLog(FormatCloudText("FAILURE: Could not unpin local DB: %@", {failure.message}));
            complete(block, success, copy ? &*copy : nullptr);
        });
    });
}

// Asks the server to delete first and resets the device only after it has agreed, so a failed call
// leaves the user and the stored credentials as they were. After a deletion the block receives the
// result of resetCurrentUser, so false can also mean that the account is gone but no new one could
// be created.
void OrbitraUserAccount::deleteCurrentUserAndAllData_DESTRUCTIVE(UserProfile& profile, ResultBlock block)
{
    cloud::User::Ptr user = currentUser();
    // A user without an object id was never saved, so the server has nothing to delete. Success is
    // still delivered through the queue, after this function has returned.
    if (user->objectId().empty()) return later([block] { complete(block, true, nullptr); });
    nlohmann::json params = {{"userId", user->objectId()}};
    if (!user->email().empty()) params["email"] = user->email();
    cloud::CloudFunction::callFunctionInBackground("deleteUserAndAssociatedData", params,
                                                   [&profile, block](const nlohmann::json&, const fnd::Error* error) {
                                                       if (error) return complete(block, false, error);
                                                       resetCurrentUser(profile, block);
                                                   });
}

}  // namespace app
