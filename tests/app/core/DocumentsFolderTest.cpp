// The Documents folder: changes of documents put there from outside are debounced into one scan
// (inotify on a real folder, the run loop's virtual clock for the wait), the application's own
// saves are not reported, and the scan's import of settings documents runs one file after
// another through the cloud save, setting damaged documents aside.
#include "FilePresenterForDocumentsDirectory.h"
#include "Paths.h"
#include "RunLoop.h"
#include "SavedSettingsListEntry.h"
#include "Settings.h"
#include "SettingsDocumentImport.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Document(const std::string& nameLine)
{
    return "ZenitharaSettingsVersion=3\n" + nameLine + "SavedSettingsDescription=Dark site\nShowStars=1\n";
}

// A Documents folder of this test process only (tests run side by side).
class DocumentsFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("ZENITHARA_HOME")) saved = old;
        home = testing::TempDir() + "documents-" + std::to_string(getpid());
        fs::remove_all(home);
        setenv("ZENITHARA_HOME", home.c_str(), 1);
        documents = fnd::Paths::documentsDirectory();
        fs::create_directories(documents);
        fnd::RunLoop::main().useVirtualClock();
    }
    void TearDown() override
    {
        fnd::RunLoop::main().runFor(5);
        if (saved) setenv("ZENITHARA_HOME", saved->c_str(), 1);
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    std::string home;
    std::string at(const std::string& name) const { return fnd::Paths::join(documents, name); }
    // Runs the loop without moving its clock until the condition holds (the watcher's thread
    // needs real time).
    template <typename Condition>
    static bool waitFor(Condition condition)
    {
        for (int i = 0; i < 500 && !condition(); i++) fnd::RunLoop::main().runOnce(0.01);
        return condition();
    }
    // Lets the watcher's thread deliver what it has seen (a little real time, the clock still).
    static void settle()
    {
        for (int i = 0; i < 30; i++) fnd::RunLoop::main().runOnce(0.01);
    }
    std::string documents;
    std::optional<std::string> saved;
};

struct CountingListener : app::DirectoryListener {
    int told = 0;
    void documentDirectoryDidChange() override { told++; }
};

TEST_F(DocumentsFolderTest, ABurstOfDocumentsLeadsToOneScanTwoSecondsAfterTheLast)
{
    app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
    CountingListener listener;
    delegate.addDirectoryListener(&listener);
    int reports = 0;
    app::FilePresenterForDocumentsDirectory presenter([&] {
        reports++;
        delegate.documentDirectoryDidChange();
    });
    ASSERT_TRUE(presenter.addFilePresenter());

    for (const char* name : {"One.skyset", "Two.skyset", "Three.skylist"}) {
        const int before = reports;
        WriteFile(at(name), Document(""));
        ASSERT_TRUE(waitFor([&] { return reports > before; })) << name;
        fnd::RunLoop::main().runFor(0.4);
    }
    EXPECT_EQ(delegate.directoryScans(), 0);
    fnd::RunLoop::main().runFor(1.5);
    EXPECT_EQ(delegate.directoryScans(), 0);
    fnd::RunLoop::main().runFor(0.2);
    EXPECT_EQ(delegate.directoryScans(), 1);
    EXPECT_EQ(listener.told, 1);

    // Other files are only logged; the application's own save is not reported at all.
    WriteFile(at("notes.txt"), "clear skies");
    fs::rename(at("One.skyset"), at("One.txt"));
    fs::remove(at("Two.skyset"));
    settle();
    app::Settings own;
    ASSERT_TRUE(own.saveToPath(at("[CurrentSettings].skyset")));
    settle();
    fnd::RunLoop::main().runFor(5);
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(delegate.directoryScans(), 1);

    // Watching resumes after the save.
    WriteFile(at("Four.skyset"), Document(""));
    ASSERT_TRUE(waitFor([&] { return reports == 4; }));
    delegate.removeDirectoryListener(&listener);
    fnd::RunLoop::main().runFor(2.1);
    EXPECT_EQ(delegate.directoryScans(), 2);
    EXPECT_EQ(listener.told, 1);
}

// The user's records, saved when the test says so, and the alerts shown.
struct FakeUser {
    std::vector<std::string> titles;
    std::vector<std::shared_ptr<app::UserSavedSettingsListEntry>> saving;
    std::vector<app::SettingsDocumentImport::SaveCompletion> completions;
    std::vector<std::string> alerts;
    app::SettingsDocumentImport::AlertHandler lastHandler;
    std::vector<std::string> viewed;
    bool loaded = true, background = false;

    app::SettingsDocumentImport::Services services()
    {
        app::SettingsDocumentImport::Services s;
        s.inBackground = [this] { return background; };
        s.userDataLoaded = [this] { return loaded; };
        s.savedSettingsTitles = [this] { return titles; };
        s.addSettingsFile = [this](const auto& record, auto completion) {
            saving.push_back(record);
            completions.push_back(completion);
        };
        s.showAlert = [this](const std::string& title, const std::string& message, const auto&, auto handler) {
            alerts.push_back(title + ": " + message);
            lastHandler = handler;
        };
        s.showSettings = [this](const auto& record) { viewed.push_back(record->title()); };
        return s;
    }
    // Completes the oldest save.
    void complete(bool ok, const fnd::Error* error = nullptr)
    {
        auto completion = completions.front();
        completions.erase(completions.begin());
        if (completion) completion(ok, error);
    }
};

TEST_F(DocumentsFolderTest, FolderPassImportsOneDocumentAfterAnotherAndSetsDamagedOnesAside)
{
    WriteFile(at("[CurrentSettings].skyset"), Document(""));
    WriteFile(at("[GuideSettings].skyset"), Document(""));
    WriteFile(at("A.skyset"), Document("SavedSettingsName=Alpha\n"));
    WriteFile(at("B.skyset"), Document(""));
    WriteFile(at("C.skyset"), "ZenitharaSettingsVersion=3\nChart=BeginObject\nShowStars=1\n");  // cut off
    WriteFile(at("D.skyset"), Document(""));
    WriteFile(at("E.skyset"), Document(""));
    FakeUser user;
    app::SettingsDocumentImport import(user.services());

    import.scanForNewSettingsFiles();
    ASSERT_EQ(user.saving.size(), 1u);
    EXPECT_EQ(user.saving[0]->title(), "Alpha");
    EXPECT_EQ(user.saving[0]->fileDescription(), "Dark site");
    EXPECT_EQ(user.saving[0]->skysetData(), Document("SavedSettingsName=Alpha\n"));
    // A second scan while the first save runs starts nothing.
    import.scanForNewSettingsFiles();
    EXPECT_EQ(user.saving.size(), 1u);

    user.complete(true);
    EXPECT_FALSE(fs::exists(at("A.skyset")));
    ASSERT_EQ(user.saving.size(), 2u);
    EXPECT_EQ(user.saving[1]->title(), "B");  // no name line: the file's name

    // The damaged document is never sent: it is renamed and reported; OK goes on.
    user.complete(true);
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_EQ(user.alerts[0],
              "Could Not Import Settings File Named C.skyset: The file is not a complete settings "
              "document. The file has been renamed C.skyset.bak");
    EXPECT_TRUE(fs::exists(at("C.skyset.bak")));
    EXPECT_EQ(user.saving.size(), 2u);
    user.lastHandler("OK");
    ASSERT_EQ(user.saving.size(), 3u);

    // A failed save with an error sets the file aside the same way.
    const fnd::Error offline{"cloud", 100, "The server could not be reached"};
    user.complete(false, &offline);
    EXPECT_EQ(user.alerts.back(),
              "Could Not Import Settings File Named D.skyset: The server could not be reached. "
              "The file has been renamed D.skyset.bak");
    user.lastHandler("OK");
    ASSERT_EQ(user.saving.size(), 4u);
    user.complete(true);
    // Only the reserved documents and the set-aside copies are left; the pass is over.
    EXPECT_FALSE(import.importInProgress());
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(documents)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"[CurrentSettings].skyset", "[GuideSettings].skyset", "C.skyset.bak",
                                           "D.skyset.bak"}));
    import.scanForNewSettingsFiles();
    EXPECT_EQ(user.saving.size(), 4u);
}

TEST_F(DocumentsFolderTest, FolderPassWaitsForTheUsersDataAndAFailureWithoutErrorStopsIt)
{
    WriteFile(at("A.skyset"), Document(""));
    FakeUser user;
    user.loaded = false;
    app::SettingsDocumentImport import(user.services());
    import.scanForNewSettingsFiles();
    EXPECT_TRUE(user.saving.empty());
    EXPECT_FALSE(import.importInProgress());

    user.loaded = true;
    import.scanForNewSettingsFiles();
    ASSERT_EQ(user.saving.size(), 1u);
    user.complete(false);
    EXPECT_TRUE(import.importInProgress());
    EXPECT_TRUE(fs::exists(at("A.skyset")));
    import.scanForNewSettingsFiles();
    EXPECT_EQ(user.saving.size(), 1u);
    // A step in the background clears the mark, so a later pass runs.
    user.background = true;
    import.insertAddedSavedSettingsContinuing(true);
    EXPECT_FALSE(import.importInProgress());
    user.background = false;
    import.scanForNewSettingsFiles();
    EXPECT_EQ(user.saving.size(), 2u);
}

TEST_F(DocumentsFolderTest, OpenedDocumentIsImportedUnderAFreeTitle)
{
    const std::string path = at("Orion.skyset");
    WriteFile(path, Document("SavedSettingsName=Winter\n"));
    FakeUser user;
    user.titles = {"Orion", "Orion 1"};
    app::SettingsDocumentImport import(user.services());
    const auto record = import.importSavedSettings(path);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->title(), "Orion 2");
    EXPECT_EQ(record->fileDescription(), "Dark site");
    EXPECT_EQ(record->revision(), 3);
    ASSERT_EQ(user.saving.size(), 1u);
    // Reported at once, before the save completes; "View" shows the new record.
    EXPECT_EQ(user.alerts.at(0),
              "Saved Settings Imported: The Saved Settings \"Orion 2\" has been successfully "
              "imported. You can find it under \"Saved Settings\" in the Settings view.");
    user.lastHandler("View");
    EXPECT_EQ(user.viewed, std::vector<std::string>{"Orion 2"});
    EXPECT_TRUE(fs::exists(path));

    // A document that is not one is refused before anything is saved.
    WriteFile(at("Junk.skyset"), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_FALSE(import.importSavedSettings(at("Junk.skyset")));
    EXPECT_EQ(user.saving.size(), 1u);
}

}  // namespace
