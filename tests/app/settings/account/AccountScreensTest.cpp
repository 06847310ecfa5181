// The account pages on the real object server: the automatic account signs up on the account
// page, the verification mail reaches an SMTP sink, its link is followed and the page's poll on
// the virtual clock sees the address confirmed; a password-reset mail; log-in on the pushed and
// the modal log-in screen; deletion of an account with all its data; the detail pages' fields;
// and the storage page's cache sizes, counts and backup switch. Pictures of every page, day and
// night, go to test-output/accounts. No password and no session token may reach a log line.
#include "AccountChangeEmailViewController.h"
#include "AccountLoginViewController.h"
#include "AccountScreens.h"
#include "AccountUserNamesEditViewController.h"
#include "AccountViewController.h"
#include "AppTheme.h"
#include "ChartModel.h"
#include "CloudLog.h"
#include "CloudRest.h"
#include "CloudServer.h"
#include "CubeRootSlider.h"
#include "CustomSplitViewController.h"
#include "Keychain.h"
#include "KVAlertController.h"
#include "KVLabel.h"
#include "KVNavigationController.h"
#include "KVRoundedBorderedButton.h"
#include "KVSwitch.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "KVThemeStyle.h"
#include "MissingPeer.h"
#include "NavigationController.h"
#include "ObservingStatus.h"
#include "OrbitraUserAccount.h"
#include "SettingsViewController.h"
#include "StorageViewController.h"
#include "SwitchedTableViewCell.h"
#include "TestRecords.h"
#include "UserClientInfo.h"
#include "UserDefaults.h"
#include "UserPrivacyViewController.h"
#include "UserProfile.h"
#include "Utility.h"
#include "VisibleAlert.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace cloudtest;
using app::OrbitraUserAccount;
using app::UserProfile;
using settings::AccountLoginViewController;
using settings::AccountViewController;

namespace {

QApplication& Application()
{
    static int argc = 1;
    static char name[] = "test_AccountScreens";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* application = [] {
        auto* app = new QApplication(argc, argv);
        kit::KVThemeStyle::install(*app);
        return app;
    }();
    return *application;
}

void UseTheme(int theme)
{
    kit::AppTheme::setAppTheme(theme);
    kit::KVTableViewCell::appThemeChanged();
}

// Deletes every window (those of other windows go with them).
void CloseWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (!top->parentWidget()) windows.append(top);
    for (const QPointer<QWidget>& top : windows) delete top.data();
}

// Runs the main loop and Qt's events until done holds (real time: replies of the server).
bool Until(const std::function<bool()>& done, double timeout = 60)
{
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        fnd::RunLoop::main().runUntil(done, 0.05);
        QApplication::processEvents();
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeout) return false;
    }
    return true;
}

kit::KVAlertController* VisibleAlert() { return alerttest::ShownAlert(); }

struct Alert {
    QString title, message;
    QStringList actions;
};

// Waits for an alert and answers it with the action titled answer.
Alert AnswerAlert(const QString& answer)
{
    EXPECT_TRUE(Until([] { return VisibleAlert() != nullptr; })) << "no alert";
    kit::KVAlertController* alert = VisibleAlert();
    if (!alert) return {};
    Alert shown{QTextDocumentFragment::fromHtml(alert->text()).toPlainText(), alert->informativeText(),
                alert->actionTitles()};
    if (shown.message.isEmpty()) std::swap(shown.title, shown.message);
    bool answered = false;
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == answer) {
            button->click();
            answered = true;
            break;
        }
    EXPECT_TRUE(answered) << "no action " << answer.toStdString() << " in " << shown.title.toStdString();
    fnd::RunLoop::main().runFor(0.01);
    QApplication::processEvents();
    return shown;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string OutputPath(const std::string& name)
{
    std::filesystem::create_directories(ZENITHARA_TEST_OUTPUT_DIR);
    return std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/" + name + ".png";
}

// Pixels of a picture lit in another colour than red (night vision keeps to dim red).
int NonRedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > 60 || c.blue() > 60) ++count;
        }
    return count;
}

// Saves the page that make builds, on a stack of its own, in the day theme and in night vision;
// the night picture holds nothing but reds.
void Pictures(const std::string& name, const std::function<QWidget*()>& make)
{
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        UseTheme(theme);
        auto* stack = new kit::KVNavigationController(make());
        stack->resize(480, 760);
        stack->show();
        fnd::RunLoop::main().runFor(0.01);
        QApplication::processEvents();
        const QImage picture = stack->grab().toImage();
        const bool night = theme == kit::AppTheme::kNightVision;
        EXPECT_TRUE(picture.save(QString::fromStdString(OutputPath(name + (night ? "-night" : "-day")))));
        if (night) {
            EXPECT_EQ(NonRedPixels(picture), 0) << name << " in night vision shows other colours than red";
        }
        delete stack;
        QApplication::processEvents();
    }
    UseTheme(kit::AppTheme::kDefault);
}

class AccountPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_CLOUD_SERVER();
        Application();
        setenv("ZENITHARA_HOME", temporaryStore("home").c_str(), 1);
        if (!fnd::RunLoop::main().usesVirtualClock()) fnd::RunLoop::main().useVirtualClock();
        UseTheme(kit::AppTheme::kDefault);
        kit::Keychain::setBackend(kit::Keychain::makeFileBackend(temporaryStore("keychain.json")));
        sites();
        startClient();
        app::SetCloudLogSink([this](const std::string& line) { log_.push_back(line); });
        OrbitraUserAccount::Hooks hooks;
        hooks.restartPFUserSynchronizeTimer = [this] { ++loginFinished_; };
        hooks.showActivity = [this](bool show) { activity_ += show ? 1 : -1; };
        OrbitraUserAccount::setHooks(hooks);
        UserProfile::userProfile().setAppHooks({});
        settings::JoinAccountScreens(UserProfile::userProfile(), fnd::UserDefaults::standard());
        settings::SetAccountOfflineQuery([this] { return offline_; });
        settings::SetAccountURLOpener([this](const std::string& url) { opened_.push_back(url); });
    }

    void TearDown() override
    {
        CloseWindows();
        app::SetCloudLogSink(nullptr);
        OrbitraUserAccount::setHooks({});
        settings::SetAccountURLOpener(nullptr);
        settings::SetAccountOfflineQuery(nullptr);
        kit::Keychain::setBackend(nullptr);
    }

    // A client with the local datastore at store (a new one when empty), as a started program has.
    void startClient(const std::string& store = "")
    {
        cloud::Client::reset();
        cloud::Client::configure(configuration(store.empty() ? temporaryStore() : store));
        UserProfile& profile = UserProfile::userProfile();
        profile.setParseServerConnected(true);
        profile.setParseServerConnectionUpdated(true);
        profile.setLoadedForCurrentUser(false);
        OrbitraUserAccount::clearInvalidTokenMark();
    }

    // The automatic log-in of a first start, to its end and the load it starts.
    void autoLogin()
    {
        const int before = loginFinished_;
        OrbitraUserAccount::autoLogin(app::UserProfile::userProfile());
        ASSERT_TRUE(Until([&] { return loginFinished_ > before && !OrbitraUserAccount::autoLoggingIn(); }));
        settle();
    }

    void settle()
    {
        Until([] { return !UserProfile::userProfile().isLoading(); });
        QApplication::processEvents();
    }

    template <class Page>
    Page* open(Page* page)
    {
        stack_ = new kit::KVNavigationController(page);
        stack_->resize(480, 760);
        stack_->show();
        QApplication::setActiveWindow(stack_);
        QApplication::processEvents();
        return page;
    }

    // An observing site of the current user, once the server has it; none when it was not saved.
    app::ZNPFObject::Ptr addSite(const std::string& title)
    {
        auto site = app::ZNPFObject::object(TestSite::kClassName);
        site->setObject("title", title);
        bool added = false;
        UserProfile& profile = UserProfile::userProfile();
        profile.addUserObject_toArray_withBlock(site, &profile.collectionForKey("observingSites"),
                                                [&](bool success, const fnd::Error*) { added = success; });
        const bool saved = Until([&] { return added && !site->objectId().empty() && !site->isDirty(); });
        return saved ? site : nullptr;
    }

    // A signed-up account of the server (made by another client), its e-mail and password.
    std::pair<std::string, std::string> otherAccount()
    {
        const std::string email = uniqueName("other") + "@example.org";
        const std::string password = "other-" + cloud::makeUUID();
        Rest rest;
        Rest::Reply made = rest.send("POST", "users", {{"username", email}, {"password", password}, {"email", email}});
        EXPECT_EQ(made.status, 201) << made.body.dump();
        return {email, password};
    }

    // No log line of the program nor of the server holds a secret.
    void expectNoSecretInLogs(const std::vector<std::string>& secrets, const std::string& serverState)
    {
        std::string server;
        std::error_code ignored;
        for (auto& entry : std::filesystem::recursive_directory_iterator(serverState + "/logs", ignored))
            if (entry.is_regular_file()) server += ReadAll(entry.path());
        EXPECT_FALSE(log_.empty());
        for (const std::string& secret : secrets) {
            if (secret.empty()) continue;
            for (const std::string& line : log_) EXPECT_EQ(line.find(secret), std::string::npos) << line;
            EXPECT_EQ(server.find(secret), std::string::npos) << "the server's log holds a secret";
            for (const QString& text : alertTexts_) EXPECT_FALSE(text.contains(QString::fromStdString(secret)));
        }
    }

    Alert answer(const QString& action)
    {
        Alert shown = AnswerAlert(action);
        alertTexts_ << shown.title << shown.message;
        return shown;
    }

    std::vector<std::string> log_, opened_;
    QStringList alertTexts_;
    int loginFinished_ = 0, activity_ = 0;
    bool offline_ = false;
    kit::KVNavigationController* stack_ = nullptr;
};

// --- Against a server of the test's own, whose mails go to an SMTP sink.

bool Shell(const std::string& line) { return std::system(line.c_str()) == 0; }

class MailedAccountPages : public AccountPages {
protected:
    void SetUp() override
    {
        REQUIRE_CLOUD_SERVER();
        if (!Shell("/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null"))
            SKIP_MISSING_PEER() << "python3-aiosmtpd is not installed (scripts/install-deps)";
        folder_ = TemporaryFolders::shared().make();
        ASSERT_FALSE(folder_.empty());
        sharedState_ = stateFolder();
        const int smtp = freeLoopbackPort();
        ASSERT_TRUE(Shell("/usr/bin/python3 -m aiosmtpd -n -l 127.0.0.1:" + std::to_string(smtp) +
                          " -c aiosmtpd.handlers.Mailbox '" + folder_ + "/mail' >/dev/null 2>&1 & echo $! > '" +
                          folder_ + "/smtp.pid'"));
        const std::string state = folder_ + "/state";
        setenv("ZENITHARA_CLOUD_STATE", state.c_str(), 1);
        ASSERT_TRUE(Shell("ZENITHARA_CLOUD_PORT=0 ZENITHARA_CLOUD_SMTP_HOST=127.0.0.1 ZENITHARA_CLOUD_SMTP_PORT=" +
                          std::to_string(smtp) + " ZENITHARA_CLOUD_MAIL_FROM=cloud@zenithara.test '" +
                          ZENITHARA_SOURCE_DIR + "/scripts/cloud-server' start >/dev/null 2>&1"));
        AccountPages::SetUp();
    }

    void TearDown() override
    {
        if (folder_.empty()) return;
        AccountPages::TearDown();
        Shell("ZENITHARA_CLOUD_STATE='" + folder_ + "/state' '" + ZENITHARA_SOURCE_DIR +
              "/scripts/cloud-server' remove");
        Shell("kill $(cat '" + folder_ + "/smtp.pid') 2>/dev/null");
        setenv("ZENITHARA_CLOUD_STATE", sharedState_.c_str(), 1);
    }

    std::vector<std::string> mails() const
    {
        std::vector<std::string> found;
        std::error_code ignored;
        for (auto& entry : std::filesystem::directory_iterator(folder_ + "/mail/new", ignored))
            found.push_back(ReadAll(entry.path()));
        return found;
    }

    // The first mail holding the text, once it arrived.
    std::string mailWith(const std::string& text)
    {
        std::string found;
        Until([&] {
            for (const std::string& mail : mails())
                if (mail.find(text) != std::string::npos) found = mail;
            return !found.empty();
        });
        return found;
    }

    std::string folder_, sharedState_;
};

TEST_F(MailedAccountPages, SignUpVerificationByMailAndPasswordReset)
{
    autoLogin();
    ASSERT_TRUE(OrbitraUserAccount::isOpaque(cloud::User::currentUser().get()));
    Pictures("account-signed-out",
             [] { return new AccountViewController(app::UserProfile::userProfile(), fnd::UserDefaults::standard()); });
    auto* page = open(new AccountViewController(app::UserProfile::userProfile(), fnd::UserDefaults::standard()));
    EXPECT_EQ(page->numberOfRowsInSection(0), 2) << "the sign-up form and the delete button";
    EXPECT_EQ(page->sectionTitle(0), "Sign Up For Orbitra");
    EXPECT_EQ(page->switchAccountBtn()->text(), "Login to Existing Account");

    // Offline the sign-up only says that it needs the internet, and its fields are off.
    offline_ = true;
    page->reloadData();
    EXPECT_FALSE(page->emailTF()->isEnabled());
    page->signUpBtnTouched();
    Alert offline = answer("Ok");
    EXPECT_EQ(offline.title, "No Internet");
    EXPECT_EQ(offline.message, "Please try again when you have internet access");
    offline_ = false;
    page->reloadData();

    // Return moves from the e-mail to the password, to its confirmation, and then signs up.
    const std::string email = uniqueName("Star") + "@Example.org";
    const std::string password = "pw-" + cloud::makeUUID();
    page->emailTF()->setFocus();
    QTest::keyClicks(page->emailTF(), QString::fromStdString(email));
    QTest::keyClick(page->emailTF(), Qt::Key_Return);
    EXPECT_EQ(page->window()->focusWidget(), page->passwordTF());
    QTest::keyClicks(page->passwordTF(), QString::fromStdString(password));
    QTest::keyClick(page->passwordTF(), Qt::Key_Return);
    EXPECT_EQ(page->window()->focusWidget(), page->passwordConfirmTF());
    QTest::keyClicks(page->passwordConfirmTF(), QString::fromStdString(password));
    EXPECT_EQ(page->passwordTF()->echoMode(), QLineEdit::Password) << "a password is never shown";
    QTest::keyClick(page->passwordConfirmTF(), Qt::Key_Return);
    const Alert welcome = answer("OK");
    EXPECT_EQ(welcome.title, "Thank you for signing up!");
    EXPECT_TRUE(welcome.message.contains("An email has been sent to"));
    ASSERT_TRUE(Until([&] { return page->showingSignedUp(); }));
    const cloud::User::Ptr user = cloud::User::currentUser();
    const std::string lowered = user->email();
    EXPECT_EQ(QString::fromStdString(lowered), QString::fromStdString(email).toLower());
    EXPECT_EQ(page->numberOfRowsInSection(0), 5);
    EXPECT_EQ(page->sectionTitle(0), "Orbitra Account");
    EXPECT_EQ(page->cellAt(0, 1)->textLabel()->text(), "Email Verified");
    EXPECT_EQ(page->cellAt(0, 1)->detailTextLabel()->text(), "No");
    EXPECT_TRUE(page->polling()) << "a signed-up account that is not verified is polled";
    QPointer<QWidget> dissolve = page->findChild<QWidget*>("crossDissolve");
    EXPECT_TRUE(dissolve && dissolve->isVisible()) << "the layouts cross-dissolve";
    fnd::RunLoop::main().runFor(AccountViewController::kCrossDissolveSeconds + 0.1);
    QApplication::processEvents();
    EXPECT_TRUE(!dissolve || !dissolve->isVisible()) << "the old layout is gone after the cross-dissolve";
    Pictures("account-signed-up",
             [] { return new AccountViewController(app::UserProfile::userProfile(), fnd::UserDefaults::standard()); });
    EXPECT_EQ(activity_, 0) << "every activity overlay shown is hidden";

    // Offline a tick only shows the identifier again; nothing is fetched.
    int fetches = page->fetchCount();
    offline_ = true;
    page->userIDLabel()->clear();
    fnd::RunLoop::main().runFor(AccountViewController::kRefreshInterval);
    QApplication::processEvents();
    EXPECT_EQ(page->fetchCount(), fetches);
    EXPECT_EQ(page->userIDLabel()->text().toStdString(), user->objectId());
    offline_ = false;

    // The page sends the verification mail again on request.
    page->resendVerificationBtn()->click();
    const Alert resent = answer("OK");
    EXPECT_EQ(resent.title, "Email Sent");
    const auto verificationMails = [&] {
        std::vector<std::string> found;
        for (const std::string& mail : mails())
            if (mail.find("verify_email") != std::string::npos) found.push_back(mail);
        return found;
    };
    ASSERT_TRUE(Until([&] { return verificationMails().size() == 2; })) << "the sign-up's and the re-sent mail";

    // The mails' links, followed at the object server's own page, confirm the address.
    for (const std::string& mail : verificationMails()) {
        EXPECT_NE(mail.find("To: " + lowered), std::string::npos);
        std::smatch link;
        ASSERT_TRUE(std::regex_search(mail, link, std::regex(R"(http://127\.0\.0\.1:(\d+)(/\S*verify_email\S*))")));
        httplib::Client browser("127.0.0.1", std::stoi(link[1].str()));
        httplib::Result followed = browser.Get(link[2].str());
        ASSERT_TRUE(followed);
        EXPECT_LT(followed->status, 400);
    }
    EXPECT_EQ(page->cellAt(0, 1)->detailTextLabel()->text(), "No") << "nothing changes before the next tick";

    // One tick of the poll and one fetch later the page shows the address verified, and stops.
    fetches = page->fetchCount();
    fnd::RunLoop::main().runFor(AccountViewController::kRefreshInterval);
    ASSERT_TRUE(Until([&] { return page->showingVerified(); }));
    EXPECT_EQ(page->fetchCount(), fetches + 1);
    EXPECT_EQ(page->cellAt(0, 1)->detailTextLabel()->text(), "Yes");
    EXPECT_FALSE(page->polling());
    fnd::RunLoop::main().runFor(AccountViewController::kRefreshInterval);
    QApplication::processEvents();
    EXPECT_EQ(page->fetchCount(), fetches + 1) << "a verified account is not polled";
    Pictures("account-verified",
             [] { return new AccountViewController(app::UserProfile::userProfile(), fnd::UserDefaults::standard()); });

    // The log-in screen sends the password-reset mail for the address typed.
    page->switchAccountBtn()->click();
    QApplication::processEvents();
    auto* login = dynamic_cast<AccountLoginViewController*>(stack_->topViewController());
    ASSERT_NE(login, nullptr);
    login->emailTF()->setText(QString::fromStdString(lowered));
    login->passwordForgottenBtn()->click();
    const Alert sent = answer("OK");
    EXPECT_EQ(sent.title, "Email Sent");
    EXPECT_EQ(sent.message.toStdString(), "Password reset email has been sent to " + lowered + ".");
    EXPECT_FALSE(mailWith("request_password_reset").empty()) << "no password-reset mail";

    expectNoSecretInLogs({password, user->sessionToken()}, folder_ + "/state");
    std::string stored;
    for (auto& entry : std::filesystem::recursive_directory_iterator(getenv("ZENITHARA_HOME")))
        if (entry.is_regular_file()) stored += ReadAll(entry.path());
    EXPECT_EQ(stored.find(password), std::string::npos) << "the password is in a preferences file";
}

// --- Against the object server of CTest's fixture.

TEST_F(AccountPages, LogInOnThePushedAndOnTheModalScreen)
{
    const auto account = otherAccount();
    const std::string& email = account.first;
    const std::string& password = account.second;
    autoLogin();
    auto* page = open(new AccountViewController(app::UserProfile::userProfile(), fnd::UserDefaults::standard()));
    page->switchAccountBtn()->click();
    QApplication::processEvents();
    auto* login = dynamic_cast<AccountLoginViewController*>(stack_->topViewController());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->numberOfSections(), 1) << "the pushed screen offers the log-in only";
    EXPECT_TRUE(AccountLoginViewController::loginViewControllerIsActive());
    Pictures("login-pushed", [] {
        return new AccountLoginViewController(app::UserProfile::userProfile(), fnd::UserDefaults::standard());
    });

    // An address typed in mixed case logs in; the screen pops back to the account page.
    login->emailTF()->setText(QString::fromStdString(email).toUpper());
    login->passwordTF()->setText(QString::fromStdString(password));
    login->logInBtn()->click();
    ASSERT_TRUE(Until([&] { return stack_->depth() == 1; }));
    EXPECT_EQ(cloud::User::currentUser()->email(), email);
    EXPECT_FALSE(AccountLoginViewController::loginViewControllerIsActive());
    EXPECT_TRUE(page->showingSignedUp());
    EXPECT_EQ(page->switchAccountBtn()->text(), "Login to Different Account");
    settle();

    // The session ends elsewhere and the stored password is lost: the automatic log-in presents
    // its screen, the address filled in, "Please Log In", both sections, no Done; while it shows
    // the automatic log-in and the synchronisation stand still.
    Rest rest;
    EXPECT_EQ(rest.send("POST", "logout", nlohmann::json::object(), cloud::User::currentUser()->sessionToken()).status,
              200);
    OrbitraUserAccount::resetKeychainItem();
    autoLogin();
    QApplication::processEvents();
    AccountLoginViewController* modal = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* screen = dynamic_cast<AccountLoginViewController*>(widget); screen && screen->modalDismiss())
            modal = screen;
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->emailTF()->text().toStdString(), email);
    EXPECT_EQ(modal->errorL()->text(), "Please Log In");
    // Without a message the status line says nothing (no placeholder text).
    EXPECT_EQ(
        AccountLoginViewController(app::UserProfile::userProfile(), fnd::UserDefaults::standard()).errorL()->text(),
        "");
    EXPECT_EQ(modal->numberOfSections(), 2);
    EXPECT_EQ(modal->numberOfRowsInSection(1), 3);
    auto* done = modal->findChild<QAction*>("doneButton");
    EXPECT_TRUE(!done || !done->isVisible()) << "the modal log-in screen has no Done";
    EXPECT_TRUE(AccountLoginViewController::loginViewControllerIsActive());
    OrbitraUserAccount::synchronizeCurrentUser(app::UserProfile::userProfile());
    EXPECT_TRUE(
        std::any_of(log_.begin(), log_.end(), [](auto& l) { return l.find("Login screen is open") != l.npos; }));
    OrbitraUserAccount::autoLogin(app::UserProfile::userProfile());
    EXPECT_FALSE(OrbitraUserAccount::autoLoggingIn());
    Pictures("login-modal", [&] {
        auto* screen = new AccountLoginViewController(app::UserProfile::userProfile(), fnd::UserDefaults::standard(),
                                                      QString::fromStdString(email), "Please Log In");
        screen->setModalDismiss(true);
        return screen;
    });

    // Return with an empty password is refused and keeps the screen; with it, logs in and closes.
    QPointer<AccountLoginViewController> alive(modal);
    QTest::keyClick(modal->passwordTF(), Qt::Key_Return);
    const Alert refused = answer("OK");
    EXPECT_EQ(refused.title, "Can't Log In");
    EXPECT_EQ(refused.message, "Please enter your password.");
    ASSERT_TRUE(alive);
    modal->passwordTF()->setText(QString::fromStdString(password));
    QTest::keyClick(modal->passwordTF(), Qt::Key_Return);
    ASSERT_TRUE(Until([&] { return !alive || !alive->isVisible(); }));
    QApplication::processEvents();
    EXPECT_FALSE(AccountLoginViewController::loginViewControllerIsActive());
    EXPECT_EQ(activity_, 0);

    // The web portal opens with the signed-up account's address.
    AccountViewController::goToWebPortal(app::UserProfile::userProfile(), fnd::UserDefaults::standard());
    ASSERT_FALSE(opened_.empty());
    EXPECT_NE(opened_.back().find("user="), std::string::npos) << opened_.back();
    // The sign-up is not presented over an account page that shows; without one it is.
    const auto signUpWindows = [] {
        int count = 0;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* shown = dynamic_cast<AccountViewController*>(widget); shown && shown->modalDismiss()) ++count;
        return count;
    };
    AccountLoginViewController::showModalSignUp(app::UserProfile::userProfile(), fnd::UserDefaults::standard());
    EXPECT_EQ(signUpWindows(), 0);
    delete stack_;
    QApplication::processEvents();
    AccountLoginViewController::showModalSignUp(app::UserProfile::userProfile(), fnd::UserDefaults::standard());
    QApplication::processEvents();
    EXPECT_EQ(signUpWindows(), 1);
    expectNoSecretInLogs({password, cloud::User::currentUser()->sessionToken()}, stateFolder());
}

TEST_F(AccountPages, DeletionRemovesAllDataAndAsksOnceForSeveralApplications)
{
    autoLogin();
    const cloud::User::Ptr doomed = cloud::User::currentUser();
    const std::string doomedId = doomed->objectId();
    const app::ZNPFObject::Ptr site = addSite("Backyard");
    ASSERT_TRUE(site);
    UserProfile& profile = UserProfile::userProfile();
    // Three applications have used the account.
    app::ZNPFObjectClass::List& infos = profile.collectionForKey(app::UserClientInfo::kCollectionKey);
    ASSERT_FALSE(infos.empty());
    infos.front()->setObject("clients", "org.zenithara.Zenithara.iOS,org.zenithara.editions.Scope,net.other.Viewer");

    auto* page = open(new AccountViewController(app::UserProfile::userProfile(), fnd::UserDefaults::standard()));
    page->deleteAccountBtn()->click();
    const Alert first = answer("DELETE ACCOUNT AND DATA");
    EXPECT_EQ(first.title, "Delete Account and Observing Data?");
    const Alert several = answer("Delete For All");
    EXPECT_EQ(several.title, "Multiple Applications Detected!");
    EXPECT_EQ(several.message.toStdString(),
              "We have detected 3 Orbitra-enabled applications that have previously accessed this account (" +
                  doomedId +
                  "):\n\n Zenithara.iOS,\n\nScope,\n\nnet.other.Viewer\n\n All applications currently logged into "
                  "this Orbitra account will lose ALL of their data.");
    const Alert deleted = answer("OK");
    EXPECT_EQ(deleted.message, "You have successfully deleted your Orbitra account and all associated data.");
    EXPECT_EQ(activity_, 0);
    settle();

    // A second client finds nothing of the account: neither the user nor its records.
    Rest rest;
    Rest::Reply userReply = rest.sendAsMaster("GET", "users/" + doomedId, nullptr);
    EXPECT_EQ(userReply.code(), 101) << userReply.body.dump();
    const nlohmann::json where = {{"user", {{"__type", "Pointer"}, {"className", "_User"}, {"objectId", doomedId}}}};
    for (const char* className : {"UserObservingSite", "UserClientInfo"}) {
        Rest::Reply records = rest.sendAsMaster(
            "GET", std::string("classes/") + className + "?where=" + httplib::detail::encode_query_param(where.dump()),
            nullptr);
        EXPECT_EQ(records.status, 200) << records.body.dump();
        EXPECT_TRUE(records.body.value("results", nlohmann::json::array()).empty()) << className;
    }
    const cloud::User::Ptr fresh = cloud::User::currentUser();
    EXPECT_TRUE(OrbitraUserAccount::isOpaque(fresh.get()));
    EXPECT_NE(fresh->objectId(), doomedId);

    // With one application or none, the deletion follows the first confirmation at once.
    profile.collectionForKey(app::UserClientInfo::kCollectionKey).clear();
    page->deleteAccountBtn()->click();
    answer("DELETE ACCOUNT AND DATA");
    const Alert next = answer("OK");
    EXPECT_EQ(next.message, "You have successfully deleted your Orbitra account and all associated data.");
}

// A deletion the server refuses (the session was ended elsewhere) leaves the account and its
// credentials as they were and says why.
TEST_F(AccountPages, AFailedDeletionKeepsTheAccountAndSaysWhy)
{
    autoLogin();
    const cloud::User::Ptr user = cloud::User::currentUser();
    const auto credentials = OrbitraUserAccount::getCredentialsFromKeychain();
    ASSERT_TRUE(credentials);
    Rest rest;
    EXPECT_EQ(rest.send("POST", "logout", nlohmann::json::object(), user->sessionToken()).status, 200);
    auto* page = open(new AccountViewController(app::UserProfile::userProfile(), fnd::UserDefaults::standard()));
    page->deleteAccountBtn()->click();
    answer("DELETE ACCOUNT AND DATA");
    const Alert failed = answer("OK");
    EXPECT_TRUE(failed.message.startsWith(
        "There was an error deleting your account. Please contact support and mention error message:"))
        << failed.message.toStdString();
    EXPECT_TRUE(failed.message.contains("209")) << "the error is described: " << failed.message.toStdString();
    EXPECT_EQ(cloud::User::currentUser(), user);
    EXPECT_EQ(OrbitraUserAccount::getCredentialsFromKeychain(), credentials);
    EXPECT_EQ(rest.sendAsMaster("GET", "users/" + user->objectId(), nullptr).status, 200);
    EXPECT_EQ(activity_, 0);
}

TEST_F(AccountPages, DetailPagesStoreWhatTheirFieldsSay)
{
    autoLogin();
    // A signed-up account with its observing-status record.
    const std::string email = uniqueName("names") + "@example.org";
    bool signedUp = false;
    OrbitraUserAccount::setCurrentUserEmail_andPassword_handleErrorsWithTitle_block(
        email, "pw-" + cloud::makeUUID(), "Sign Up", [&](bool success, const fnd::Error*) { signedUp = success; });
    ASSERT_TRUE(Until([&] { return signedUp; }));
    UserProfile& profile = UserProfile::userProfile();
    bool initialised = false;
    profile.observingStatusInitializeWithBlock([&](bool, const fnd::Error*) { initialised = true; });
    ASSERT_TRUE(Until([&] { return initialised; }));
    ASSERT_TRUE(profile.observingStatus());

    // The e-mail page shows the address; submitting it unchanged is refused.
    auto* change = open(new settings::AccountChangeEmailViewController);
    EXPECT_EQ(change->emailTF()->text().toStdString(), email);
    change->emailTF()->setText(QString::fromStdString(email).toUpper());
    change->changeEmailBtn()->click();
    const Alert same = answer("OK");
    EXPECT_EQ(same.title, "Can't Change Email");
    EXPECT_EQ(same.message, "Email address is the same.");
    // An address another account has is refused with the server's reason; the account keeps its own.
    const std::string taken = otherAccount().first;
    change->emailTF()->setText(QString::fromStdString(taken));
    change->changeEmailBtn()->click();
    const Alert refused = answer("OK");
    EXPECT_EQ(refused.title, "Can't Change Email");
    EXPECT_FALSE(refused.message.isEmpty());
    EXPECT_EQ(cloud::User::currentUser()->email(), email);
    EXPECT_EQ(cloud::User::currentUser()->username(), email);
    Pictures("account-email", [] { return new settings::AccountChangeEmailViewController; });
    delete stack_;

    // An emptied screen name is stored empty.
    auto* names = open(new settings::AccountUserNamesEditViewController(app::UserProfile::userProfile()));
    names->screenNameField()->setText("Stargazer");
    names->screenNameEditingFinished();
    EXPECT_EQ(profile.observingStatus()->objectForKey("screenName"), "Stargazer");
    names->screenNameField()->clear();
    names->screenNameEditingFinished();
    EXPECT_EQ(profile.observingStatus()->objectForKey("screenName"), "");
    ASSERT_TRUE(Until([&] { return !profile.observingStatus()->isDirty(); }));
    Rest rest;
    Rest::Reply stored =
        rest.sendAsMaster("GET", "classes/ObservingStatus/" + profile.observingStatus()->objectId(), nullptr);
    EXPECT_EQ(stored.body.value("screenName", "?"), "") << stored.body.dump();
    Pictures("account-names",
             [] { return new settings::AccountUserNamesEditViewController(app::UserProfile::userProfile()); });
    delete stack_;

    // The privacy switch lands in the client-info record.
    app::ZNPFObjectClass::List& infos = profile.collectionForKey(app::UserClientInfo::kCollectionKey);
    ASSERT_FALSE(infos.empty());
    const auto info = infos.front();
    auto* privacy = open(new settings::UserPrivacyViewController(UserProfile::userProfile()));
    EXPECT_FALSE(privacy->excludeFromStatisticsCell()->checked());
    privacy->excludeFromStatisticsCell()->onOffSwitch()->click();
    EXPECT_EQ(info->objectForKey("excludeFromStatistics"), true);
    privacy->privacyPolicyButton()->click();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_NE(opened_[0].find("privacy"), std::string::npos) << opened_[0];
    Pictures("privacy", [] { return new settings::UserPrivacyViewController(UserProfile::userProfile()); });
    delete stack_;

    // Without a client-info record the real name and the switch store nothing.
    infos.clear();
    auto* bare = open(new settings::AccountUserNamesEditViewController(app::UserProfile::userProfile()));
    EXPECT_TRUE(bare->realNameField()->text().isEmpty());
    bare->realNameField()->setText("Jane Doe");
    bare->realNameEditingFinished();
    EXPECT_FALSE(profile.getProtectedName());
    delete stack_;
    bare = open(new settings::AccountUserNamesEditViewController(app::UserProfile::userProfile()));
    EXPECT_TRUE(bare->realNameField()->text().isEmpty());
    delete stack_;
    auto* unstored = open(new settings::UserPrivacyViewController(UserProfile::userProfile()));
    EXPECT_FALSE(unstored->excludeFromStatisticsCell()->checked());
    unstored->excludeFromStatisticsCell()->onOffSwitch()->click();
    EXPECT_FALSE(profile.getExcludeFromStatistics());
    EXPECT_EQ(info->objectForKey("excludeFromStatistics"), true) << "the record that left is untouched";
}

// "Log In Now" leaves the screen and the account as they were; "Log In Later" closes it and goes on
// with a new automatic account.
TEST_F(AccountPages, ContinuingWithoutLoggingInStartsANewAutomaticAccount)
{
    autoLogin();
    const cloud::User::Ptr before = cloud::User::currentUser();
    QPointer<AccountLoginViewController> screen = AccountLoginViewController::showModalLogIn_andMsg(
        app::UserProfile::userProfile(), fnd::UserDefaults::standard(), "someone@example.org", "Please Log In");
    QApplication::processEvents();
    screen->passwordTF()->setText("typed");
    screen->continueBtn()->click();
    const Alert asked = answer("Log In Now");
    EXPECT_EQ(asked.title, "No Data Access");
    EXPECT_EQ(asked.message, "You will not be able to access your existing data until you log in.");
    ASSERT_TRUE(screen && screen->isVisible());
    EXPECT_EQ(screen->emailTF()->text(), "someone@example.org");
    EXPECT_EQ(screen->passwordTF()->text(), "typed");
    EXPECT_EQ(cloud::User::currentUser(), before);

    const int finished = loginFinished_;
    screen->continueBtn()->click();
    answer("Log In Later");
    ASSERT_TRUE(Until([&] { return loginFinished_ > finished; }));
    QApplication::processEvents();
    EXPECT_TRUE(!screen || !screen->isVisible());
    EXPECT_FALSE(AccountLoginViewController::loginViewControllerIsActive());
    const cloud::User::Ptr after = cloud::User::currentUser();
    EXPECT_TRUE(OrbitraUserAccount::isOpaque(after.get()));
    EXPECT_NE(after->objectId(), before->objectId());
    settle();
}

// A sign-up on the account page survives a restart: the next start (the same local datastore and
// secret store, a new client) finds the signed-up account with its identifier and its record, and
// nothing is copied to a new account. Before it, a sign-up the server refuses leaves the account's
// name as it was, also for the next start. Run by run-with-keyring, the credentials go to the
// desktop's secret store on a private D-Bus session; otherwise to the fallback file.
TEST_F(AccountPages, ASignUpSurvivesARestart)
{
    const bool keyring = std::getenv("ZENITHARA_TEST_KEYRING") != nullptr;
    const std::string store = temporaryStore(), keychainFile = temporaryStore("keychain.json");
    // The program's start as far as the account goes: its secret store, its client, the automatic log-in.
    const auto start = [&] {
        kit::Keychain::setBackend(keyring ? kit::Keychain::makeSecretServiceBackend(keychainFile)
                                          : kit::Keychain::makeFileBackend(keychainFile));
        ASSERT_TRUE(kit::Keychain::backend()) << "the private session's secret service answers";
        startClient(store);
        autoLogin();
    };
    start();
    const cloud::User::Ptr opaque = cloud::User::currentUser();
    ASSERT_TRUE(OrbitraUserAccount::isOpaque(opaque.get()));
    const std::string id = opaque->objectId(), generated = opaque->username();
    const app::ZNPFObject::Ptr site = addSite("Backyard");
    ASSERT_TRUE(site);
    UserProfile& profile = UserProfile::userProfile();

    auto* page = open(new AccountViewController(app::UserProfile::userProfile(), fnd::UserDefaults::standard()));
    const auto signUp = [&](const std::string& email, const std::string& password) {
        page->emailTF()->setText(QString::fromStdString(email));
        page->passwordTF()->setText(QString::fromStdString(password));
        page->passwordConfirmTF()->setText(QString::fromStdString(password));
        page->signUpBtn()->click();
    };
    const std::string password = "pw-" + cloud::makeUUID();
    signUp("not-an-address", password);
    EXPECT_EQ(answer("OK").title, "Could Not Sign Up");
    EXPECT_EQ(opaque->username(), generated) << "a refused sign-up keeps the account's name";
    EXPECT_EQ(opaque->email(), "");
    EXPECT_FALSE(page->showingSignedUp());

    const std::string email = uniqueName("restart") + "@example.org";
    signUp(email, password);
    // This server sends no mail (the mailed fixture's sign-up says one was sent).
    const Alert welcome = answer("OK");
    EXPECT_EQ(welcome.title, "Thank you for signing up!");
    EXPECT_EQ(welcome.message.toStdString(), OrbitraUserAccount::noVerificationStringForEmail(email));
    EXPECT_FALSE(welcome.message.contains("has been sent"));
    ASSERT_TRUE(Until([&] { return page->showingSignedUp(); }));
    settle();
    CloseWindows();

    // The program quits and starts again.
    log_.clear();
    start();
    const cloud::User::Ptr user = cloud::User::currentUser();
    EXPECT_EQ(user->objectId(), id) << "the same account";
    EXPECT_TRUE(OrbitraUserAccount::isSignedUp(user.get()));
    EXPECT_EQ(user->email(), email);
    EXPECT_EQ(user->username(), email);
    for (const char* text : {"damaged", "converted", "must sign in again", "DATA COPY"})
        EXPECT_FALSE(std::any_of(log_.begin(), log_.end(), [&](auto& l) { return l.find(text) != l.npos; })) << text;
    // The account's one record, on the server as for the program: nothing was copied.
    Rest rest;
    const nlohmann::json where = {{"user", {{"__type", "Pointer"}, {"className", "_User"}, {"objectId", id}}}};
    Rest::Reply records = rest.sendAsMaster(
        "GET", "classes/UserObservingSite?where=" + httplib::detail::encode_query_param(where.dump()), nullptr);
    ASSERT_EQ(records.status, 200) << records.body.dump();
    ASSERT_EQ(records.body["results"].size(), 1u) << records.body.dump();
    EXPECT_EQ(records.body["results"][0].value("objectId", ""), site->objectId());
    ASSERT_EQ(profile.collectionForKey("observingSites").size(), 1u);
    EXPECT_EQ(profile.collectionForKey("observingSites").front()->objectId(), site->objectId());
    // The credentials are read back from the secret store, and log the account in again once its
    // session has ended elsewhere; no password reaches the fallback file while the service keeps it.
    const auto credentials = OrbitraUserAccount::getCredentialsFromKeychain();
    ASSERT_TRUE(credentials);
    EXPECT_EQ((*credentials)["username"], email);
    EXPECT_EQ((*credentials)["password"], password);
    if (keyring) EXPECT_FALSE(std::filesystem::exists(keychainFile));
    EXPECT_EQ(rest.send("POST", "logout", nlohmann::json::object(), user->sessionToken()).status, 200);
    log_.clear();
    start();
    EXPECT_EQ(cloud::User::currentUser()->objectId(), id);
    EXPECT_TRUE(OrbitraUserAccount::isSignedUp(cloud::User::currentUser().get()));
    EXPECT_FALSE(OrbitraUserAccount::currentUserHasInvalidToken());
    EXPECT_TRUE(std::any_of(log_.begin(), log_.end(), [](auto& l) { return l.find("re-authenticating") != l.npos; }));
    EXPECT_EQ(profile.collectionForKey("observingSites").size(), 1u);
}

// The settings root's Account and Storage rows open the pages ("Sign Up Now" opens the first).
TEST_F(AccountPages, TheSettingsRootOpensTheAccountPages)
{
    autoLogin();
    auto* host = new QWidget;
    host->resize(1000, 700);
    host->show();
    // No chart: the root's rows that read one show nothing.
    app::ChartModel model;
    settings::SettingsViewController* root = settings::SettingsViewController::showSettings(
        model, app::UserProfile::userProfile(), fnd::UserDefaults::standard(), host);
    const auto shown = [root] {
        return root->splitViewController()->detailNavigationController()->topViewController();
    };
    root->showAccountSettings();
    EXPECT_NE(dynamic_cast<AccountViewController*>(shown()), nullptr);
    root->selectRow(4, 1);
    EXPECT_NE(dynamic_cast<settings::UserPrivacyViewController*>(shown()), nullptr);
    root->selectRow(3, 1);
    EXPECT_NE(dynamic_cast<settings::StorageViewController*>(shown()), nullptr);
    delete host;
}

// A backup asked for while a load is being cancelled starts once that load has ended.
TEST_F(AccountPages, BackupNowWaitsForALoadBeingCancelled)
{
    autoLogin();
    auto* page = open(new settings::StorageViewController(UserProfile::userProfile(), fnd::UserDefaults::standard()));
    EXPECT_EQ(page->backupDataNowButton()->text(), "Backup Observing Data...") << "an automatic account";
    UserProfile& profile = UserProfile::userProfile();
    ASSERT_TRUE(UserProfile::loadCurrentUserDataForcingFullRefresh(true));
    profile.cancelLoading();
    ASSERT_TRUE(profile.isLoadingCancelling());
    page->backupDataNowButton()->click();
    EXPECT_TRUE(page->waitingForBackup());
    EXPECT_FALSE(page->backupDataNowButton()->isEnabled());
    EXPECT_EQ(page->backupDataNowButton()->text(), "Backing up...");
    EXPECT_EQ(activity_, 0) << "nothing starts while the load is being cancelled";
    const Alert done = answer("OK");
    EXPECT_EQ(done.message, "Backup Successful");
    EXPECT_FALSE(page->waitingForBackup());
    EXPECT_EQ(activity_, 0);
    EXPECT_TRUE(page->backupDataNowButton()->isEnabled());
    EXPECT_FALSE(page->storageIDCell()->detailTextLabel()->text().isEmpty());
}

// --- The storage page, without a server.

class StoragePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application();
        setenv("ZENITHARA_HOME", temporaryStore("home").c_str(), 1);
        if (!fnd::RunLoop::main().usesVirtualClock()) fnd::RunLoop::main().useVirtualClock();
        UseTheme(kit::AppTheme::kDefault);
        sites();
    }
    void TearDown() override { CloseWindows(); }
};

TEST_F(StoragePage, CacheSizesSnapAndReadInMegabytesOrGigabytes)
{
    using settings::StorageViewController;
    const std::vector<std::pair<long, long>> snaps = {{985, 990},     {990, 990},     {994, 990},     {995, 1000},
                                                      {999, 1000},    {1049, 1000},   {1050, 1100},   {9999, 10000},
                                                      {10000, 10000}, {10001, 10000}, {10499, 10000}, {10500, 11000}};
    for (auto [value, snapped] : snaps) EXPECT_EQ(StorageViewController::snappedCacheSize(value), snapped) << value;
    EXPECT_EQ(StorageViewController::cacheSizeText(999), "Cache Size: 999 MB");
    EXPECT_EQ(StorageViewController::cacheSizeText(1000), "Cache Size: 1.0 GB");
    EXPECT_EQ(StorageViewController::cacheSizeText(2500), "Cache Size: 2.5 GB");

    // Unset, the size reads 0 MB; the slider snaps, shows and stores what it is moved to.
    auto* page = new StorageViewController(UserProfile::userProfile(), fnd::UserDefaults::standard());
    page->show();
    EXPECT_EQ(page->dssCacheSizeLabel()->text(), "Cache Size: 0 MB");
    page->dssCacheSlider()->setSliderValue(1049.4f);
    page->cacheSlideChanged();
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey(StorageViewController::kCacheSizeKey), 1000);
    EXPECT_EQ(page->dssCacheSizeLabel()->text(), "Cache Size: 1.0 GB");
    EXPECT_NEAR(page->dssCacheSlider()->sliderValue(), 1000, 0.5);
    EXPECT_TRUE(page->cacheSizeChanged());

    // Leaving the page after a change shrinks the survey image cache (its own folder of the caches)
    // to the size, oldest first.
    const std::filesystem::path caches = std::filesystem::path(kit::Utility::cachesDirectory()) / "DSS";
    std::filesystem::create_directories(caches);
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int i = 0; i < 3; ++i) {
        const std::filesystem::path file = caches / ("survey" + std::to_string(i) + ".gif");
        std::ofstream(file, std::ios::binary) << std::string(4 << 20, 'x');
        std::filesystem::last_write_time(file, now - std::chrono::hours(3 - i));
    }
    page->dssCacheSlider()->setSliderValue(10);
    page->cacheSlideChanged();
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey(StorageViewController::kCacheSizeKey), 10);
    page->hide();
    EXPECT_TRUE(Until([&] { return !std::filesystem::exists(caches / "survey0.gif"); }, 30));
    EXPECT_TRUE(std::filesystem::exists(caches / "survey1.gif"));
    EXPECT_TRUE(std::filesystem::exists(caches / "survey2.gif"));
}

TEST_F(StoragePage, CountsBackedUpRecordsOfEverySynchronisedKind)
{
    // Four sites: two saved, one saved and changed since, one never saved.
    UserProfile& profile = UserProfile::userProfile();
    app::ZNPFObjectClass::List& list = profile.collectionForKey("observingSites");
    for (const char* id : {"s1", "s2", "s3"}) {
        auto saved = std::dynamic_pointer_cast<app::ZNPFObject>(
            cloud::Object::fromServer(TestSite::kClassName, {{"objectId", id}, {"title", id}}));
        ASSERT_TRUE(saved);
        list.push_back(saved);
    }
    list[2]->setObject("title", "changed");
    list.push_back(app::ZNPFObject::object(TestSite::kClassName));
    EXPECT_EQ(settings::StorageViewController::backedUpCount(list), std::make_pair(2L, 4L));

    auto* page = new settings::StorageViewController(UserProfile::userProfile(), fnd::UserDefaults::standard());
    page->show();
    std::vector<std::string> kinds;
    for (const app::ZNPFObjectClass* recordClass : page->availableParseTypes())
        kinds.push_back(UserProfile::displayNameForClass(recordClass->parseClassName()));
    // Every synchronised kind is listed, the listed kinds first.
    EXPECT_EQ(kinds, (std::vector<std::string>{"Observing Sites", "User Preferences"}));
    EXPECT_EQ(page->kindCell(0)->detailTextLabel()->text(), "2 / 4");
    EXPECT_EQ(page->kindCell(1)->detailTextLabel()->text(), " 0 ") << "a kind without a collection";

    // The last backup in dark red only when it is old while records wait to be saved.
    const double now = 2e9, old = now - 8 * 86400.0;
    const QColor red = QColor::fromRgbF(0.6f, 0, 0, 1), normal = kit::KVTableViewCell::detailTextColor();
    EXPECT_EQ(settings::StorageViewController::lastBackupColor(true, 1, old, now), red);
    EXPECT_EQ(settings::StorageViewController::lastBackupColor(true, 0, old, now), normal);
    EXPECT_EQ(settings::StorageViewController::lastBackupColor(false, 1, old, now), normal);
    EXPECT_EQ(settings::StorageViewController::lastBackupColor(true, 1, now - 6 * 86400.0, now), normal);
    EXPECT_EQ(settings::StorageViewController::lastBackupColor(true, 1, std::nullopt, now), normal);
    Pictures("storage", [] {
        return new settings::StorageViewController(UserProfile::userProfile(), fnd::UserDefaults::standard());
    });
}

TEST_F(StoragePage, TurningBackupOffAsksAndKeepBackupOnLeavesItOn)
{
    fnd::UserDefaults::standard().setBool(UserProfile::kNoBackupKey, false);
    auto* page = new settings::StorageViewController(UserProfile::userProfile(), fnd::UserDefaults::standard());
    page->show();
    QApplication::processEvents();
    ASSERT_TRUE(page->backupDataCell()->checked());
    page->backupDataCell()->onOffSwitch()->click();
    EXPECT_FALSE(page->backupDataCell()->checked()) << "the switch shows off while the alert is open";
    const Alert asked = AnswerAlert("Keep Backup On");
    EXPECT_EQ(asked.title, "Are You Sure?");
    EXPECT_TRUE(page->backupDataCell()->checked());
    EXPECT_FALSE(fnd::UserDefaults::standard().boolForKey(UserProfile::kNoBackupKey));

    page->backupDataCell()->onOffSwitch()->click();
    AnswerAlert("Turn Backup Off");
    EXPECT_FALSE(page->backupDataCell()->checked());
    EXPECT_TRUE(fnd::UserDefaults::standard().boolForKey(UserProfile::kNoBackupKey));
}

// Without a server a backup cannot run: the page says so and shows no time of a last backup,
// before and after the attempt, though the records were saved on this device.
TEST_F(StoragePage, WithoutAServerNoBackupTimeIsShown)
{
    cloud::Client::reset();
    cloud::Client::Configuration offline;
    offline.server = "http://127.0.0.1:9/1/";
    offline.localDatastorePath = temporaryStore("no-server.sqlite");
    cloud::Client::configure(offline);
    cloud::Client::shared().setCurrentUser(cloud::User::create());
    UserProfile& profile = UserProfile::userProfile();
    profile.setParseServerConnected(false);
    fnd::UserDefaults::standard().setBool(UserProfile::kNoBackupKey, false);
    bool loaded = false;
    profile.loadLocalDataIfItExists([&](bool, const fnd::Error*) { loaded = true; });
    Until([&] { return loaded; });
    auto site = app::ZNPFObject::object(TestSite::kClassName);
    site->setObject("title", "Backyard");
    bool saved = false;
    site->persistForUserProfile_withBlock(profile, [&](bool, const fnd::Error*) { saved = true; });
    Until([&] { return saved; });

    auto* page = new settings::StorageViewController(UserProfile::userProfile(), fnd::UserDefaults::standard());
    page->show();
    QApplication::processEvents();
    EXPECT_EQ(page->lastBackupCell()->detailTextLabel()->text(), "") << "no backup was ever made";
    page->backupDataNowButton()->click();
    const Alert result = AnswerAlert("OK");
    EXPECT_EQ(result.title, "Could Not Backup") << result.message.toStdString();
    Until([&] { return !profile.isLoading(); });
    QApplication::processEvents();
    EXPECT_EQ(page->lastBackupCell()->detailTextLabel()->text(), "") << "the backup did not run";
    EXPECT_FALSE(profile.getDataLastSynchronized());
    cloud::Client::shared().setCurrentUser(nullptr);
    cloud::Client::reset();
}

}  // namespace
