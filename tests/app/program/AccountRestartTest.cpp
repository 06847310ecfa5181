// The account as a user keeps it from one run of the program to the next: the program as start-up
// assembles it (app::Program) in a window under a real window system, with a home folder of its own
// and the object server of CTest's fixture as its cloud, signs up from its automatic account on the
// account page reached through Edit › Settings…, makes an observing list and quits through
// File › Quit. Then the program starts again in a second process with the same home (its user
// defaults, its local datastore, its secret store): it is still signed in to the same account, with
// its one list, which was not copied to a new account, and its log says nothing of damaged
// credentials or of a new automatic account. Registered under run-with-keyring, the secret store is
// gnome-keyring's on a private D-Bus session.
#include "AccountViewController.h"
#include "AssembledProgram.h"
#include "ChartMenuBar.h"
#include "ChartWindow.h"
#include "CloudLog.h"
#include "CloudRest.h"
#include "CloudServer.h"
#include "CustomSplitViewController.h"
#include "KVAlertController.h"
#include "KVNavigationController.h"
#include "KVRoundedBorderedButton.h"
#include "KVTextField.h"
#include "ObservingList.h"
#include "OrbitraUserAccount.h"
#include "Paths.h"
#include "ProfileCollections.h"
#include "SettingsViewController.h"
#include "UserProfile.h"
#include "VisibleAlert.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace cloudtest;
using app::OrbitraUserAccount;

namespace {

// What the first run hands the second (in its environment): the home is ZENITHARA_HOME itself.
constexpr const char* kRestartUser = "ZENITHARA_TEST_RESTART_USER";
constexpr const char* kRestartEmail = "ZENITHARA_TEST_RESTART_EMAIL";
constexpr const char* kRestartList = "ZENITHARA_TEST_RESTART_LIST";
constexpr const char* kRestartListId = "ZENITHARA_TEST_RESTART_LIST_ID";

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Lets the window and the main loop run until done holds (the server answers in real time).
bool Until(const std::function<bool()>& done, double timeout = 120)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents();
        fnd::RunLoop::main().runUntil(done, 0.05);
    }
}

// Waits for an alert titled title and answers it with the action titled answer.
void AnswerAlert(const QString& title, const QString& answer)
{
    kit::KVAlertController* alert = nullptr;
    ASSERT_TRUE(Until([&] {
        alert = alerttest::ShownAlert();
        return alert && QTextDocumentFragment::fromHtml(alert->text()).toPlainText() == title;
    })) << "no alert "
        << title.toStdString();
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == answer) {
            button->click();
            QCoreApplication::processEvents();
            return;
        }
    FAIL() << "no action " << answer.toStdString() << " in " << title.toStdString();
}

class AccountRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_CLOUD_SERVER();
        second_ = !Environment(kRestartUser).empty();
        // The first run makes the home; the second is handed it.
        if (!second_) setenv("ZENITHARA_HOME", temporaryStore("home").c_str(), 1);
        const std::string why = appfixture::ChartWindowSkipReason();
        if (!why.empty()) SKIP_MISSING_PEER() << why;
        appfixture::UseProgramBundle();
        fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
        if (!second_) {
            // The user points the program at the server once; the second run reads it from the home.
            auto env = serverEnv();
            defaults.setString(cloud::Client::kServerKey, env["ZN_CLOUD_SERVER_URL"]);
            defaults.setString(cloud::Client::kApplicationIdKey, env["ZN_CLOUD_APP_ID"]);
            defaults.setString(cloud::Client::kClientKeyKey, env["ZN_CLOUD_CLIENT_KEY"]);
            defaults.setBool("QuickQVHelpShownV7Lite", true);
            defaults.synchronize();
        }
        app::SetCloudLogSink([this](const std::string& line) { log_.push_back(line); });
        app::Program::prepareApplication(appfixture::QtTestApplication());
        window_ = std::make_unique<ui::MainWindow>();
        window_->setWindowTitle("Zenithara");
        ASSERT_NO_FATAL_FAILURE(appfixture::AssembleProgram(*window_, 1100, 760, {}, &program_));
        // The automatic log-in of the start: it ends (also in failure) with the synchronisation
        // timer's restart.
        OrbitraUserAccount::Hooks hooks = OrbitraUserAccount::hooks();
        auto restart = hooks.restartPFUserSynchronizeTimer;
        hooks.restartPFUserSynchronizeTimer = [this, restart] {
            ++loginsFinished_;
            if (restart) restart();
        };
        OrbitraUserAccount::setHooks(std::move(hooks));
        ASSERT_TRUE(Until([this] { return loginsFinished_ > 0 && !OrbitraUserAccount::autoLoggingIn(); }))
            << "the start's log-in ends";
        ASSERT_TRUE(Until([] { return !app::UserProfile::userProfile().isLoading(); }));
    }

    void TearDown() override
    {
        program_.reset();
        window_.reset();
        app::SetCloudLogSink(nullptr);
    }

    // File › Quit, then what main() does once the window closed.
    void quit()
    {
        QAction* quit = program_->menuBar().action("quit");
        ASSERT_NE(quit, nullptr);
        quit->trigger();
        ASSERT_TRUE(Until([this] { return !window_->isVisible(); }));
        program_.reset();
        window_.reset();
        // The process ends here as the program would: the datastore closes.
        cloud::Client::reset();
    }

    bool logSays(const std::string& text) const
    {
        return std::any_of(log_.begin(), log_.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    }

    // The first run's records on the server with the title: (objectId, owner) each.
    static std::vector<std::pair<std::string, std::string>> listsTitled(const std::string& title)
    {
        Rest rest;
        const nlohmann::json where = {{"title", title}};
        Rest::Reply reply = rest.sendAsMaster(
            "GET", "classes/ObservingList?where=" + httplib::detail::encode_query_param(where.dump()), nullptr);
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
        std::vector<std::pair<std::string, std::string>> found;
        for (const nlohmann::json& record : reply.body.value("results", nlohmann::json::array()))
            found.emplace_back(record.value("objectId", ""),
                               record.contains("user") ? record["user"].value("objectId", "") : "");
        return found;
    }

    bool second_ = false;
    std::unique_ptr<ui::MainWindow> window_;
    std::unique_ptr<app::Program> program_;
    std::vector<std::string> log_;
    int loginsFinished_ = 0;
};

TEST_F(AccountRestart, ASignUpInTheWindowSurvivesQuittingAndStartingAgain)
{
    app::UserProfile& profile = app::UserProfile::userProfile();
    if (second_) {
        // The second start: the same account, signed up, with its one list.
        const cloud::User::Ptr user = cloud::User::currentUser();
        ASSERT_TRUE(user);
        EXPECT_EQ(user->objectId(), Environment(kRestartUser)) << "the same account";
        EXPECT_TRUE(OrbitraUserAccount::isSignedUp(user.get()));
        EXPECT_FALSE(OrbitraUserAccount::currentUserHasInvalidToken());
        EXPECT_EQ(user->email(), Environment(kRestartEmail));
        // In the desktop's secret store, the credentials never reach the fallback file.
        if (!Environment("ZENITHARA_TEST_KEYRING").empty())
            EXPECT_FALSE(
                std::filesystem::exists(fnd::Paths::join(fnd::Paths::preferencesDirectory(), "keychain.json")));
        for (const char* text : {"damaged", "converted", "DATA COPY", "must sign in again"})
            EXPECT_FALSE(logSays(text)) << "the log says \"" << text << "\"";
        const std::string title = Environment(kRestartList);
        const auto lists = listsTitled(title);
        ASSERT_EQ(lists.size(), 1u) << "the list is not copied to another account";
        EXPECT_EQ(lists.front().first, Environment(kRestartListId)) << "the record the first run saved";
        EXPECT_EQ(lists.front().second, user->objectId());
        const auto& mine = profile.collectionForKey("observingLists");
        EXPECT_EQ(std::count_if(mine.begin(), mine.end(),
                                [&](const auto& record) {
                                    const auto list = std::dynamic_pointer_cast<app::ObservingListBase>(record);
                                    return list && list->title() == title;
                                }),
                  1);
        ASSERT_NO_FATAL_FAILURE(quit());
        // Only a second start that got this far leaves the mark (a skip would not).
        if (!HasFailure()) std::ofstream(Environment("ZENITHARA_HOME") + "/second-start-checked") << "checked\n";
        return;
    }

    // The first start made an automatic account.
    const cloud::User::Ptr opaque = cloud::User::currentUser();
    ASSERT_TRUE(opaque && !opaque->objectId().empty());
    ASSERT_TRUE(OrbitraUserAccount::isOpaque(opaque.get()));
    const std::string id = opaque->objectId();

    // An observing list, before the sign-up.
    const std::string title = uniqueName("Restart list ");
    auto list = app::ObservingList::create();
    list->setTitle(title);
    bool added = false;
    app::records::AddObservingList(profile, list, [&](bool ok, const fnd::Error*) { added = ok; });
    ASSERT_TRUE(Until([&] { return added && !list->objectId().empty() && !list->isDirty(); }));

    // Edit › Settings…, the account section's Orbitra row, and the sign-up on its page.
    program_->menuBar().updateAvailability();
    QAction* settingsAction = program_->menuBar().action("settings");
    ASSERT_NE(settingsAction, nullptr);
    ASSERT_TRUE(settingsAction->isEnabled());
    settingsAction->trigger();
    QCoreApplication::processEvents();
    settings::SettingsViewController* root = settings::SettingsViewController::current();
    ASSERT_NE(root, nullptr);
    bool found = false;
    for (int section = 0; section < root->numberOfSections() && !found; ++section)
        for (int row = 0; row < root->numberOfRowsInSection(section) && !found; ++row)
            if (root->rowTitle(section, row) == "Orbitra") {
                root->selectRow(section, row);
                found = true;
            }
    ASSERT_TRUE(found) << "the settings have the account's row";
    QCoreApplication::processEvents();
    auto* page = dynamic_cast<settings::AccountViewController*>(
        root->splitViewController()->detailNavigationController()->topViewController());
    ASSERT_NE(page, nullptr);
    const std::string email = uniqueName("restart") + "@example.org";
    const std::string password = "pw-" + cloud::makeUUID();
    page->emailTF()->setText(QString::fromStdString(email));
    page->passwordTF()->setText(QString::fromStdString(password));
    page->passwordConfirmTF()->setText(QString::fromStdString(password));
    page->signUpBtn()->click();
    ASSERT_NO_FATAL_FAILURE(AnswerAlert("Thank you for signing up!", "OK"));
    ASSERT_TRUE(Until([&] { return page->showingSignedUp(); }));
    ASSERT_TRUE(Until([] { return !app::UserProfile::userProfile().isLoading(); }));
    EXPECT_EQ(cloud::User::currentUser()->objectId(), id);
    ASSERT_NO_FATAL_FAILURE(quit());

    // The second start: this test once more in a process of its own, with the same home and the
    // same session bus.
    setenv(kRestartUser, id.c_str(), 1);
    setenv(kRestartEmail, email.c_str(), 1);
    setenv(kRestartList, title.c_str(), 1);
    setenv(kRestartListId, list->objectId().c_str(), 1);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=AccountRestart.ASignUpInTheWindowSurvivesQuittingAndStartingAgain";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ), 0);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second start's checks (above) failed";
    EXPECT_TRUE(std::filesystem::exists(Environment("ZENITHARA_HOME") + "/second-start-checked"))
        << "the second start ran its checks";
}

}  // namespace
