// The photo gallery: which records the scope and the filter keep, the grid and the selection as the
// user sees them, the access alerts, deleting that asks once and takes pictures and records
// together (also on the real object server, seen from a second client), sharing what can be read,
// and pictures of the screen by day and in night vision.
#include "GalleryFixture.h"
#include "MissingPeer.h"
#include "NightVisionPicture.h"
#include "VisibleAlert.h"

#include <AppTheme.h>
#include <ImageShareSheet.h>
#include <KVAlertController.h>
#include <KVSearchBar.h>
#include <PhotoGalleryModel.h>
#include <PhotoGalleryViewController.h>
#include <Utility.h>

#include <Query.h>

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace gallerytest;
using app::PhotoGalleryModel;
using app::PhotoGalleryViewController;
using app::SkyObjectImage;
using Authorization = device::PhotoLibrary::Authorization;

namespace {

namespace fs = std::filesystem;

// Passed to the filter as the present moment, so the ages in the filter test stay fixed and its
// boundary cases do not depend on the clock of the machine.
constexpr double kNow = 1765000000;  // 2025-12-06
constexpr double kMinute = 60, kHour = 3600;

// An asset for tests that only need a record to have one. Its path names no file, so it does not
// suit a test that reads the picture.
device::PhotoAsset Attached(const std::string& id)
{
    device::PhotoAsset asset;
    asset.localIdentifier = id;
    asset.path = "/nonexistent/" + id;
    return asset;
}

// Reduces a list to its asset identifiers in the same order, so one comparison checks membership
// and order together and a failure prints file names instead of pointers.
std::vector<std::string> Assets(const PhotoGalleryModel::List& images)
{
    std::vector<std::string> ids;
    for (const auto& image : images) ids.push_back(image->appleAssetID());
    return ids;
}

using GalleryFilter = GalleryTest;

// Runs the static filter without a screen or a library. Five records go through every case, and
// the expected lists are written newest first although the input is not sorted that way.
TEST_F(GalleryFilter, ScopesTextAndOrder)
{
    using List = PhotoGalleryModel::List;
    // These two ages straddle the limit of the Recent scope: 11 h 59 min is 43140 s and is kept,
    // 12 h 1 min is 43260 s and is dropped.
    auto justIn = Record("in.jpg", kNow - 11 * kHour - 59 * kMinute, Object("M 31%%Andromeda Galaxy"));
    auto justOut = Record("out.jpg", kNow - 12 * kHour - 1 * kMinute, Object("Orion Nebula"));
    // A record dated two hours ahead of the present still counts as recent and sorts before all
    // the others.
    auto future = Record("future.jpg", kNow + 2 * kHour, Object("Pleiades%%Seven Sisters"));
    auto noObject = Record("none.jpg", kNow - 3 * kHour);
    // This record gets no asset below. Its object would match "and" and its age would fit Recent,
    // so its absence from every expected list shows that a record without a picture is dropped
    // first.
    auto unattached = Record("gone.jpg", kNow - kHour, Object("Andromeda"));
    for (const auto& image : {justIn, justOut, future, noObject}) image->setAsset(Attached(image->appleAssetID()));
    // The favourite is the record that Recent drops, so the Favorites case also shows that this
    // scope sets no age limit.
    justOut->setObject("favorite", true);
    const List all{justIn, justOut, future, noObject, unattached};

    struct Case {
        int scope;
        const char* text;
        std::vector<std::string> listed;  // newest first
    };
    // Matching ignores case and looks inside words: "ne" finds Nebula, "SiS" finds Sisters. The
    // last case combines both conditions: "or" matches Orion, but that record is older than Recent
    // allows, so nothing is left.
    const Case cases[] = {
        {PhotoGalleryModel::AllPhotos, "", {"future.jpg", "none.jpg", "in.jpg", "out.jpg"}},
        {PhotoGalleryModel::Recent, "", {"future.jpg", "none.jpg", "in.jpg"}},
        {PhotoGalleryModel::Favorites, "", {"out.jpg"}},
        // One character filters nothing; two or more drop the record without an object.
        {PhotoGalleryModel::AllPhotos, "a", {"future.jpg", "none.jpg", "in.jpg", "out.jpg"}},
        {PhotoGalleryModel::AllPhotos, "and", {"in.jpg"}},
        {PhotoGalleryModel::AllPhotos, "ANDROMEDA", {"in.jpg"}},
        {PhotoGalleryModel::AllPhotos, "ne", {"out.jpg"}},
        {PhotoGalleryModel::AllPhotos, "SiS", {"future.jpg"}},
        {PhotoGalleryModel::Recent, "or", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Assets(PhotoGalleryModel::filteredImages(all, c.scope, c.text, kNow)), c.listed)
            << "scope " << c.scope << " text \"" << c.text << "\"";
}

// Fixture for tests that drive a real gallery screen. The usual order is addThree, then open, then
// actions followed by settle or load, because the screen gets its answers through queues and the
// main loop.
class Gallery : public GalleryTest {
protected:
    void SetUp() override
    {
        GalleryTest::SetUp();
        fnd::RunLoop::main().useVirtualClock();
        // Both hooks are static and outlive a single test. They are cleared here and again in
        // TearDown, since tests install lambdas that refer to their own local variables.
        PhotoGalleryViewController::setDetailOpener(nullptr);
        PhotoGalleryViewController::setSharePresenter(nullptr);
    }
    void TearDown() override
    {
        // An alert left open by a failed test is taken away first, then the screen goes while the
        // base fixture's library and profile still stand.
        alerttest::TakeAlert();
        screen.reset();
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        PhotoGalleryViewController::setDetailOpener(nullptr);
        PhotoGalleryViewController::setSharePresenter(nullptr);
        GalleryTest::TearDown();
    }
    // Three pictures with records, newest first: M 31 (a favourite), M 42, M 45.
    void addThree()
    {
        const struct {
            const char* stem;
            const char* names;
            // Seconds before now. With 1, 30 and 50 hours, only the first picture falls within the
            // Recent scope, which the scope test relies on.
            double age;
            gfx::Color colour;
        } pictures[] = {{"m31", "M 31%%Andromeda Galaxy", 1 * kHour, {0.7, 0.3, 0.2, 1}},
                        {"m42", "M 42%%Orion Nebula", 30 * kHour, {0.2, 0.6, 0.3, 1}},
                        {"m45", "M 45%%Pleiades", 50 * kHour, {0.2, 0.3, 0.7, 1}}};
        const double now = kit::Utility::currentTimeInSeconds();
        for (const auto& p : pictures) {
            auto record = Record(addPicture(p.stem, p.colour), now - p.age, Object(p.names));
            // Filled newest first, the same order the grid uses, so with no filter and just these
            // three, records[n] is the picture in row n.
            records.push_back(record);
            add(record);
        }
        records[0]->setObject("favorite", true);
    }
    // The gallery, 400 points wide, with the library's answer and the pictures read.
    void open(int width = 400, int height = 560)
    {
        screen = std::make_unique<PhotoGalleryViewController>(app::UserProfile::userProfile());
        // Watches the model for inconsistent signals and indexes for as long as the screen is in
        // use. In Warning mode a violation is written to the log and does not by itself fail the
        // test.
        tester = std::make_unique<QAbstractItemModelTester>(screen->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
        screen->resize(width, height);
        screen->show();
        load();
    }
    void load()
    {
        // One pass is not enough: painting makes the cells request pictures, the next pass waits
        // for the work queue to read them, and settling brings the results back to the main loop.
        // The empty block is there just for the wait.
        for (int i = 0; i < 3; ++i) {
            settle();
            screen->workQueue().sync([] {});
            // The cells ask for their pictures when painted.
            screen->imagesCollectionView()->viewport()->grab();
        }
        settle();
    }
    QModelIndex at(int row) const { return screen->model()->index(row); }
    void select(std::initializer_list<int> rows)
    {
        // Select without a clearing flag adds to what is already selected, so successive calls
        // accumulate: {1} and then {0, 2} leave three rows selected.
        for (int row : rows)
            screen->imagesCollectionView()->selectionModel()->select(at(row), QItemSelectionModel::Select);
        settle();
    }
    std::vector<std::string> listed() const { return Assets(screen->model()->images()); }
    // The question shown: its title, and the alert to answer.
    kit::KVAlertController* visibleAlert() const
    {
        // The test holds no pointer to the alert, so it is searched for among all widgets of the
        // application. The visibility check passes over alerts that were dismissed but not yet
        // destroyed.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* alert = dynamic_cast<kit::KVAlertController*>(w); alert && alert->isVisible()) return alert;
        return nullptr;
    }
    // Counts every open alert, which visibleAlert cannot tell, as it stops at the first. Tests use
    // it to prove that a question is not asked twice.
    int visibleAlerts() const
    {
        int count = 0;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* alert = dynamic_cast<kit::KVAlertController*>(w); alert && alert->isVisible()) ++count;
        return count;
    }
    // Presses the button with this exact title and lets the consequences run. A failed assertion
    // here ends just this helper, and the calling test goes on.
    void answer(const QString& title)
    {
        kit::KVAlertController* alert = visibleAlert();
        ASSERT_NE(alert, nullptr);
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == title) {
                button->click();
                settle();
                // Leaves at once, because the click may have closed the alert whose buttons are
                // being walked.
                return;
            }
        FAIL() << "no button " << title.toStdString();
    }
    // A picture of the screen, written beside the other test pictures for reviewers.
    QImage picture(const std::string& name)
    {
        settle();
        const QImage image = screen->grab().toImage();
        const fs::path folder = fs::path(ZENITHARA_BUILD_DIR) / "test-pictures" / "gallery";
        fs::create_directories(folder);
        image.save(QString::fromStdString((folder / (name + ".png")).string()));
        return image;
    }

    std::vector<SkyObjectImage::Ptr> records;
    std::unique_ptr<PhotoGalleryViewController> screen;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// The grid lists the pictures newest first; a record naming a picture another record already
// names is not listed; a view 400 points wide has three columns of 120 x 120 cells, 10 apart.
TEST_F(Gallery, ListsNewestFirstInThreeColumnsOf120)
{
    addThree();
    // The twin is dated now and would take row 0 if the newest record won. It is expected to get
    // no asset, so the order in the collection decides, not the date.
    auto twin = Record(records[1]->appleAssetID(), kit::Utility::currentTimeInSeconds(), Object("M 42"));
    add(twin);
    // A record with an empty identifier names no picture and must not take a row. Six records are
    // added in all and four are listed.
    add(Record("", kit::Utility::currentTimeInSeconds()));
    add(Record(addPicture("m1"), kit::Utility::currentTimeInSeconds() - 80 * kHour, Object("M 1%%Crab Nebula")));
    open();
    EXPECT_EQ(screen->windowTitle(), "Image Gallery");
    ASSERT_EQ(screen->model()->rowCount(), 4);
    EXPECT_EQ(screen->model()->imageAt(1), records[1]) << "the first record naming a picture gets it";
    EXPECT_FALSE(twin->asset());
    EXPECT_EQ(screen->thumbnailSize(), QSize(120, 120));
    QListView* grid = screen->imagesCollectionView();
    const QRect first = grid->visualRect(at(0)), second = grid->visualRect(at(1)), third = grid->visualRect(at(2)),
                fourth = grid->visualRect(at(3));
    EXPECT_EQ(first.size(), QSize(120, 120));
    // QRect::right() is left + width - 1, the last column inside the cell, so one more is
    // subtracted to get the gap. The same holds for bottom() further down.
    EXPECT_EQ(second.left() - first.right() - 1, 10);
    EXPECT_EQ(third.top(), first.top());
    EXPECT_EQ(fourth.left(), first.left()) << "the fourth cell starts the second row";
    EXPECT_EQ(fourth.top() - first.bottom() - 1, 10);
    // In the window: 10 points from the edges.
    EXPECT_EQ(grid->viewport()->mapTo(screen.get(), first.topLeft()).x(), 10);
    // The width is used up exactly: 10 + 3 * 120 + 2 * 10 + 10 = 400. The last pixel of the third
    // cell is therefore at 389.
    EXPECT_EQ(grid->viewport()->mapTo(screen.get(), third.topRight()).x(), 400 - 10 - 1);

    // The stored thumbnails are shown at once; the picture read arrives scaled to the cell and
    // becomes the thumbnail of a record that had none.
    const QImage cell = at(0).data(Qt::DecorationRole).value<QImage>();
    EXPECT_EQ(cell.size(), QSize(120, 120));
    EXPECT_TRUE(records[0]->hasThumbnailKey());
    EXPECT_EQ(at(0).data(PhotoGalleryModel::FavoriteRole), true);
    EXPECT_EQ(at(1).data(PhotoGalleryModel::FavoriteRole), false);
    EXPECT_EQ(at(0).data(Qt::DisplayRole).toString().isEmpty(), false);
}

TEST_F(Gallery, SearchAndScopesFromTheBar)
{
    addThree();
    open();
    // The list is compared without settling, so this call has to apply the filter before it
    // returns. The changes made through the search bar below are given time to arrive.
    screen->filterWithString("orion");
    EXPECT_EQ(listed(), std::vector<std::string>{records[1]->appleAssetID()});
    // The text has to go before the scope changes, because the two combine: "orion" within
    // Favorites would list nothing, as the favourite is M 31.
    screen->searchBar()->setText("");
    screen->searchBar()->setSelectedScopeButtonIndex(PhotoGalleryModel::Favorites);
    settle();
    EXPECT_EQ(listed(), std::vector<std::string>{records[0]->appleAssetID()});
    screen->searchBar()->setSelectedScopeButtonIndex(PhotoGalleryModel::Recent);
    settle();
    EXPECT_EQ(listed(), std::vector<std::string>{records[0]->appleAssetID()});
}

// Selection mode: its label counts the selections and share and delete need one; no context
// menu is offered in it, four actions outside it; a tap outside it opens the detail screen.
TEST_F(Gallery, SelectionModeCountsAndHidesTheContextMenu)
{
    addThree();
    open();
    std::vector<SkyObjectImage::Ptr> opened;
    PhotoGalleryViewController::setDetailOpener(
        [&](QWidget*, const SkyObjectImage::Ptr& image) { opened.push_back(image); });
    screen->didSelectItem(at(2));
    EXPECT_EQ(opened, std::vector<SkyObjectImage::Ptr>{records[2]});

    // The caller owns the returned menu, hence the unique_ptr. Row 0 is the favourite and offers
    // to undo that, while row 1 offers the opposite title.
    std::unique_ptr<QMenu> menu(screen->contextMenuForIndex(at(0)));
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Un-Favorite", "Share", "View", "Delete"}));
    menu.reset(screen->contextMenuForIndex(at(1)));
    EXPECT_EQ(menu->actions().front()->text(), "Favorite");
    menu->actions().front()->trigger();
    EXPECT_TRUE(records[1]->favorite());

    QTest::mouseClick(screen->selectButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(screen->selectMode());
    EXPECT_FALSE(screen->mainToolbar()->isVisible());
    EXPECT_TRUE(screen->selectionToolbar()->isVisible());
    EXPECT_EQ(screen->contextMenuForIndex(at(0)), nullptr);
    // The rows of each step are added to those before, so the totals are 0, 1 and 3, which covers
    // the empty, the singular and the plural label.
    const struct {
        std::initializer_list<int> rows;
        const char* label;
        bool enabled;
    } steps[] = {{{}, "Select Item(s)", false}, {{1}, "1 Selection", true}, {{0, 2}, "3 Selections", true}};
    for (const auto& step : steps) {
        select(step.rows);
        EXPECT_EQ(screen->selectedItemsLabel()->text(), step.label);
        EXPECT_EQ(screen->shareButton()->isEnabled(), step.enabled) << step.label;
        EXPECT_EQ(screen->trashButton()->isEnabled(), step.enabled) << step.label;
    }
    // Row 1 was selected first, yet the images come back in the order of the list, not in the
    // order of selection.
    EXPECT_EQ(screen->selectedImages(), (PhotoGalleryModel::List{records[0], records[1], records[2]}));
    screen->didSelectItem(at(0));
    EXPECT_EQ(opened.size(), 1u) << "a tap in selection mode only selects";
    QTest::mouseClick(screen->selectionToolbar()->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(screen->selectMode());
    // Leaving the mode also drops the selection, so entering it again starts from zero.
    EXPECT_EQ(screen->numberOfSelections(), 0);
}

// Limited access behaves as full access; without access the select button names the access state,
// and each alert asks for photo access, the second one naming the current authorization level.
TEST_F(Gallery, AccessStates)
{
    addThree();
    library().setAuthorizationStatus(Authorization::Limited);
    open();
    EXPECT_EQ(screen->model()->rowCount(), 3);
    screen->toggleSelectMode();
    EXPECT_TRUE(screen->selectMode());
    EXPECT_EQ(visibleAlerts(), 0);
    screen.reset();

    const QString required = "Photo Access Required";
    const QString storage =
        "This application uses your device for image storage, and requires your permission to do so.";
    const struct {
        Authorization status;
        const char* selectTitle;
        const char* level;
    } states[] = {{Authorization::NotDetermined, "Photo Access Unknown...", "Not Determined"},
                  {Authorization::Restricted, "Photo Access Restricted...", "Restricted"},
                  {Authorization::Denied, "Photo Access Denied...", "Denied"}};
    // Each state raises two alerts: opening the screen brings the general one, and trying to enter
    // selection mode brings the one that names the level.
    for (const auto& state : states) {
        library().setAuthorizationStatus(state.status);
        open();
        EXPECT_EQ(screen->model()->rowCount(), 0);
        EXPECT_EQ(screen->selectButton()->text(), state.selectTitle);
        kit::KVAlertController* alert = visibleAlert();
        ASSERT_NE(alert, nullptr);
        // The button titles are read before TakeAlert, which removes the alert. Taking the first
        // one also ensures that the next call reads the alert raised by toggleSelectMode.
        EXPECT_EQ(alert->actionTitles(), (QStringList{"OK", "Settings"}));
        EXPECT_EQ(alerttest::TakeAlert(), std::make_pair(required, storage));
        screen->toggleSelectMode();
        settle();
        EXPECT_FALSE(screen->selectMode());
        EXPECT_EQ(alerttest::TakeAlert(),
                  std::make_pair(required,
                                 storage + QString(" Your current authorization level is \"%1\"").arg(state.level)));
        screen.reset();
    }

    // Access withdrawn after the question: nothing is deleted.
    library().setAuthorizationStatus(Authorization::Authorized);
    open();
    // Access is lost while the screen is open. The question still appears, and the refusal comes
    // after "Delete" is answered, so the permission has to be checked at that point too.
    library().setAuthorizationStatus(Authorization::Denied);
    screen->deleteItems({records[0]});
    answer("Delete");
    EXPECT_EQ(alerttest::TakeAlert(),
              std::make_pair(required, QString("This application cannot delete images on your device without you "
                                               "first providing permission.")));
    EXPECT_EQ(profile().collectionForKey("images").size(), 3u);
    EXPECT_TRUE(fs::exists(fs::path(library().folder()) / records[0]->appleAssetID()));
}

// Three selected images are deleted after one question: the pictures leave the folder and the
// records the collection. Cancelling leaves both.
TEST_F(Gallery, DeletingAsksOnceAndTakesPictureAndRecord)
{
    addThree();
    profile().setPhotoDeleter(&SkyObjectImage::deleteLibraryPhotos);
    open();
    const fs::path folder = library().folder();
    screen->toggleSelectMode();
    select({0, 1, 2});
    screen->deleteSelectedItems();
    settle();
    EXPECT_EQ(visibleAlerts(), 1);
    answer("Cancel");
    EXPECT_EQ(profile().collectionForKey("images").size(), 3u);
    for (const auto& record : records) EXPECT_TRUE(fs::exists(folder / record->appleAssetID()));

    // The names are copied before the deletion, so the check on the folder does not depend on what
    // the records still hold afterwards.
    std::vector<std::string> names;
    for (const auto& record : records) names.push_back(record->appleAssetID());
    // No rows are selected again here: cancelling has to leave the selection of three as it was.
    screen->deleteSelectedItems();
    settle();
    EXPECT_EQ(visibleAlerts(), 1) << "one question for three images";
    answer("Delete");
    // Waits for the library's change queue to finish removing files. The load after it lets the
    // main loop handle the result before anything is checked.
    device::PhotoLibrary::changeQueue().sync([] {});
    load();
    EXPECT_EQ(visibleAlerts(), 0);
    EXPECT_TRUE(profile().collectionForKey("images").empty());
    for (const std::string& name : names) EXPECT_FALSE(fs::exists(folder / name)) << name;
    EXPECT_EQ(screen->model()->rowCount(), 0);
    EXPECT_TRUE(screen->selectMode()) << "deleting leaves selection mode on";
}

// The library fails to delete the pictures: every picture and every record stays, and the user is
// told once.
TEST_F(Gallery, AFailedPictureRemovalKeepsPicturesAndRecords)
{
    addThree();
    int asked = 0;
    // Stands in for the library and fails at once, on the caller's thread. The error is a local
    // variable, so the pointer is good only during the call to done.
    profile().setPhotoDeleter([&asked](const std::vector<std::string>&, app::UserProfile::ResultBlock done) {
        ++asked;
        const fnd::Error error{"PhotoLibrary", 1, "The picture could not be removed.", {}};
        done(false, &error);
    });
    open();
    const fs::path folder = library().folder();
    screen->deleteItems({records[0], records[1]});
    answer("Delete");
    settle();
    EXPECT_EQ(asked, 1) << "one request for both pictures";
    EXPECT_EQ(alerttest::TakeAlert().first, "Delete Failed");
    EXPECT_TRUE(alerttest::TakeAlert().first.isEmpty()) << "told once";
    EXPECT_EQ(profile().collectionForKey("images").size(), 3u);
    for (const auto& record : records) {
        EXPECT_FALSE(record->appleAssetID().empty());
        EXPECT_TRUE(fs::exists(folder / record->appleAssetID())) << record->appleAssetID();
    }
    EXPECT_EQ(screen->model()->rowCount(), 3);
}

// Sharing three images of which one cannot be read hands on the other two, in the list's order,
// as their stored bytes.
TEST_F(Gallery, SharingSkipsThePictureThatCannotBeRead)
{
    addThree();
    open();
    // The file is overwritten after the gallery has loaded, so the record is still listed with its
    // picture while the bytes no longer decode. The temporary stream closes at the end of the
    // statement, which puts the text on disk before sharing starts.
    std::ofstream(fs::path(library().folder()) / records[1]->appleAssetID(), std::ios::trunc) << "not a picture";
    std::vector<app::SharedPicture> shared;
    int presented = 0;
    PhotoGalleryViewController::setSharePresenter([&](QWidget*, std::vector<app::SharedPicture> pictures) {
        ++presented;
        shared = std::move(pictures);
    });
    screen->shareItems({records[0], records[1], records[2]});
    fnd::DispatchQueue::global().sync([] {});
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return presented == 1; }, 30));
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[0].fileName, records[0]->appleAssetID());
    EXPECT_EQ(shared[1].fileName, records[2]->appleAssetID());
    // The shared picture has its full 160 x 120 size, not the 120 x 120 of the grid cell.
    EXPECT_EQ(shared[1].image.size(), QSize(160, 120));

    // The share sheet saves them into a folder under free names.
    app::ImageShareSheet sheet(std::move(shared), nullptr);
    const fs::path target = fs::path(cloudtest::temporaryStore("saved"));
    fs::create_directories(target);
    ASSERT_TRUE(sheet.saveToFolder(QString::fromStdString(target.string())));
    // Saving the same two pictures again must not overwrite the first copies: 2 * 2 = 4 files are
    // expected, where reused names would leave 2.
    ASSERT_TRUE(sheet.saveToFolder(QString::fromStdString(target.string())));
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 4);
}

// Pictures of the gallery: all, favourites, a search and selection mode, by day and at night.
TEST_F(Gallery, Pictures)
{
    addThree();
    add(Record(addPicture("ngc7000", {0.6, 0.2, 0.5, 1}), kit::Utility::currentTimeInSeconds() - 90 * kHour,
               Object("NGC 7000%%North America Nebula")));
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        kit::AppTheme::setAppTheme(theme);
        const bool night = theme == kit::AppTheme::kNightVision;
        const std::string suffix = night ? "-night" : "";
        open(400, 620);
        const QImage all = picture("all" + suffix);
        screen->searchBar()->setSelectedScopeButtonIndex(PhotoGalleryModel::Favorites);
        load();
        const QImage favourites = picture("favourites" + suffix);
        screen->searchBar()->setSelectedScopeButtonIndex(PhotoGalleryModel::AllPhotos);
        screen->filterWithString("nebula");
        load();
        const QImage search = picture("search" + suffix);
        // The filter is cleared before selecting, because "nebula" lists just two of the four
        // pictures and row 2 would not exist.
        screen->filterWithString("");
        load();
        screen->toggleSelectMode();
        select({0, 2});
        const QImage selection = picture("selection" + suffix);
        // Only the night pictures are judged by colour. The day pictures are merely saved.
        if (night) {
            for (const QImage* image : {&all, &favourites, &search, &selection})
                EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(*image));
        }
        screen.reset();
    }
}

// Against the real object server: the deleted records are gone for a second device.
class GalleryOnServer : public GalleryTest {
protected:
    void SetUp() override
    {
        REQUIRE_CLOUD_SERVER();
        // Gallery's SetUp puts the shared main loop on a virtual clock and its TearDown does not
        // put it back. A server answers in real time, so the test is skipped when the loop already
        // runs that way.
        if (fnd::RunLoop::main().usesVirtualClock()) SKIP_MISSING_PEER() << "the main loop runs on a virtual clock";
        GalleryTest::SetUp();
        cloud::Client::configure(cloudtest::configuration(cloudtest::temporaryStore()));
        profile().setParseServerConnected(true);
        user_ = cloudtest::signUp("gallery");
        ASSERT_TRUE(user_);
    }
    // Kept so that the second device can sign in as the same user.
    cloud::User::Ptr user_;
};

TEST_F(GalleryOnServer, DeletedImagesAreGoneForASecondClient)
{
    std::vector<SkyObjectImage::Ptr> images;
    app::UserProfile::List records;
    for (const char* stem : {"a", "b", "c", "kept"}) {
        images.push_back(Record(addPicture(stem), kit::Utility::currentTimeInSeconds(), Object("M 13")));
        records.push_back(images.back());
    }
    // From here on images holds the three to delete, while records still holds all four for the
    // upload.
    const SkyObjectImage::Ptr kept = images.back();
    images.pop_back();
    bool added = false, ok = false;
    profile().addSkyObjectImages_withBlock(records, [&](bool success, const fnd::Error*) {
        added = true;
        ok = success;
    });
    ASSERT_TRUE(cloudtest::waitFor([&] { return added; }));
    ASSERT_TRUE(ok);
    profile().setPhotoDeleter(&SkyObjectImage::deleteLibraryPhotos);
    PhotoGalleryViewController screen(app::UserProfile::userProfile());
    screen.resize(400, 500);
    screen.show();
    ASSERT_TRUE(cloudtest::waitFor([&] { return screen.model()->rowCount() == 4; }));
    std::vector<std::string> names;
    for (const auto& image : images) names.push_back(image->appleAssetID());
    screen.deleteItems({images.begin(), images.end()});
    // The question may appear some time after the call, so events are processed until an alert is
    // visible.
    ASSERT_TRUE(cloudtest::waitFor([&] {
        QApplication::processEvents();
        for (QWidget* w : QApplication::allWidgets())
            if (auto* alert = dynamic_cast<kit::KVAlertController*>(w); alert && alert->isVisible()) return true;
        return false;
    }));
    for (QWidget* w : QApplication::allWidgets())
        if (auto* alert = dynamic_cast<kit::KVAlertController*>(w); alert && alert->isVisible())
            for (QAbstractButton* b : alert->buttons())
                if (b->text() == "Delete") b->click();
    const fs::path folder = library().folder();
    ASSERT_TRUE(cloudtest::waitFor([&] {
        QApplication::processEvents();
        bool pictures = false;
        for (const auto& name : names) pictures = pictures || fs::exists(folder / name);
        // Both halves have to finish: one record left in the collection, and none of the three
        // files in the folder.
        return profile().collectionForKey("images").size() == 1 && !pictures;
    }));

    // A second device: nothing in memory or in its store; signed in as the same user, it loads
    // the user's images from the server and finds only the one kept.
    const nlohmann::json keptUUID = kept->objectForKey("uuid");
    // Identifiers are gathered while the objects are still at hand, for the queries to the server
    // at the end.
    std::vector<std::string> ids;
    for (const auto& image : images) ids.push_back(image->objectId());
    // Instances, list and local store are all replaced. Anything left over could satisfy the
    // checks below without the server having been asked.
    cloud::Object::forgetAllInstances();
    profile().collectionForKey(app::UserProfile::kImagesKey).clear();
    cloud::Client::configure(cloudtest::configuration(cloudtest::temporaryStore()));
    bool in = false;
    cloud::User::logInWithUsernameInBackground(
        user_->username(), "secret-pw", [&](const cloud::User::Ptr& u, const fnd::Error*) { in = u != nullptr; });
    ASSERT_TRUE(cloudtest::waitFor([&] { return in; }));
    bool loaded = false;
    profile().loadAndSynchronize_block(true, [&](bool, const fnd::Error*) { loaded = true; });
    ASSERT_TRUE(cloudtest::waitFor([&] { return loaded; }));
    const auto& onSecondDevice = profile().collectionForKey(app::UserProfile::kImagesKey);
    ASSERT_EQ(onSecondDevice.size(), 1u);
    // Compared by uuid, because the second device builds its own object for the record and the
    // pointers would differ.
    EXPECT_EQ(onSecondDevice.front()->objectForKey("uuid"), keptUUID);
    // The server keeps each record as a tombstone, which the second device does not list.
    for (const std::string& id : ids) {
        bool done = false;
        nlohmann::json deleted;
        cloud::Query query(SkyObjectImage::kClassName);
        query.whereKeyEqualTo("objectId", id);
        query.findObjectsInBackground([&](const auto& found, const fnd::Error*) {
            // An empty result becomes the text "missing", which does not equal true, so a record
            // erased outright fails the check and the message says why.
            deleted = found.empty() ? nlohmann::json("missing") : found.front()->objectForKey("deleted");
            done = true;
        });
        ASSERT_TRUE(cloudtest::waitFor([&] { return done; }));
        EXPECT_EQ(deleted, true);
    }
}

}  // namespace
