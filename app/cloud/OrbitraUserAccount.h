// The cloud account: the kinds of account (unsaved or saved anonymous, opaque, signed up,
// verified), the process-wide mark of a session the server found invalid, the automatic log-in
// that brings an account into being without asking (an anonymous user becomes an opaque account
// with generated credentials), the credentials kept in the desktop's secret store, the periodic
// synchronisation, and the operations the user starts (log in, sign up, change the e-mail
// address, verification and password-reset e-mails, reset and deletion).
//
// Operations on the backend's current user; main thread only. Every completion is called exactly
// once, on the main loop. Passwords never reach a log line, the user defaults or an error text.
// What the screens and the application delegate do around it (alerts, the log-in screen, the
// activity overlay, the synchronisation timer) comes in through setHooks; without hooks, alerts
// are dismissed at once.
#pragma once

#include <Error.h>
#include <User.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace fnd {
class UserDefaults;
}

namespace app {

class UserProfile;

class OrbitraUserAccount {
public:
    using ResultBlock = std::function<void(bool success, const fnd::Error* error)>;

    struct Hooks {
        // The log-in screen is showing (it does its own work then).
        std::function<bool()> loginViewControllerIsActive;
        // Presents the log-in screen with the user name filled in and a status message.
        std::function<void(const std::string& username, const std::string& message)> showModalLogIn;
        // The invitation to sign up, offered to accounts that are not signed up.
        std::function<void()> doSignUpAlert;
        // The application delegate's cloud synchronisation timer (60 s signed up, 300 s other).
        std::function<void()> restartPFUserSynchronizeTimer;
        // The application-wide activity overlay (counted show and hide requests).
        std::function<void(bool show)> showActivity;
        // An alert with one "OK" action; handler runs when it is dismissed.
        std::function<void(const std::string& title, const std::string& message, std::function<void()> handler)>
            showAlert;
        // An alert with a cancel action and a mail action.
        std::function<void(const std::string& title, const std::string& message, const std::string& cancelTitle,
                           const std::string& mailTitle, std::function<void()> mail)>
            showMailAlert;
        std::function<void(const std::string& url)> openURL;
    };

    // User defaults.
    static constexpr const char* kLostNamesKey = "PFUserLostNames";
    static constexpr const char* kDefaultFOVsCreatedKey = "DefaultFOVsCreated";
    // The support address of the credential alerts' mail action (deployment configuration).
    static constexpr const char* kSupportAddressKey = "CloudSupportAddress";
    // The generic attribute of the credentials item.
    static constexpr const char* kCredentialsItem = "ZenitharaAppLoginCredentials";

    static void setHooks(Hooks hooks);
    static const Hooks& hooks();
    static std::string bundleIdentifier();

    // The backend's automatic user: a current user always exists, though it may be unsaved.
    static cloud::User::Ptr currentUser();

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

    // Credentials store.
    static std::string service();
    static bool storeUsername_andPasswordInKeychain(const std::string& username, const std::string& password);
    static bool storeCurrentUsernameAndPasswordInKeychain(const std::string& password);
    // {"username", "password"}, or none.
    static std::optional<nlohmann::json> getCredentialsFromKeychain();
    static bool resetKeychainItem();

    // Life cycle, on the user's profile (and the settings store it keeps its switches in).
    static void autoLogin(UserProfile& profile);
    static bool autoLoggingIn();
    static void autoLogInUserWithUsername_password_reathenticatingCurrentUser_block(UserProfile& profile,
                                                                                    const std::string& username,
                                                                                    const std::string& password,
                                                                                    bool reauthenticating,
                                                                                    ResultBlock block);
    static void autoLoginRespondToError_forUsername_whileReauthenticating_block(UserProfile& profile,
                                                                                const fnd::Error* error,
                                                                                const std::string& username,
                                                                                const cloud::User::Ptr& reauthenticated,
                                                                                ResultBlock block);
    static void createOrConvertAnonymousUserToOpaqueUser(UserProfile& profile, ResultBlock block);
    static void convertToOpaqueUserRetrying_block(const cloud::User::Ptr& user, int retries, ResultBlock block);
    // The user name is kept in the settings store for the support mail.
    static void showDamagedOpaqueCredentialsAlert(fnd::UserDefaults& defaults, const std::string& username);
    static void showLostOpaqueCredentialsAlert(fnd::UserDefaults& defaults, const std::string& username);
    static void loginFinish();
    static void synchronizeCurrentUser(UserProfile& profile);

    // The user's own operations.
    static void logInWithEmail_password_block(UserProfile& profile, const std::string& email,
                                              const std::string& password, ResultBlock block);
    static void logInWithEmail_password_shouldTransferData_block(UserProfile& profile, const std::string& email,
                                                                 const std::string& password, bool transfer,
                                                                 ResultBlock block);
    static void signUpCurrentUserWithEmail_password_confirmation_block(UserProfile& profile, const std::string& email,
                                                                       const std::string& password,
                                                                       const std::string& confirmation,
                                                                       ResultBlock block);
    static void setCurrentUserEmail_andPassword_handleErrorsWithTitle_block(const std::string& email,
                                                                            const std::optional<std::string>& password,
                                                                            const std::string& title,
                                                                            ResultBlock block);
    static void setCurrentUserEmail_block(const std::string& email, ResultBlock block);
    static std::string verificationStringForEmail(const std::string& email);
    // What a sign-up or a new address says when the server sends no verification mail.
    static std::string noVerificationStringForEmail(const std::string& email);
    // After a sign-up or a change of address: fetches the account and says whether a
    // verification mail went out (neither when the fetch fails), then completes.
    static void tellWhetherMailWasSent(const std::string& title, const std::string& email, ResultBlock block);
    static void resendVerificationEmailToCurrentUser(ResultBlock block);
    static void sendForgotPasswordEmail_block(const std::string& email, ResultBlock block);
    static void resetCurrentUser(UserProfile& profile, ResultBlock block);
    static void deleteCurrentUserAndAllData_DESTRUCTIVE(UserProfile& profile, ResultBlock block);
};

}  // namespace app
