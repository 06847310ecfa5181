// The backend's user: sign-up, log-in with a user name and password, the automatic anonymous
// user, the session token of the current user (kept with it in the local datastore, sent in its
// header, never logged), and log-out. A password is sent once and never stored.
#pragma once

#include "Object.h"

namespace cloud {

class User : public Object {
public:
    using Ptr = std::shared_ptr<User>;
    using UserBlock = std::function<void(const Ptr& user, const fnd::Error* error)>;

    static constexpr const char* kClassName = "_User";

    User();
    static Ptr currentUser();
    static Ptr create() { return std::static_pointer_cast<User>(Object::create(kClassName)); }

    const std::string& sessionToken() const { return sessionToken_; }
    bool isAuthenticated() const { return !sessionToken_.empty(); }
    std::string username() const;
    std::string email() const;
    void setUsername(const std::string& username) { setObject("username", username); }
    void setPassword(const std::string& password) { setObject("password", password); }
    void setEmail(const std::string& email) { setObject("email", email); }
    // Linked to the backend's anonymous authentication.
    bool isLinkedWithAnonymous() const;

    // Makes the user on the server and makes it current.
    void signUpInBackground(ResultBlock block);
    static void logInWithUsernameInBackground(const std::string& username, const std::string& password,
                                              UserBlock block);
    // A new anonymous user on the server, made current.
    static void logInAnonymouslyInBackground(UserBlock block);
    // The user of an existing session, made current.
    static void becomeInBackground(const std::string& sessionToken, UserBlock block);
    // Ends the session on the server (when reachable) and forgets the current user.
    static void logOut();

    nlohmann::json encodeForStore() const override;
    std::string storeText() const override { return encodeForStore().dump(); }

protected:
    void applyStore(const nlohmann::json& stored) override;
    void applySaveReply(const nlohmann::json& reply, const std::map<std::string, nlohmann::json>& sent) override;

private:
    static void logInWith(const std::string& method, const std::string& path, const nlohmann::json& body,
                          std::optional<std::string> sessionToken, UserBlock block);

    std::string sessionToken_;
};

}  // namespace cloud
