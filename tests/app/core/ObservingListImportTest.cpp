// Observing lists of earlier versions becoming the user's observing lists: objects once each,
// dated entries as observations (the repeated object's observation not linked to the list), the
// legacy seeing scale converted, the messages, and a file that cannot be read or deleted.
#include "ChartFixtures.h"
#include "ListMgr.h"
#include "ObservingList.h"
#include "ObservingListImport.h"
#include "OldStyleObservingList.h"
#include "SkyObjectObservation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the importer on real files in a temporary folder while its services are replaced by lambdas
// that record what they are given. Saves, alerts and notifications go into one vector of strings,
// so a test can compare their order as well as their content. Saved lists and observations are
// kept apart for closer inspection. A test sets the list's path first, since both the file writer
// and the save recorder read it, then writes the file, builds an importer and imports.
class ObservingListImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sky.ok());
        ListMgr::setSkyDatabase(sky.database());
        // The process ID keeps test processes running at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() / ("skylist-import-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        services.addObservingList = [this](const app::ObservingListImport::ListPtr& list,
                                           app::ObservingListImport::SaveCompletion completion) {
            saved.push_back(list);
            // The suffix records whether the file still exists at the moment of saving, which is
            // how the tests see whether deletion came before the save.
            calls.push_back("save " + list->title() + (fs::exists(listPath) ? " (file kept)" : " (file gone)"));
            // The completion runs before this call returns, so whatever the importer does on
            // completion is already recorded when the test looks. The flag is read at each call,
            // so a test may change it after building the importer.
            if (completion) completion(saveSucceeds, nullptr);
        };
        // Assigns instead of appending: a second call would replace the first, and an empty vector
        // means that nothing was handed over since the last clear.
        services.addObservations = [this](const app::ObservingListImport::Observations& o) { observations = o; };
        services.callFetchedDataListenersForKey = [this](const std::string& key) { calls.push_back("tell " + key); };
        services.showAlert = [this](const std::string& title, const std::string& message) {
            calls.push_back(title + ": " + message);
        };
    }
    void TearDown() override
    {
        // The database belongs to a member that is destroyed after this method, so the static
        // pointer to it is dropped first.
        ListMgr::setSkyDatabase(nullptr);
        fs::remove_all(folder);
    }
    SkyObjectID find(const char* name)
    {
        SkyObjectID id{};
        // A fatal assertion needs a void function, so a failed search is only noted here and the
        // zero-initialised ID is returned.
        EXPECT_EQ(sky.database()->searchByText(name, &id, 1), 1) << name;
        return id;
    }
    // Mars observed (seeing 7), Jupiter never observed, Mars observed again (seeing 11).
    void writeList()
    {
        auto list = OldStyleObservingList::initWithCapacity(3);
        SkyObjectObs mars;
        mars.object = find("Mars");
        mars.dateObserved = 2461000.5;
        mars.comment = std::make_shared<const std::string>("Polar cap");
        mars.location = std::make_shared<const std::string>("Garden");
        mars.equipment = std::make_shared<const std::string>("8\" Dob");
        mars.seeing = 7;
        mars.transparency = 3;
        list->addSkyObjectObs(mars);
        // Added by ID alone, without a date, so Jupiter joins the list but yields no observation.
        list->addSkyObjectID(find("Jupiter"));
        // The same struct is used again: comment, location, equipment and transparency carry over,
        // and only date and seeing differ.
        mars.dateObserved = 2461001.5;
        mars.seeing = 11;
        list->addSkyObjectObs(mars);
        ASSERT_TRUE(list->saveToPath(listPath.c_str()));
    }

    chartfixtures::SkyFolder sky;
    fs::path folder;
    std::string listPath;
    app::ObservingListImport::Services services;
    std::vector<app::ObservingListImport::ListPtr> saved;
    app::ObservingListImport::Observations observations;
    std::vector<std::string> calls;
    bool saveSucceeds = true;
};

TEST_F(ObservingListImportTest, LegacySeeingScale)
{
    // Legacy values 1 to 10 fall in pairs onto 5 down to 1, as 5 - (legacy - 1) / 2 does in
    // integer division: 7 gives 5 - 3 = 2. Values outside that range must give 0; for a legacy 0
    // the formula alone would give 5.
    const std::pair<int, int> cases[] = {{1, 5}, {2, 5}, {3, 4},  {4, 4}, {5, 3},  {6, 3}, {7, 2},
                                         {8, 2}, {9, 1}, {10, 1}, {0, 0}, {11, 0}, {-3, 0}};
    for (const auto& [legacy, seeing] : cases)
        EXPECT_EQ(app::ObservingListImport::convertedSeeing(legacy), seeing) << legacy;
}

TEST_F(ObservingListImportTest, OpenedListBecomesAListWithObservationsAndStays)
{
    listPath = (folder / "Planets.skylist").string();
    writeList();
    app::ObservingListImport import(services);
    import.importOldStyleObservingList(listPath);

    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->title(), "Planets");
    EXPECT_EQ(saved[0]->count(), 2);  // Mars once, Jupiter
    ASSERT_EQ(observations.size(), 2u);
    // The legacy seeing of 7 becomes 2, while the 11 of the second observation is out of range and
    // becomes 0.
    EXPECT_EQ(observations[0]->seeing(), 2);
    EXPECT_EQ(observations[1]->seeing(), 0);
    EXPECT_DOUBLE_EQ(observations[1]->beginJD(), 2461001.5);
    // Only the first Mars observation points to the saved list; the one for the repeated object
    // carries null.
    EXPECT_EQ(observations[0]->objectForKey("observingList"), saved[0]->pointer());
    EXPECT_TRUE(observations[1]->objectForKey("observingList").is_null());
    // The text keeps the legacy seeing of 7 as entered, not the converted 2.
    EXPECT_EQ(observations[0]->objectForKey("comments"),
              "Polar cap\nLocation: Garden\nEquipment:8\" Dob\nTransparency:3\nSeeing:7");
    // The whole sequence is compared, so an extra, missing or reordered call fails: save, message,
    // then the two notifications.
    const std::vector<std::string> expected = {
        "save Planets (file kept)",
        "Observing List Created: The observing list \"Planets\" has been successfully created. You can see it using "
        "the \"Observing Lists\" item in the Observe menu.",
        "tell observations", "tell observingListsComplete"};
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(fs::exists(listPath));
}

TEST_F(ObservingListImportTest, FolderImportDeletesBeforeSavingAndFailuresAreReportedOnlyWhenAsked)
{
    listPath = (folder / "Planets.skylist").string();
    writeList();
    app::ObservingListImport import(services);
    saveSucceeds = false;
    // The result is true although the save fails, so it does not report the outcome of the save.
    EXPECT_TRUE(import.importOldStyleObservingList(listPath, true, false, true));
    // Equality with a single entry also shows that the failure raised no alert and that no
    // listener was told.
    EXPECT_EQ(calls, std::vector<std::string>{"save Planets (file gone)"});
    EXPECT_FALSE(import.importInProgress());  // the pass found nothing more
    EXPECT_TRUE(observations.empty());

    // Opened by the user, a failed save and an unreadable file are reported.
    writeList();
    calls.clear();
    EXPECT_TRUE(import.importOldStyleObservingList(listPath, false, true, false));
    EXPECT_EQ(calls.back(),
              "Error Creating Observing List: The observing list \"Planets\" could not be imported. "
              "Please try again.");
    calls.clear();
    import.importOldStyleObservingList((folder / "Missing.skylist").string());
    EXPECT_EQ(calls, std::vector<std::string>{"Error Creating Observing List: The observing list \"Missing\" could "
                                              "not be imported. The file was not accessible."});
    // No such file was ever written, so the refusal cannot come from its contents.
    EXPECT_FALSE(import.importOldStyleObservingList((folder / "notes.txt").string(), false, true, false));
}

// Files that are not lists, or lists with entries of nothing: refused with a message saying so,
// or imported without those entries and the user told how many were left out.
TEST_F(ObservingListImportTest, DamagedFilesAreRefusedOrImportedWithoutTheirBrokenEntries)
{
    std::string bytes;
    // 73 is odd, so the 512 steps produce each byte value exactly twice, zero and line breaks
    // included, and the same noise on every run.
    for (int i = 0; i < 512; i++) bytes += static_cast<char>((i * 73 + 41) % 256);
    const std::string header = "ZenitharaObservingListVersion=3.0\n";
    // The date is valid and only the object ID is unreadable, so an importer that looked at dates
    // alone would create an observation from it.
    const std::string broken =
        "SkyObject=BeginObject\n\tObjectID=garbage\n\tDateObserved=2461000.5\nEndObject=SkyObject\n";
    const std::string created =
        "Observing List Created: The observing list \"Mixed\" has been successfully created. "
        "You can see it using the \"Observing Lists\" item in the Observe menu.";
    struct Case {
        const char* name;
        std::string text;
        std::string message;
        int entries;  // of the saved list; -1 when nothing is saved
    };
    // Mars as a written list names it.
    std::string mars;
    {
        listPath = (folder / "Mars.skylist").string();
        auto list = OldStyleObservingList::initWithCapacity(1);
        list->addSkyObjectID(find("Mars"));
        ASSERT_TRUE(list->saveToPath(listPath.c_str()));
        std::ifstream in(listPath);
        mars = std::string(std::istreambuf_iterator<char>(in), {});
        // Cuts off the header by starting at the first entry, so that the text can be placed after
        // a broken entry under a header of its own.
        mars = mars.substr(mars.find("SkyObject="));
    }
    // The two mixed files differ only in the number of broken entries, one and two, to cover the
    // singular and the plural wording.
    const Case cases[] = {
        {"Noise", bytes, "The observing list \"Noise\" could not be imported. The file is not an observing list.", -1},
        {"Broken", header + broken + broken,
         "The observing list \"Broken\" could not be imported. The file is not an observing list.", -1},
        {"Mixed", header + broken + mars, created + " One entry named no known object and was left out.", 1},
        {"Mixed", header + broken + mars + broken, created + " 2 entries named no known object and were left out.", 1},
    };
    for (const Case& c : cases) {
        listPath = (folder / (std::string(c.name) + ".skylist")).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the import reads it. Binary mode keeps the noise bytes unchanged.
        std::ofstream(listPath, std::ios::binary) << c.text;
        // The recorders belong to the fixture and outlive each pass, so they are emptied before
        // every case.
        saved.clear();
        calls.clear();
        observations.clear();
        app::ObservingListImport import(services);
        import.importOldStyleObservingList(listPath);
        ASSERT_FALSE(calls.empty()) << c.name;
        // A successful import records the save first and its message second; a refusal records
        // only the message. The error title is added here because the refusal texts in the table
        // omit it.
        EXPECT_EQ(calls.size() > 1 ? calls[1] : calls[0],
                  (c.entries < 0 ? "Error Creating Observing List: " : "") + c.message)
            << c.name;
        if (c.entries < 0) {
            EXPECT_TRUE(saved.empty()) << c.name;
        } else {
            ASSERT_EQ(saved.size(), 1u) << c.name;
            EXPECT_EQ(saved[0]->count(), c.entries) << c.name;
            // Mars was written without a date, so any observation here could only come from a
            // broken entry.
            EXPECT_TRUE(observations.empty()) << "the broken entry's date names nothing";
        }
    }
}

}  // namespace
