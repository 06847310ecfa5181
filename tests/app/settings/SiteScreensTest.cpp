// The observing-site screens on a live chart: the site editor's fields read and written back
// (the sign table, clamping, sexagesimal text, zone and name rules), the device's position from a
// recorded NMEA file and from a scripted manager with the place's own standard zone, the pickers'
// search, index and dropped pin, the light-pollution page, and pictures of the pages by day and
// in night vision.
#include "SettingsFixture.h"

#include "CSkyChart.h"
#include "KVNavigationController.h"
#include "KVRoundedBorderedButton.h"
#include "KVSearchBar.h"
#include "KVSegmentedControl.h"
#include "KVTextField.h"
#include "LightPollutionViewController.h"
#include "LocationDatabase.h"
#include "LocationGroupPickerViewController.h"
#include "LocationManager.h"
#include "LocationMapPickerViewController.h"
#include "LocationPickerViewController.h"
#include "LocationViewController.h"
#include "MapAnnotation.h"
#include "MapTableViewCell.h"
#include "MapTileCache.h"
#include "MapView.h"
#include "NightVisionPicture.h"
#include "NmeaSentence.h"
#include "ObservingSite.h"
#include "RecordClasses.h"
#include "RunLoop.h"
#include "ScreenPicture.h"
#include "SettingsPages.h"
#include "SkyConstants.h"
#include "TileServer.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "VisibleAlert.h"

#include <QDateTime>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

using settings::LocationViewController;
using settingstest::SettingsFixture;

// Every place a picker hands on, copied at once (the record is valid only during the call).
struct PickedPlaces : settings::LocationPickerDelegate {
    // Places are kept in the order of the calls, so a test can tell the first from a later
    // correction, and the size tells how often the picker called.
    std::vector<settings::PlaceRecord> places;
    void locationPicked(const Location* location) override { places.emplace_back(*location); }
};

class SiteFixture : public SettingsFixture {
protected:
    // Builds the chart first, then the state the site screens share. The skip check is repeated
    // because a skip in the base SetUp returns from that function alone. The city database is
    // loaded once and stays for later tests. The user's sites belong to the process-wide profile,
    // so leftovers are cleared, and the internet query is fixed so that results do not depend on
    // the machine's network.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        if (IsSkipped()) return;
        if (GetCityCount() == 0) InitLocationDatabase(false);
        app::RegisterObservingRecordClasses();
        sites().clear();
        LocationViewController::setInternetQuery([] { return true; });
    }
    // The factory, the clock and the internet query are static hooks that outlive the fixture, so
    // they are reset here; otherwise the next test would get this one's script and date. The base
    // TearDown comes last because it takes down the chart.
    void TearDown() override
    {
        dev::LocationManager::setFactory(nullptr);
        LocationViewController::setClockForTesting(nullptr);
        LocationViewController::setInternetQuery(nullptr);
        sites().clear();
        SettingsFixture::TearDown();
    }
    static app::UserProfile::List& sites()
    {
        return app::UserProfile::userProfile().collectionForKey("observingSites");
    }
    // Adds a site to the user's profile and returns the same shared object, so a test can rename
    // it later and see who notices. Latitude comes before longitude, in degrees.
    static std::shared_ptr<app::ObservingSite> addSite(const std::string& name, double latitude, double longitude)
    {
        auto site = app::UserObservingSite::create();
        site->initWithLatitudeDegrees_longitudeDegrees_andName(latitude, longitude, name);
        sites().push_back(site);
        return site;
    }
    // Types text into a field and leaves it, as the user does.
    static void type(kit::KVTextField* field, const QString& text)
    {
        // Setting the text from code does not count as finishing an edit, so the signal is sent by
        // hand; it is what makes the page read the field.
        field->setText(text);
        emit field->editingFinished();
    }
    // Turns the run loop and Qt's queue alternately, since work done in one can post work to the
    // other. Five rounds advance the virtual clock by 0.25 s.
    static void spin()
    {
        for (int i = 0; i < 5; ++i) {
            fnd::RunLoop::main().runFor(0.05);
            QApplication::processEvents();
        }
    }
    // A fixed moment in the northern summer, in seconds since 1970. With it, a page that used
    // daylight saving time would show +2 for Paris and not +1.
    static double july2026()
    {
        return QDateTime(QDate(2026, 7, 15), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch();
    }
    // Draws the whole window of the page, so the navigation bar is in the picture too. A failed
    // write is reported but does not stop the test.
    void picture(QWidget& page, const std::string& name)
    {
        std::string error;
        const std::string path = std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/sites/" + name + ".png";
        EXPECT_TRUE(ui::ScreenPicture::write(*page.window(), path, &error)) << error;
    }
};

TEST(SiteFields, SignsClampingAndTextsReadAsOneTable)
{
    struct Case {
        const char* text;
        bool southOrWest;
        double limit;
        double degrees;
    } cases[] = {
        {"95", false, 90, 90},         {"95", true, 90, -90},      {"-45", false, 90, -45},
        {"-45", true, 90, -45},        {"45 S", false, 90, -45},   {"200", false, 180, 180},
        {"200", true, 180, -180},      {"-200", false, 180, -180}, {"40 30 15", false, 90, 40.504166666666666},
        {"37.775", false, 90, 37.775}, {"", true, 90, 0},
    };
    // The hemisphere gives the sign of an unsigned number, after clamping: 95 with S is cut to 90
    // and becomes -90. A typed minus or a letter S wins over a selected N, and a minus together
    // with S does not cancel out. "40 30 15" is 40 + 30/60 + 15/3600 = 40.504167.
    for (const Case& c : cases)
        EXPECT_NEAR(LocationViewController::readAngle(c.text, c.southOrWest, c.limit), c.degrees, 1e-9)
            << c.text << (c.southOrWest ? " S/W" : " N/E");
    // The page's own text reads back as the value it shows (default format: to a tenth of a second).
    const QString shown = LocationViewController::latitudeText(40.5041666, 11);
    // 0.5041666 of a degree is 30.25 minutes, hence 30' 15.0". Reading it back needs a wider
    // tolerance than the table, because the text is rounded.
    EXPECT_EQ(shown, QString::fromUtf8("40° 30' 15.0\""));
    EXPECT_NEAR(LocationViewController::readAngle(shown, false, 90), 40.5041666, 1e-5);
    // Longitude is padded to three digits and loses its sign in the text; on the page, the
    // east/west control carries the sign.
    EXPECT_EQ(LocationViewController::longitudeText(-2.5, 11), QString::fromUtf8("002° 30' 00.0\""));

    // Reading stops at the first character that does not belong to the number, and text without a
    // leading number gives 0 instead of an error.
    EXPECT_DOUBLE_EQ(LocationViewController::readLeadingNumber("5.5"), 5.5);
    EXPECT_DOUBLE_EQ(LocationViewController::readLeadingNumber(""), 0);
    EXPECT_DOUBLE_EQ(LocationViewController::readLeadingNumber("-3 hours"), -3);
    EXPECT_DOUBLE_EQ(LocationViewController::readLeadingNumber("abc"), 0);
    // The zone text carries a sign even when positive, and one decimal: -3 becomes "-3.0".
    EXPECT_EQ(LocationViewController::timeZoneText(5.5), "+5.5");
    EXPECT_EQ(LocationViewController::timeZoneText(-3), "-3.0");
}

TEST_F(SiteFixture, ChartModeWritesThePlaceTheNameAndNormalisesTheFields)
{
    auto* page = open<LocationViewController>();
    ASSERT_TRUE(page->isInitialized());
    // With no save button in this mode, a field writes to the chart as soon as the user leaves it,
    // as the steps below rely on.
    EXPECT_FALSE(page->saveLocationBtn()->isVisible());

    page->northSouthControl()->setSelectedSegmentIndex(0);
    type(page->latitudeTF(), "-45");
    // The chart keeps angles in radians, so they are divided by kDegToRadFull to compare degrees.
    EXPECT_NEAR(chart()->mechanics().latitude() / kDegToRadFull, -45, 1e-9) << "the typed minus counts with N selected";
    EXPECT_EQ(page->northSouthControl()->selectedSegmentIndex(), 1) << "shown again with S";
    // The minus has moved into the S control, so the field itself reads as plain 45 when N is
    // assumed.
    EXPECT_NEAR(LocationViewController::readAngle(page->latitudeTF()->text(), false, 90), 45, 1e-9);

    // N has to be selected again, because the previous entry left the control on S and 95 would
    // then give -90.
    page->northSouthControl()->setSelectedSegmentIndex(0);
    type(page->latitudeTF(), "95");
    EXPECT_NEAR(chart()->mechanics().latitude() / kDegToRadFull, 90, 1e-9);
    // Segment 1 is west here: 200 is clamped to 180 and takes the sign, giving -180.
    page->eastWestControl()->setSelectedSegmentIndex(1);
    type(page->longitudeTF(), "200");
    EXPECT_NEAR(chart()->mechanics().longitude() / kDegToRadFull, -180, 1e-9);
    type(page->latitudeTF(), "40 30 15");
    EXPECT_NEAR(chart()->mechanics().latitude() / kDegToRadFull, 40.5041666, 1e-6);
    EXPECT_EQ(page->latitudeTF()->text(), QString::fromUtf8("40° 30' 15.0\"")) << "shown in the chart's format";

    type(page->timeZoneTF(), "5.5");
    EXPECT_EQ(page->timeZoneTF()->text(), "+5.5");
    // The chart keeps its zone in days: 5.5 hours are about 0.229, so the value is multiplied by
    // 24 for the comparison.
    EXPECT_NEAR(chart()->mechanics().timeZone() * 24, 5.5, 1e-9);
    // An emptied zone field means UT; it does not bring back the previous zone.
    type(page->timeZoneTF(), "");
    EXPECT_NEAR(chart()->mechanics().timeZone(), 0, 1e-12);

    // An empty name is replaced, so the settings document does not end up with a nameless place.
    type(page->locationNameTF(), "");
    EXPECT_EQ(settings().locationName, "Untitled Site");
    type(page->locationNameTF(), settings::L("Current Location"));
    EXPECT_EQ(settings().locationName, "Current Location") << "the key is stored, not its translation";
    type(page->locationNameTF(), "Backyard");
    EXPECT_EQ(settings().locationName, "Backyard");
}

TEST_F(SiteFixture, CurrentLocationFromARecordedNmeaFileTakesThePlacesOwnStandardZone)
{
    // Paris, 35 m, on 15 July 2026: the place's standard time is UTC+1 whatever the machine's zone.
    const std::string path = std::string(std::getenv("ZENITHARA_HOME")) + "/paris.nmea";
    // The fixture has already set ZENITHARA_HOME for this process, so the variable exists here,
    // but the folder has to be there before the stream opens a file in it.
    std::filesystem::create_directories(std::getenv("ZENITHARA_HOME"));
    {
        // The stream is closed at the end of this block, so the whole recording is on disk before
        // the page reads it. Binary mode leaves the line ends of the sentences untouched.
        std::ofstream nmea(path, std::ios::binary);
        for (const char* time : {"120000.00", "120001.00", "120002.00"}) {
            // NMEA writes degrees and minutes run together: 4851.396 is 48 + 51.396/60 = 48.8566,
            // and 00221.132 is 2 + 21.132/60 = 2.3522. The first sentence brings the date, the
            // second the altitude.
            nmea << nmeatest::Sentence(std::string("GPRMC,") + time + ",A,4851.396,N,00221.132,E,0.0,0.0,150726,,,A");
            nmea << nmeatest::Sentence(std::string("GPGGA,") + time +
                                       ",4851.396,N,00221.132,E,1,08,0.9,35.0,M,46.9,M,,");
        }
    }
    // The variable is set before the page asks for a position, since it is what directs the
    // location service to the recording.
    setenv("ZENITHARA_NMEA_FILE", path.c_str(), 1);
    LocationViewController::setClockForTesting([] { return july2026(); });
    auto* page = open<LocationViewController>();
    page->getLocationAutomatically();
    spin();
    ASSERT_TRUE(page->locationMgr());
    ASSERT_EQ(page->locationMgr()->authorizationStatus(), dev::AuthorizationStatus::AuthorizedWhenInUse);
    // The fields keep the place shown until the fix comes.
    EXPECT_FALSE(page->latitudeTF()->text().isEmpty());
    // Each round moves both the virtual clock and real time, and the loop ends once the latitude
    // is within 0.001 degree. After 100 rounds it gives up, so a missing fix shows as failed
    // checks and not as a hang.
    for (int i = 0; i < 100 && std::fabs(chart()->mechanics().latitude() / kDegToRadFull - 48.8566) > 1e-3; ++i) {
        fnd::RunLoop::main().runFor(0.1);
        QTest::qWait(20);
    }
    // The variable is removed before the checks, so later tests in this process do not get the
    // recording.
    unsetenv("ZENITHARA_NMEA_FILE");
    EXPECT_NEAR(chart()->mechanics().latitude() / kDegToRadFull, 48.8566, 1e-4);
    EXPECT_NEAR(chart()->mechanics().longitude() / kDegToRadFull, 2.3522, 1e-4);
    EXPECT_EQ(page->altitudeTF()->text(), "35");
    EXPECT_EQ(page->timeZoneTF()->text(), "+1.0");
    EXPECT_EQ(settings().locationName, "Current Location");
    std::remove(path.c_str());
}

TEST_F(SiteFixture, ScriptedPositionsAndRefusedAuthorisation)
{
    // The test and the manager share one script, so changes made to it between attempts reach the
    // manager the page is using.
    auto script = std::make_shared<dev::ScriptedLocationManager::Script>();
    dev::LocationManager::setFactory([script] { return std::make_unique<dev::ScriptedLocationManager>(script); });
    LocationViewController::setClockForTesting([] { return july2026(); });
    auto* page = open<LocationViewController>();
    // A name of its own makes it visible if a failed attempt empties or overwrites the field.
    type(page->locationNameTF(), "Backyard");
    const double latitude = chart()->mechanics().latitude();

    // Refused: nothing is emptied, nothing is written, and an alert says why.
    script->answer = dev::AuthorizationStatus::Denied;
    // A position is scripted although access is refused: a page that ignored the refusal would
    // move the chart to it and fail the latitude check.
    script->locations = {{-34.9285, 138.6007, 50.0, 0}};
    page->getLocationAutomatically();
    spin();
    EXPECT_EQ(page->locationNameTF()->text(), "Backyard");
    EXPECT_FALSE(page->latitudeTF()->text().isEmpty());
    EXPECT_DOUBLE_EQ(chart()->mechanics().latitude(), latitude);
    EXPECT_EQ(alerttest::TakeAlert().first, "Location Unavailable");

    // Allowed, but the service fails: the fields keep the place, and an alert says so.
    script->status = dev::AuthorizationStatus::AuthorizedWhenInUse;
    // Access is already granted this time, so the attempt gets as far as the service and fails
    // there. The service's message has to appear in the alert.
    script->failure = fnd::Error{"Location", 1, "no position from any source"};
    const QString shownLatitude = page->latitudeTF()->text();
    page->getLocationAutomatically();
    spin();
    EXPECT_EQ(page->latitudeTF()->text(), shownLatitude);
    EXPECT_EQ(page->locationNameTF()->text(), "Backyard");
    EXPECT_DOUBLE_EQ(chart()->mechanics().latitude(), latitude);
    const auto failed = alerttest::TakeAlert();
    EXPECT_EQ(failed.first, "Location Unavailable");
    EXPECT_TRUE(failed.second.contains("no position from any source")) << failed.second.toStdString();
    // The failure stays in the shared script until it is cleared, and the next attempt would end
    // the same way.
    script->failure.reset();

    // Allowed (Adelaide, a half-hour zone; July is its winter, but the standard offset is asked).
    script->status = dev::AuthorizationStatus::NotDetermined;
    // With the status undetermined again, the page has to ask once more and this time receives a
    // yes.
    script->answer = dev::AuthorizationStatus::AuthorizedWhenInUse;
    page->getLocationAutomatically();
    spin();
    EXPECT_NEAR(chart()->mechanics().latitude() / kDegToRadFull, -34.9285, 1e-6);
    // Longitude 138.6 divided by 15 gives 9.24 hours, so +9.5 must come from the zone of the place
    // and not from its longitude.
    EXPECT_EQ(page->timeZoneTF()->text(), "+9.5");
    EXPECT_NEAR(chart()->mechanics().timeZone() * 24, 9.5, 1e-9);
    EXPECT_EQ(page->altitudeTF()->text(), "50");
}

TEST_F(SiteFixture, SearchListsAHundredWithTheUsersSitesFirstAndHandsOnASingleMatch)
{
    std::vector<Location> all(4000);
    const int inAtlas = SearchLocations("an", all.data(), int(all.size()));
    // With at least 150 matches in the atlas, a result of exactly 100 shows the limit at work and
    // not the natural end of the list.
    ASSERT_GE(inAtlas, 150) << "the test needs a search that matches 150 places";
    // "Sandy Lane" and "Canyon Rim" contain "an"; "Backyard" does not and must stay out of the
    // results.
    auto sandy = addSite("Sandy Lane", 10, 10);
    auto canyon = addSite("Canyon Rim", 11, 11);
    addSite("Backyard", 12, 12);
    std::vector<std::shared_ptr<app::ObservingSite>> mine = {std::dynamic_pointer_cast<app::ObservingSite>(sites()[0]),
                                                             std::dynamic_pointer_cast<app::ObservingSite>(sites()[1]),
                                                             std::dynamic_pointer_cast<app::ObservingSite>(sites()[2])};
    // The search text is in capitals while the names are not, so case must be ignored. The user's
    // two matches count towards the hundred, leaving 98 places from the atlas.
    std::vector<settings::PlaceRecord> found = settings::LocationGroupPickerViewController::searchPlaces("AN", mine);
    ASSERT_EQ(found.size(), 100u);
    EXPECT_EQ(found[0].name, "Sandy Lane");
    EXPECT_EQ(found[1].name, "Canyon Rim");
    EXPECT_NE(found[2].name, "Backyard");
    // Results are values: renaming the site afterwards changes none of them.
    sandy->setObject("name", "Renamed");
    EXPECT_EQ(found[0].name, "Sandy Lane");
    EXPECT_STREQ(found[0].location().name, "Sandy Lane");

    PickedPlaces delegate;
    auto* picker = open<settings::LocationGroupPickerViewController>();
    picker->setLocationPickerDelegate(&delegate);
    picker->searchBar()->setText("canyon r");
    // The text fits "Canyon Rim" alone, so the picker goes straight to the delegate. The delegate
    // is a local object and has to stay alive while the picker may call it.
    picker->searchBarSearchButtonClicked();
    ASSERT_EQ(delegate.places.size(), 1u) << "one match is handed on without a list";
    EXPECT_EQ(delegate.places[0].name, "Canyon Rim");
    EXPECT_FLOAT_EQ(delegate.places[0].place.latitude, 11);

    picker->searchBar()->setText("qqqxzz");
    picker->searchBarSearchButtonClicked();
    // The alert is shown from the run loop, so the loops have to turn before it can be taken.
    spin();
    const auto alert = alerttest::TakeAlert();
    EXPECT_EQ(alert.first, "Not Found");
    EXPECT_EQ(alert.second, "No locations found matching search string.");
}

// The managing list in its window: the count once (in the navigation bar), and a single click on
// a site opens it.
TEST_F(SiteFixture, TheSiteListShowsItsCountOnceAndASingleClickOpensASite)
{
    addSite("Backyard", 12, 12);
    auto* sites = new settings::LocationPickerViewController(*model, app::UserProfile::userProfile(), 0);
    sites->setStandAlone(true);
    QPointer<kit::KVNavigationController> stack =
        kit::KVNavigationController::presentModally(sites, nullptr, "SiteCountStack", nullptr, QSize(460, 620));
    ASSERT_TRUE(stack);
    spin();
    int shown = 0;
    // The labels of the whole window are searched, the navigation bar included. Hidden ones do not
    // count, as the page keeps its own title label but does not show it.
    for (QLabel* label : stack->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == "1 Site") shown++;
    EXPECT_EQ(shown, 1) << "the page's own bar does not repeat the title";
    EXPECT_FALSE(sites->titleLabel()->isVisible());

    QListView* list = sites->listView();
    // The row is looked up by its text because the list may hold rows other than sites. If the
    // name is missing, the loop stops at the row count and the next check fails.
    int row = 0;
    while (row < list->model()->rowCount() && list->model()->index(row, 0).data().toString() != "Backyard") row++;
    ASSERT_LT(row, list->model()->rowCount());
    // Item rectangles are given in viewport coordinates, so the click goes to the viewport and not
    // to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    spin();
    EXPECT_NE(dynamic_cast<LocationViewController*>(stack->topViewController()), nullptr) << "one click opens the site";
    // The stack was presented without a parent, so the test removes it. If it has gone already,
    // the pointer is null and the delete does nothing.
    delete stack.data();
}

TEST_F(SiteFixture, SiteListIndexKeysAreCaseSensitiveAndAFetchingSiteSitsUnderF)
{
    // The sites are added out of order to show that the index sorts them. Capitals come before
    // small letters by character code, so "andromeda" gets its own key after Z, apart from
    // "Alpha".
    addSite("andromeda", 1, 1);
    addSite("Zeta", 2, 2);
    addSite("Alpha", 3, 3);
    // This site has an identifier but no data yet. Its placeholder text starts with F, which is
    // where the index puts it.
    auto fetching =
        std::dynamic_pointer_cast<app::ZNPFObject>(cloud::Object::objectWithoutData("ObservingSite", "notYetHere"));
    ASSERT_TRUE(fetching);
    sites().push_back(fetching);
    auto* list = new settings::LocationPickerViewController(*model, app::UserProfile::userProfile(), 0);
    // The index is built by a direct call because this list is not shown.
    list->buildNameIndex();
    EXPECT_EQ(list->keys(), (std::vector<QString>{"A", "F", "Z", "a"}));
    // Sections follow the keys: 1 is F and 3 is the small a. The site still being fetched is
    // counted in the title as well.
    EXPECT_EQ(list->cellText(1, 0), QString::fromUtf8("Fetching…"));
    EXPECT_EQ(list->cellText(3, 0), "andromeda");
    EXPECT_EQ(list->windowTitle(), "4 Sites");
    list->setStandAlone(true);
    EXPECT_TRUE(list->sectionIndexTitles().empty()) << "the managing form shows no index";
    delete list;
}

TEST_F(SiteFixture, ADroppedPinIsHandedOnTwiceTheSecondNamedFromTheAtlas)
{
    PickedPlaces delegate;
    auto* map = open<settings::LocationMapPickerViewController>();
    map->setLocationPickerDelegate(&delegate);
    map->handleLongPress({48.85, 2.35});
    // The first record arrives within the call, before an event loop has run, so the picker's user
    // gets a place at once. Country 0 goes with the provisional name.
    ASSERT_EQ(delegate.places.size(), 1u);
    EXPECT_EQ(delegate.places[0].name, "Dropped Pin");
    EXPECT_EQ(delegate.places[0].place.country, 0);
    EXPECT_FLOAT_EQ(delegate.places[0].place.timeZone, 1.0f) << "the zone of the nearest city";
    spin();
    // The second record comes once the loops have turned. It brings the city's name and country
    // but keeps the coordinates of the pin.
    ASSERT_EQ(delegate.places.size(), 2u);
    EXPECT_EQ(delegate.places[1].name, "Paris, France");
    EXPECT_EQ(delegate.places[1].place.country, CountryCode("FR"));
    EXPECT_FLOAT_EQ(delegate.places[1].place.latitude, 48.85f);
    ASSERT_TRUE(map->touchedAnnotation());
    EXPECT_EQ(map->touchedAnnotation()->subtitle, "Paris, France");
    EXPECT_EQ(map->mapView()->selectedAnnotation(), map->touchedAnnotation());
    // The lookup updates the annotation already on the map and does not add a second one.
    EXPECT_EQ(map->mapView()->annotations().size(), 1u);
}

// A pin is named after the nearest city of the whole atlas, not only of the selected small list
// (whose nearest is Colorado Springs, 73 and 137 km away), with the distance when that city is
// far, and takes only a near city's elevation.
TEST_F(SiteFixture, ADroppedPinTakesTheNearestAtlasCityAndOnlyANearCitysElevation)
{
    const struct {
        const char* where;
        double latitude, longitude;
        const char* name;
        float altitude;
    } cases[] = {
        {"6 km from Pueblo (1430 m)", 38.2, -104.6, "Pueblo, United States", 1430},
        {"southern Colorado, 75 km from Pueblo", 37.6, -104.8, "75 km from Pueblo, United States", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // A new delegate for each case keeps the count of two records from including those of the
        // case before.
        PickedPlaces delegate;
        auto* map = open<settings::LocationMapPickerViewController>();
        map->setLocationPickerDelegate(&delegate);
        map->handleLongPress({c.latitude, c.longitude});
        spin();
        ASSERT_EQ(delegate.places.size(), 2u);
        EXPECT_EQ(delegate.places[1].name, c.name);
        // Both records carry the altitude and zone, so these are settled before the name is. The
        // zone is taken from the nearest city even at 75 km, while the altitude stays 0 there.
        for (const settings::PlaceRecord& place : delegate.places) {
            EXPECT_FLOAT_EQ(place.place.altitude, c.altitude);
            EXPECT_FLOAT_EQ(place.place.timeZone, -7.0f);
        }
        ASSERT_TRUE(map->touchedAnnotation());
        EXPECT_EQ(map->touchedAnnotation()->subtitle, c.name);
        close();
    }
}

TEST_F(SiteFixture, LightPollutionLayerAtFourTenthsWithAMarkerForEachSite)
{
    tiletest::TileServer server(ZENITHARA_TILE_PYRAMID);
    // The host is stored before the page is opened, because the page builds its tile address from
    // it. It is removed again below, and the address already built keeps the test server.
    fnd::UserDefaults::standard().setObject(settings::LightPollutionViewController::kTileHostKey, server.host());
    addSite("Backyard", 48.9, 2.4);
    addSite("Dark Site", 47.5, 3.5);
    // Longitude comes first in this call, and both angles are in radians.
    chart()->setLocation(2.35 * kDegToRadFull, 48.85 * kDegToRadFull, 0);
    auto* page = open<settings::LightPollutionViewController>();
    ui::MapView* map = page->mapView();
    // The map gets a new cache object, so tiles held for another map cannot stand in for requests
    // to this server.
    map->setTileCache(std::make_shared<ui::MapTileCache>(QString(), 0));
    fnd::UserDefaults::standard().removeObjectForKey(settings::LightPollutionViewController::kTileHostKey);

    EXPECT_EQ(page->tileOverlay()->urlTemplate().toStdString(),
              server.host() + "/tiles/global_light_pollution_images/{z}/{x}/{y}.png");
    EXPECT_EQ(map->rendererForOverlay(page->tileOverlay()), page->lightPollutionRenderer());
    EXPECT_DOUBLE_EQ(page->lightPollutionRenderer()->alpha, 0.4);
    // The layer is recognised as an object of the page's own; being a tile overlay is not enough
    // to get a renderer.
    auto other = std::make_shared<ui::MapTileOverlay>("http://127.0.0.1:9/{z}/{x}/{y}.png");
    EXPECT_FALSE(page->mapView_rendererForOverlay(map, other)) << "no renderer for a layer not its own";

    ASSERT_EQ(map->annotations().size(), 2u);
    for (const auto& marker : map->annotations()) {
        EXPECT_EQ(marker->style, ui::MapAnnotation::Style::Marker);
        EXPECT_TRUE(marker->subtitle.isEmpty());
    }
    EXPECT_EQ(map->annotations()[1]->title, "Dark Site");
    // Centred on the chart's place with a 4 by 4 degree region (wider along the view's longer side).
    for (int i = 0; i < 100 && map->isAnimating(); ++i) QTest::qWait(10);
    EXPECT_NEAR(map->centerCoordinate().latitude, 48.85, 1e-6);
    const ui::GeoSpan span = map->region().span;
    // The view is not square, so one span grows beyond the region asked for. Both must reach 4
    // degrees, and the smaller one must be close to it.
    EXPECT_GE(span.latitudeDelta, 4 - 0.05);
    EXPECT_GE(span.longitudeDelta, 4 - 0.05);
    EXPECT_LT(std::min(std::abs(span.latitudeDelta - 4), std::abs(span.longitudeDelta - 4)), 0.05);

    // The tiles arrive and are drawn at four tenths over the base map.
    map->grab();
    // The wait goes on until at least one request has come and none is pending. Without the first
    // condition it could end before the map had asked for anything.
    for (int i = 0; i < 500 && (server.requests == 0 || map->pendingTileCount() > 0); ++i) QTest::qWait(10);
    EXPECT_GT(server.requests, 0);
    EXPECT_EQ(map->failedTileCount(), 0);
    picture(*page, "light-pollution-tiles");
    // Tapping a marker shows its name in a callout.
    const QPoint marker = (map->pointForCoordinate(map->annotations()[0]->coordinate) - QPointF(0, 20)).toPoint();
    // The point is 20 pixels above the coordinate, because the marker stands on its place and its
    // body lies above it.
    QTest::mouseClick(map, Qt::LeftButton, {}, marker);
    ASSERT_EQ(map->selectedAnnotation(), map->annotations()[0]);
    EXPECT_TRUE(map->calloutRect());
}

TEST_F(SiteFixture, MapCellDrawsOnlyItsOwnTileLayerAndZoomsToHalfADegree)
{
    kit::MapTableViewCell cell;
    cell.resize(360, 240);
    cell.setTileOverlay("http://127.0.0.1:9/lp/{z}/{x}/{y}.png", 0.4);
    ui::MapView* map = cell.mapView();
    EXPECT_EQ(map->rendererForOverlay(cell.tileOverlay()), cell.tileOverlayRenderer());
    EXPECT_DOUBLE_EQ(cell.tileOverlayRenderer()->alpha, 0.4);
    // The line stands for an overlay added by someone else. The cell answers for its own tile
    // layer and nothing further.
    auto kml = std::make_shared<ui::MapPolyline>(std::vector<ui::GeoCoordinate>{{0, 0}, {1, 1}});
    map->addOverlay(kml);
    EXPECT_FALSE(map->rendererForOverlay(kml)) << "an overlay not the cell's own gets no renderer from it";
    ui::MapView elsewhere;
    // Even the cell's own layer gets no renderer when another map asks: both the map and the
    // overlay have to match.
    EXPECT_FALSE(cell.mapView_rendererForOverlay(&elsewhere, cell.tileOverlay()));

    cell.show();
    cell.setMapLocation({-33.87, 151.21});
    for (int i = 0; i < 100 && map->isAnimating(); ++i) QTest::qWait(10);
    EXPECT_NEAR(map->centerCoordinate().latitude, -33.87, 1e-6);
    const ui::GeoSpan span = map->region().span;
    // As the cell is wider than it is high, one span exceeds half a degree, and the smaller one is
    // compared.
    EXPECT_LT(std::min(std::abs(span.latitudeDelta - 0.5), std::abs(span.longitudeDelta - 0.5)), 0.01);
    cell.setMapLocationNoZoom({-34, 151});
    for (int i = 0; i < 100 && map->isAnimating(); ++i) QTest::qWait(10);
    EXPECT_NEAR(map->centerCoordinate().longitude, 151, 1e-6);
    // The longitude span is compared because on a Mercator map it depends on the zoom alone, while
    // the latitude span also changes with the latitude of the centre.
    EXPECT_NEAR(map->region().span.longitudeDelta, span.longitudeDelta, 1e-9) << "the span is kept";
}

TEST_F(SiteFixture, PagesByDayAndInNightVision)
{
    addSite("Backyard", 48.9, 2.4);
    chart()->setLocation(2.35 * kDegToRadFull, 48.85 * kDegToRadFull, 35);
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        // The theme comes before open(), so the pages are built in it.
        useTheme(theme);
        const std::string suffix = theme == kit::AppTheme::kDefault ? "-day" : "-night";
        auto* editor = open<LocationViewController>();
        picture(*editor, "location-editor" + suffix);
        // open() replaces the fixture's stack pointer, and close() reaches just the latest stack,
        // so a page is closed before the next one is opened.
        close();
        auto* picker = open<settings::LocationGroupPickerViewController>();
        picture(*picker, "location-groups" + suffix);
        close();
        auto* map = open<settings::LocationMapPickerViewController>();
        map->mapView()->setTileCache(std::make_shared<ui::MapTileCache>(QString(), 0));
        map->handleLongPress({48.85, 2.35});
        // The pin's name arrives from the run loop, so the picture waits for it.
        spin();
        picture(*map, "location-map" + suffix);
        if (theme == kit::AppTheme::kNightVision) {
            // The map is checked by itself, without the rest of its window.
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(map->mapView()->grab().toImage())) << "the map under its veil";
        }
        close();
        auto* pollution = open<settings::LightPollutionViewController>();
        pollution->mapView()->setTileCache(std::make_shared<ui::MapTileCache>(QString(), 0));
        picture(*pollution, "light-pollution" + suffix);
        close();
    }
}

}  // namespace
