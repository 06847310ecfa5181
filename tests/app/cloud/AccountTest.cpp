// The account life cycle against the real object server: the automatic opaque account of a first
// launch with its credentials in the secret store, a second installation that restores the account
// from them and takes the records made meanwhile along, sign-up, log-in on a second client with
// the records taken along, the invalid-session path, reset, and a copy that survives the server
// dropping away in the middle. Every completion and every end of an automatic log-in is counted.
#include "CloudServer.h"
#include "TestRecords.h"

#include <CloudLog.h>
#include <Keychain.h>
#include <OrbitraUserAccount.h>
#include <Query.h>
#include <UserClientInfo.h>
#include <UserDefaults.h>
#include <UserProfile.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace cloudtest;
using app::OrbitraUserAccount;
using app::UserProfile;
using app::ZNPFObject;

namespace {

struct Outcome {
    int calls = 0;
    bool success = false;
    std::optional<fnd::Error> error;
    OrbitraUserAccount::ResultBlock block()
    {
        return [this](bool s, const fnd::Error* e) {
            ++calls;
            success = s;
            error = e ? std::optional<fnd::Error>(*e) : std::nullopt;
        };
    }
};

class Account : public ::testing::Test {
protected:
    void SetUp() override
    {
        PREPARE_REAL_CLOCK_CLOUD_TEST();
        keychainPath_ = temporaryStore("keychain.json");
        kit::Keychain::setBackend(kit::Keychain::makeFileBackend(keychainPath_));
        sites();
        startClient();
        app::SetCloudLogSink([this](const std::string& line) { log_.push_back(line); });
        OrbitraUserAccount::Hooks hooks;
        hooks.restartPFUserSynchronizeTimer = [this] { ++loginFinished_; };
        hooks.doSignUpAlert = [this] { ++signUpInvitations_; };
        hooks.showModalLogIn = [this](const std::string& name, const std::string& message) {
            loginScreen_.push_back(name + "|" + message);
        };
        hooks.showActivity = [this](bool show) { activity_ += show ? 1 : -1; };
        hooks.showAlert = [this](const std::string& title, const std::string& message, std::function<void()> handler) {
            alerts_.push_back(title);
            alertMessages_.push_back(message);
            fnd::RunLoop::main().performAfter(0, nullptr, "", std::move(handler));
        };
        OrbitraUserAccount::setHooks(hooks);
        UserProfile::userProfile().setAppHooks({});
    }

    void TearDown() override
    {
        app::SetCloudLogSink(nullptr);
        OrbitraUserAccount::setHooks({});
        kit::Keychain::setBackend(nullptr);
    }

    // A client as a freshly started program (or another device) sees it: its own local datastore.
    void startClient()
    {
        cloud::Client::reset();
        cloud::Client::configure(configuration(temporaryStore()));
        UserProfile& profile = UserProfile::userProfile();
        profile.setParseServerConnected(true);
        profile.setParseServerConnectionUpdated(true);
        profile.setLoadedForCurrentUser(false);
        OrbitraUserAccount::clearInvalidTokenMark();
    }

    // Runs the automatic log-in to its end: loginFinish once, then the load it starts.
    void autoLogin()
    {
        const int before = loginFinished_;
        OrbitraUserAccount::autoLogin(app::UserProfile::userProfile());
        ASSERT_TRUE(waitFor([&] { return loginFinished_ > before && !OrbitraUserAccount::autoLoggingIn(); }));
        settle();
        EXPECT_EQ(loginFinished_, before + 1) << "an automatic log-in ends once";
    }

    // Waits until no load or synchronisation runs and the loop has nothing left to do now.
    void settle()
    {
        waitFor([] { return !UserProfile::userProfile().isLoading(); });
        fnd::RunLoop::main().runUntil([] { return false; }, 0.3);
        waitFor([] { return !UserProfile::userProfile().isLoading(); });
    }

    void run(const std::function<void(OrbitraUserAccount::ResultBlock)>& start, Outcome& outcome)
    {
        start(outcome.block());
        ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
        fnd::RunLoop::main().runUntil([] { return false; }, 0.3);
        EXPECT_EQ(outcome.calls, 1) << "a completion is called exactly once";
        EXPECT_EQ(activity_, 0) << "every activity overlay shown is hidden";
    }

    std::optional<nlohmann::json> credentials() { return OrbitraUserAccount::getCredentialsFromKeychain(); }

    ZNPFObject::Ptr addSite(const std::string& title)
    {
        auto site = ZNPFObject::object(TestSite::kClassName);
        site->setObject("title", title);
        Outcome added;
        auto& profile = UserProfile::userProfile();
        run(
            [&](auto b) {
                profile.addUserObject_toArray_withBlock(site, &profile.collectionForKey("observingSites"), b);
            },
            added);
        EXPECT_TRUE(added.success);
        return site;
    }

    // The titles of the sites the server holds for the user of the session.
    std::vector<std::string> serverSiteTitles(const std::string& sessionToken)
    {
        std::vector<std::string> titles;
        bool finished = false;
        cloud::Client::shared().request(
            "GET", "classes/UserObservingSite",
            nlohmann::json{{"where", nlohmann::json{{"deleted", {{"$ne", true}}}}.dump()}},
            [&](const nlohmann::json& reply, const fnd::Error* error) {
                EXPECT_FALSE(error) << (error ? error->message : "");
                if (reply.contains("results"))
                    for (auto& r : reply["results"]) titles.push_back(r.value("title", ""));
                finished = true;
            },
            sessionToken);
        waitFor([&] { return finished; });
        std::sort(titles.begin(), titles.end());
        return titles;
    }

    bool logged(const std::string& text) const
    {
        return std::any_of(log_.begin(), log_.end(), [&](auto& l) { return l.find(text) != std::string::npos; });
    }

    std::string keychainPath_;
    std::vector<std::string> log_, alerts_, alertMessages_, loginScreen_;
    int loginFinished_ = 0, signUpInvitations_ = 0, activity_ = 0;
};

TEST_F(Account, FirstLaunchMakesAnOpaqueAccountWithCredentialsInTheSecretStore)
{
    fnd::UserDefaults::standard().setBool(OrbitraUserAccount::kDefaultFOVsCreatedKey, true);
    auto anonymous = OrbitraUserAccount::currentUser();
    ASSERT_TRUE(OrbitraUserAccount::isAnonymous(anonymous.get()));
    ASSERT_FALSE(credentials());

    autoLogin();
    auto user = cloud::User::currentUser();
    EXPECT_EQ(user, anonymous) << "the anonymous user is converted in place";
    EXPECT_TRUE(OrbitraUserAccount::isOpaque(user.get()));
    auto stored = credentials();
    ASSERT_TRUE(stored);
    const std::string name = (*stored)["username"];
    EXPECT_EQ(name, user->username());
    EXPECT_EQ(name.size(), 36u);
    EXPECT_TRUE(std::none_of(name.begin(), name.end(), ::isupper)) << name;
    EXPECT_FALSE((*stored)["password"].get<std::string>().empty());
    EXPECT_FALSE(fnd::UserDefaults::standard().boolForKey(OrbitraUserAccount::kDefaultFOVsCreatedKey));
    EXPECT_EQ(signUpInvitations_, 1);
    EXPECT_TRUE(UserProfile::userProfile().isLoadedForCurrentUser());
    // The generated password is never written to a log line.
    for (auto& line : log_) EXPECT_EQ(line.find((*stored)["password"].get<std::string>()), std::string::npos) << line;

    // The client-info record was made for the new account and names this program.
    auto clients = UserProfile::userProfile().getClientsArray();
    ASSERT_TRUE(clients);
    EXPECT_EQ(*clients, std::vector<std::string>{app::UserClientInfo::clientIdentifier()});

    // A second automatic log-in of the same program refreshes the account from the server.
    autoLogin();
    EXPECT_EQ(cloud::User::currentUser(), user);
    EXPECT_TRUE(logged("AUTOLOGIN: fetching user"));
    EXPECT_EQ(signUpInvitations_, 2) << "an opaque account is invited to sign up again";
}

TEST_F(Account, ANewInstallationRestoresTheAccountFromTheSecretStoreAndKeepsItsRecords)
{
    autoLogin();
    const std::string objectId = cloud::User::currentUser()->objectId();
    addSite("Before reinstall");

    // The program is installed again: a new local datastore, the same secret store. The first
    // records are made while the account is still anonymous.
    startClient();
    ASSERT_TRUE(OrbitraUserAccount::isAnonymous(OrbitraUserAccount::currentUser().get()));
    addSite("Made while anonymous");

    autoLogin();
    auto user = cloud::User::currentUser();
    EXPECT_EQ(user->objectId(), objectId) << "the stored credentials log the same account in";
    EXPECT_TRUE(logged("AUTOLOGIN: logging in credentialed user"));
    EXPECT_EQ(serverSiteTitles(user->sessionToken()),
              (std::vector<std::string>{"Before reinstall", "Made while anonymous"}));
}

// What the account fields refuse before anything is sent: each operation's own alert, a completion
// with no error, and no request to the server. The e-mail change is refused for the address the
// account has, in other letter case too, once the account is signed up.
TEST_F(Account, WhatTheAccountFieldsRefuseIsToldAndContactsNothing)
{
    struct Case {
        const char *field, *title, *message;
        std::function<void(OrbitraUserAccount::ResultBlock)> submit;
    };
    const auto logIn = [](std::string email, std::string password) {
        return [=](OrbitraUserAccount::ResultBlock b) {
            OrbitraUserAccount::logInWithEmail_password_block(app::UserProfile::userProfile(), email, password, b);
        };
    };
    const auto signUp = [](std::string email, std::string password, std::string confirmation) {
        return [=](OrbitraUserAccount::ResultBlock b) {
            OrbitraUserAccount::signUpCurrentUserWithEmail_password_confirmation_block(
                app::UserProfile::userProfile(), email, password, confirmation, b);
        };
    };
    const auto changeEmail = [](std::string email) {
        return [=](OrbitraUserAccount::ResultBlock b) { OrbitraUserAccount::setCurrentUserEmail_block(email, b); };
    };
    std::string signedUpEmail;
    const Case cases[] = {
        {"log in, e-mail empty", "Can't Log In", "Please enter a valid email address.", logIn("", "secret")},
        {"log in, password empty", "Can't Log In", "Please enter your password.", logIn("x@example.org", "")},
        {"sign up, e-mail empty", "Missing Email Address", "Please enter a valid email address to sign up.",
         signUp("", "a", "a")},
        {"sign up, confirmation differs", "Passwords Do Not Match",
         "Please check that the password and confirmation password match.", signUp("x@example.org", "a", "")},
        {"sign up, both passwords empty", "Missing Password", "Please enter a password.",
         signUp("x@example.org", "", "")},
        {"change e-mail, empty", "Can't Change Email", "Please enter a valid email address.", changeEmail("")},
        {"password reset, e-mail empty", "Can't Send Email", "Please enter a valid email for password reset.",
         [](auto b) { OrbitraUserAccount::sendForgotPasswordEmail_block("", b); }},
        {"verification, account not signed up", "Can't Send Verification Email", "User is not signed up.",
         [](auto b) { OrbitraUserAccount::resendVerificationEmailToCurrentUser(b); }},
        {"change e-mail, the same address", "Can't Change Email", "Email address is the same.",
         [&signedUpEmail](auto b) {
             std::string upper = signedUpEmail;
             std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
             OrbitraUserAccount::setCurrentUserEmail_block(upper, b);
         }},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        if (std::string(c.message) == "Email address is the same.") {
            signedUpEmail = uniqueName("fields") + "@example.org";
            Outcome signedUp;
            run(signUp(signedUpEmail, "Pass-Word", "Pass-Word"), signedUp);
            ASSERT_TRUE(signedUp.success) << (signedUp.error ? signedUp.error->message : "");
        }
        sent = 0;
        cloud::Client::shared().setRequestObserver([&sent](auto&, auto&, auto&) { ++sent; });
        alerts_.clear();
        alertMessages_.clear();
        Outcome refused;
        run(c.submit, refused);
        cloud::Client::shared().setRequestObserver(nullptr);
        EXPECT_FALSE(refused.success);
        EXPECT_FALSE(refused.error);
        EXPECT_EQ(alerts_, std::vector<std::string>{c.title});
        EXPECT_EQ(alertMessages_, std::vector<std::string>{c.message});
        EXPECT_EQ(sent, 0) << "nothing is sent";
    }
}

TEST_F(Account, SignUpValidatesFirstAndLogInOnASecondClientTakesItsRecordsAlong)
{
    // Sign-up straight from the anonymous account: it becomes opaque first, then signed up.
    const std::string email = uniqueName("Observer") + "@Example.org";
    Outcome signedUp;
    run(
        [&](auto b) {
            OrbitraUserAccount::signUpCurrentUserWithEmail_password_confirmation_block(
                app::UserProfile::userProfile(), email, "Pass-Word", "Pass-Word", b);
        },
        signedUp);
    ASSERT_TRUE(signedUp.success) << (signedUp.error ? signedUp.error->message : "");
    EXPECT_EQ(alerts_.back(), "Thank you for signing up!");
    auto account = cloud::User::currentUser();
    EXPECT_TRUE(OrbitraUserAccount::isSignedUp(account.get()));
    std::string lowerEmail = email;
    std::transform(lowerEmail.begin(), lowerEmail.end(), lowerEmail.begin(), ::tolower);
    EXPECT_EQ(account->username(), lowerEmail);
    EXPECT_EQ((*credentials())["username"], lowerEmail);

    // A second device: its own opaque account with a record, then a log-in with the e-mail
    // address typed in other letter case: the record goes along to the signed-up account.
    startClient();
    kit::Keychain::setBackend(kit::Keychain::makeFileBackend(temporaryStore("second-keychain.json")));
    autoLogin();
    auto opaque = cloud::User::currentUser();
    addSite("From the second device");
    Outcome loggedIn;
    run(
        [&](auto b) {
            OrbitraUserAccount::logInWithEmail_password_block(app::UserProfile::userProfile(), email, "Pass-Word", b);
        },
        loggedIn);
    ASSERT_TRUE(loggedIn.success) << (loggedIn.error ? loggedIn.error->message : "");
    auto now = cloud::User::currentUser();
    EXPECT_NE(now, opaque);
    EXPECT_EQ(now->objectId(), account->objectId());
    EXPECT_EQ((*credentials())["username"], lowerEmail);
    EXPECT_EQ(serverSiteTitles(now->sessionToken()), std::vector<std::string>{"From the second device"});
    EXPECT_FALSE(UserProfile::userProfile().isLoadedForCurrentUser()) << "the opaque account's records are unloaded";

    // A wrong password is refused with the server's error, once.
    Outcome refused;
    run(
        [&](auto b) {
            OrbitraUserAccount::logInWithEmail_password_block(app::UserProfile::userProfile(), email, "wrong", b);
        },
        refused);
    EXPECT_FALSE(refused.success);
    EXPECT_TRUE(refused.error);
    EXPECT_EQ(alerts_.back(), "Failed to Log In");
    EXPECT_EQ(cloud::User::currentUser(), now) << "a failed log-in keeps the account";
}

TEST_F(Account, AnInvalidSessionOfASignedUpAccountWithoutPasswordAsksToLogInAgain)
{
    autoLogin();
    const std::string email = uniqueName("session") + "@example.org";
    Outcome signedUp;
    run(
        [&](auto b) {
            OrbitraUserAccount::signUpCurrentUserWithEmail_password_confirmation_block(
                app::UserProfile::userProfile(), email, "pw-of-the-account", "pw-of-the-account", b);
        },
        signedUp);
    ASSERT_TRUE(signedUp.success);
    auto user = cloud::User::currentUser();

    // The server ends the session (as a log-out elsewhere would); the stored password is lost.
    bool ended = false;
    cloud::Client::shared().request(
        "POST", "logout", nullptr, [&](const nlohmann::json&, const fnd::Error*) { ended = true; },
        user->sessionToken());
    ASSERT_TRUE(waitFor([&] { return ended; }));
    kit::Keychain::backend()->update(OrbitraUserAccount::service(), OrbitraUserAccount::kCredentialsItem,
                                     nlohmann::json{{"account", email}}.dump());

    autoLogin();
    EXPECT_EQ(cloud::User::currentUser(), user) << "the account does not change";
    EXPECT_TRUE(OrbitraUserAccount::currentUserHasInvalidToken());
    EXPECT_EQ(loginScreen_, std::vector<std::string>{email + "|Please Log In"});

    // While the mark is on, the periodic synchronisation starts the automatic log-in again.
    log_.clear();
    const int before = loginFinished_;
    OrbitraUserAccount::synchronizeCurrentUser(app::UserProfile::userProfile());
    ASSERT_TRUE(waitFor([&] { return loginFinished_ > before; }));
    EXPECT_TRUE(logged("AUTOLOGIN: re-authenticating"));

    // Logging in again clears the mark.
    Outcome loggedIn;
    run(
        [&](auto b) {
            OrbitraUserAccount::logInWithEmail_password_block(app::UserProfile::userProfile(), email,
                                                              "pw-of-the-account", b);
        },
        loggedIn);
    EXPECT_TRUE(loggedIn.success);
    EXPECT_FALSE(OrbitraUserAccount::currentUserHasInvalidToken());
}

TEST_F(Account, ResetAndDeletionEndWithAFreshOpaqueAccount)
{
    autoLogin();
    auto first = cloud::User::currentUser();
    const std::string firstName = (*credentials())["username"];
    addSite("Reset me");

    Outcome reset;
    run([&](auto b) { OrbitraUserAccount::resetCurrentUser(app::UserProfile::userProfile(), b); }, reset);
    EXPECT_TRUE(reset.success);
    auto second = cloud::User::currentUser();
    EXPECT_TRUE(OrbitraUserAccount::isOpaque(second.get()));
    EXPECT_NE(second->objectId(), first->objectId());
    EXPECT_NE((*credentials())["username"], firstName);
    EXPECT_TRUE(UserProfile::userProfile().collectionForKey("observingSites").empty());

    Outcome deleted;
    run(
        [&](auto b) {
            OrbitraUserAccount::deleteCurrentUserAndAllData_DESTRUCTIVE(app::UserProfile::userProfile(), b);
        },
        deleted);
    EXPECT_TRUE(deleted.success) << (deleted.error ? deleted.error->message : "");
    EXPECT_NE(cloud::User::currentUser()->objectId(), second->objectId());

    // A never-saved account has nothing on the server: done at once, the secret store untouched.
    startClient();
    const auto before = credentials();
    Outcome nothing;
    run(
        [&](auto b) {
            OrbitraUserAccount::deleteCurrentUserAndAllData_DESTRUCTIVE(app::UserProfile::userProfile(), b);
        },
        nothing);
    EXPECT_TRUE(nothing.success);
    EXPECT_EQ(credentials(), before);
}

TEST_F(Account, ACopyCutOffByTheServerLosesNothing)
{
    autoLogin();
    addSite("Alpha");
    addSite("Beta");
    auto opaque = cloud::User::currentUser();
    const std::string email = uniqueName("copy") + "@example.org";
    // The target account, made on another device.
    {
        auto target = cloud::User::create();
        target->setUsername(email);
        target->setEmail(email);
        target->setPassword("pw-of-the-target");
        bool made = false;
        cloud::Client::shared().request(
            "POST", "users", {{"username", email}, {"email", email}, {"password", "pw-of-the-target"}},
            [&](const nlohmann::json&, const fnd::Error* e) {
                EXPECT_FALSE(e);
                made = true;
            },
            std::string());
        ASSERT_TRUE(waitFor([&] { return made; }));
    }
    // The server goes away when the copies are first sent.
    cloud::Client::shared().setRequestObserver(
        [](const std::string& method, const std::string& path, const nlohmann::json&) {
            if (method == "POST" && path == "batch") serverCommand("kill-server");
        });
    Outcome loggedIn;
    run(
        [&](auto b) {
            OrbitraUserAccount::logInWithEmail_password_block(app::UserProfile::userProfile(), email,
                                                              "pw-of-the-target", b);
        },
        loggedIn);
    cloud::Client::shared().setRequestObserver(nullptr);
    ASSERT_TRUE(loggedIn.success);
    ASSERT_TRUE(serverCommand("start"));

    // The copies stayed pinned for the new account; its next synchronisation uploads them.
    auto user = cloud::User::currentUser();
    for (int attempt = 0; attempt < 5; ++attempt) {
        Outcome pass;
        run([&](auto b) { UserProfile::userProfile().loadAndSynchronize_block(true, b); }, pass);
        if (pass.success && UserProfile::userProfile().countDirtyObjects() == 0) break;
        fnd::RunLoop::main().runUntil([] { return false; }, 2);
    }
    EXPECT_EQ(serverSiteTitles(user->sessionToken()), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(Account, HostileRecordsFromTheServerAreRepairedOrIgnored)
{
    autoLogin();
    auto user = cloud::User::currentUser();
    auto& profile = UserProfile::userProfile();
    ASSERT_TRUE(profile.getClientsArray());
    Outcome upload;  // the client-info record made at the first pass goes up with the next
    run([&](auto b) { profile.loadAndSynchronize_block(false, b); }, upload);
    const std::string infoId = profile.collectionForKey(app::UserClientInfo::kCollectionKey).front()->objectId();
    ASSERT_FALSE(infoId.empty());

    // Another program writes a huge text (just under the server's 64 KB for such a record) and
    // another client into the account's records; fields of other types than declared, and fields no
    // class has, the server refuses.
    const std::string huge(60000, 'x');
    auto send = [&](const std::string& method, const std::string& path, const nlohmann::json& body) {
        bool finished = false;
        long code = 0;
        cloud::Client::shared().request(
            method, path, body,
            [&](const nlohmann::json&, const fnd::Error* e) {
                code = e ? e->code : 0;
                finished = true;
            },
            user->sessionToken());
        waitFor([&] { return finished; });
        return code;
    };
    EXPECT_EQ(send("PUT", "classes/UserClientInfo/" + infoId, {{"homeSite", "not a pointer"}}), 111);
    EXPECT_EQ(send("PUT", "classes/UserClientInfo/" + infoId, {{"protectedName", huge}, {"clients", "someone.else"}}),
              0);
    EXPECT_EQ(send("POST", "classes/UserObservingSite",
                   {{"title", "Hostile"}, {"hostileField", nlohmann::json::array({1, 2})}, {"user", user->pointer()}}),
              105);
    EXPECT_EQ(send("POST", "classes/UserObservingSite", {{"title", "Hostile"}, {"sortOrder", "first"}}), 111);
    EXPECT_EQ(send("POST", "classes/UserObservingSite", {{"title", "Hostile"}, {"user", user->pointer()}}), 0);

    Outcome pass;
    run([&](auto b) { profile.loadAndSynchronize_block(true, b); }, pass);
    EXPECT_EQ(profile.getHomeSite(), nullptr) << "a text is no site";
    EXPECT_EQ(profile.getProtectedName()->size(), huge.size());
    EXPECT_EQ(*profile.getClientsArray(),
              (std::vector<std::string>{"someone.else", app::UserClientInfo::clientIdentifier()}))
        << "this program is put back into the list";
    auto& sites = profile.collectionForKey("observingSites");
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(UserProfile::sortOrderForObject(sites.front().get()), 0) << "no number counts as 0";
    EXPECT_FALSE(profile.isEmpty());
}

}  // namespace
