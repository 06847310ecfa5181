/*
 * Carries a user from credentials to a session and back to logged out. The log-in variants differ
 * in their request and share logInWith, which makes a User from the reply, while sign-up applies
 * the reply to the object it was called on. Either way the session token is set before the user
 * becomes current, since the local datastore then receives the user together with its token. The
 * password is removed both after a save and when the user is encoded for the store.
 */
#include "User.h"

#include "Client.h"
#include "CloudError.h"

#include <OutsideJSON.h>

#include <algorithm>
#include <cctype>

namespace cloud {

namespace {

// Runs during static initialization, so registerSubclass must work before main. logInWith relies
// on it: its cast to User succeeds only if Object makes this class for kClassName.
const bool registered = [] {
    Object::registerSubclass(User::kClassName, [] { return std::make_shared<User>(); });
    return true;
}();

}  // namespace

User::User() : Object(kClassName) { (void)registered; }

User::Ptr User::currentUser() { return Client::shared().currentUser(); }

// A missing or non-text value reads as empty, which signUpInBackground treats as no user name.
std::string User::username() const
{
    nlohmann::json v = objectForKey("username");
    return v.is_string() ? v.get<std::string>() : std::string();
}

std::string User::email() const
{
    nlohmann::json v = objectForKey("email");
    return v.is_string() ? v.get<std::string>() : std::string();
}

// A provider entry set to null counts as not linked: {"anonymous": null} gives false.
bool User::isLinkedWithAnonymous() const
{
    nlohmann::json authData = objectForKey("authData");
    return authData.is_object() && authData.contains("anonymous") && !authData["anonymous"].is_null();
}

// The password is erased from both parts, as it may be a value set but not yet saved. The token is
// left out when empty, and applyStore reads its absence back as empty.
nlohmann::json User::encodeForStore() const
{
    nlohmann::json stored = Object::encodeForStore();
    stored["server"].erase("password");
    stored["dirty"].erase("password");
    if (!sessionToken_.empty()) stored["sessionToken"] = sessionToken_;
    return stored;
}

void User::applyStore(const nlohmann::json& stored)
{
    Object::applyStore(stored);
    sessionToken_ = fnd::jsonMemberOr(stored, "sessionToken", "");
}

void User::applySaveReply(const nlohmann::json& reply, const std::map<std::string, nlohmann::json>& sent)
{
    // A reply without a token leaves the present session in place. This comes before
    // setCurrentUser below, so that a new token is what gets stored.
    if (reply.contains("sessionToken") && reply["sessionToken"].is_string()) sessionToken_ = reply["sessionToken"];
    std::map<std::string, nlohmann::json> kept = sent;
    kept.erase("password");
    Object::applySaveReply(reply, kept);
    removeObjectForKey("password");
    // The current user is kept in the local datastore as it was made current: a save that changed
    // it (a new user name and address, the session a new password brings) is written there too,
    // or the next start would take up the account as it was before.
    Client& client = Client::shared();
    if (client.currentUser().get() == this) client.setCurrentUser(client.currentUser());
}

// The user must already be owned by a shared_ptr, as one from create() is; otherwise
// shared_from_this throws. The captured self keeps it alive until the reply comes.
void User::signUpInBackground(ResultBlock block)
{
    auto self = std::static_pointer_cast<User>(shared_from_this());
    if (username().empty() || !objectForKey("password").is_string()) {
        // With both values missing, the user name is the one reported. The block runs before this
        // method returns, and the error lives only for that call.
        fnd::Error error = makeError(username().empty() ? kUsernameMissing : kPasswordMissing,
                                     "A user name and a password are needed to sign up.");
        if (block) block(false, &error);
        return;
    }
    nlohmann::json body = saveBody();
    // A copy of what goes out with this request; a value set while it is under way is not in it.
    std::map<std::string, nlohmann::json> sent;
    for (auto& [key, value] : body.items()) sent[key] = value;
    Client::shared().request(
        "POST", "users", body,
        [self, sent, block](const nlohmann::json& reply, const fnd::Error* error) {
            if (!error) {
                self->applySaveReply(reply, sent);
                Client::shared().setCurrentUser(self);
            }
            if (block) block(error == nullptr, error);
        },
        std::string());
}

// Shared by the log-ins: the current user is replaced only after a reply that gives a User with a
// session token. On failure the block gets a null user and the current one stays.
void User::logInWith(const std::string& method, const std::string& path, const nlohmann::json& body,
                     std::optional<std::string> sessionToken, UserBlock block)
{
    Client::shared().request(
        method, path, body,
        [body, block](const nlohmann::json& reply, const fnd::Error* error) {
            Ptr user;
            if (!error) {
                user = std::dynamic_pointer_cast<User>(Object::fromServer(kClassName, reply));
                if (!user || !reply.contains("sessionToken") || !reply["sessionToken"].is_string()) {
                    fnd::Error bad = makeError(kInvalidJSON, "The server's answer named no session.");
                    if (block) block(nullptr, &bad);
                    return;
                }
                user->sessionToken_ = reply["sessionToken"];
                // The creation of an anonymous user answers without the link it made.
                if (body.contains("authData") && !reply.contains("authData"))
                    user->mergeFromServer({{"authData", body["authData"]}}, false);
                Client::shared().setCurrentUser(user);
            }
            if (block) block(user, error);
        },
        std::move(sessionToken));
}

void User::logInWithUsernameInBackground(const std::string& username, const std::string& password, UserBlock block)
{
    logInWith("POST", "login", {{"username", username}, {"password", password}}, std::string(), std::move(block));
}

void User::logInAnonymouslyInBackground(UserBlock block)
{
    // The id is made on the client for each call, so calling again does not lead back to an
    // earlier anonymous user. The body becomes {"authData": {"anonymous": {"id": "..."}}}.
    std::string id = makeUUID();
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
    logInWith("POST", "users", {{"authData", {{"anonymous", {{"id", id}}}}}}, std::string(), std::move(block));
}

// The token goes with the request itself, because its user is not current yet. The reply must name
// a session too, or logInWith reports an error.
void User::becomeInBackground(const std::string& sessionToken, UserBlock block)
{
    logInWith("GET", "users/me", nullptr, sessionToken,
              [sessionToken, block](const Ptr& user, const fnd::Error* error) {
                  if (block) block(user, error);
              });
}

void User::logOut()
{
    Client& client = Client::shared();
    // The token is passed explicitly, since the current user is cleared without waiting for the
    // reply. The result is ignored: a failed request still leaves the user logged out here.
    if (auto user = client.currentUser(); user && user->isAuthenticated())
        client.request(
            "POST", "logout", nullptr, [](const nlohmann::json&, const fnd::Error*) {}, user->sessionToken());
    client.setCurrentUser(nullptr);
}

}  // namespace cloud
