// The observing records without a server: equipment summaries and link rules, field-of-view
// arithmetic against worked vectors and first principles, the chart's ten indicator records,
// the observation setters and carry-over, list paging arithmetic, sorting, duplicates and
// filters, and the shared list repository's folders and its refusal of damaged lists.
#include "RecordsFixture.h"

#include <FOVIndicator.h>
#include <ImagingSchedule.h>
#include <ObservingListAux.h>
#include <ObservingListRepository.h>
#include <ObservingStatusStatistics.h>
#include <SkyObjectObservation.h>
#include <StaticEquipment.h>
#include <UserDefaults.h>
#include <UserEquipment.h>
#include <UserProfile.h>

#include <CTelescope.h>
#include <Query.h>

#include <cmath>
#include <limits>

using namespace recordstest;
using app::Equipment;
using app::FOVIndicator;
using app::ObservingList;
using app::SkyObjectObservation;
using app::UserEquipment;

namespace {

// Each test gets its own instance of this fixture, so what it creates in SetUp and keeps in kept_
// ends with that test. The client is configured offline; a test that wants the profile to count as
// connected switches that flag on itself and has to switch it off again.
class Records : public RecordsTestBase {
protected:
    void SetUp() override
    {
        RecordsTestBase::SetUp();
        configureOfflineClient();
    }
    // An item of the user, kept alive as the profile keeps the user's items (records link to
    // one another by identity).
    UserEquipment::Ptr item(const char* type, std::initializer_list<std::pair<const char*, float>> values,
                            const char* name = nullptr)
    {
        // The item starts from the defaults of its type and only the named values are overwritten,
        // so item("telescope", {}) still has a 200 mm aperture and a 1200 mm focal length. The
        // setter takes the value first and the key second, the reverse of the pairs in the list.
        auto e = Equipment::createUserEquipmentForType(type);
        for (auto [key, value] : values) e->setFloatProperty_forKey(value, key);
        // Without a name the item keeps the default of its type, for example "Untitled Telescope".
        if (name) e->setName(name);
        kept_.push_back(e);
        return e;
    }
    UserEquipment::Ptr unfetched(const char* id)
    {
        // This makes a reference that knows only its class and id and holds no data, the state of
        // a link whose target has not been read yet. Its summary reads "Fetching..." and as a
        // Barlow it must not change the magnification.
        auto e = std::dynamic_pointer_cast<UserEquipment>(cloud::Object::objectWithoutData("Equipment", id));
        kept_.push_back(e);
        return e;
    }
    // Owning pointers to what item() and unfetched() made. Dropping them early could leave an
    // observation or indicator with a link to an item that no longer exists.
    std::vector<UserEquipment::Ptr> kept_;
};

// --- Object references

TEST_F(Records, ObjectReferencesResolveMoveAndRefuseUnreadablePlaces)
{
    // Moved by a new edition of the catalogue: found again and rewritten, for the owner to save.
    auto moved = app::SkyObjectDictionary::initWithParseDict(
        {{"file", "3"}, {"region", "7"}, {"index", "12"}, {"commonNames", "Star 12"}});
    // Validation is what looks the object up and rewrites the entry, so it has to come before the
    // checks below. The stored place 3,7,12 becomes 2,7,12: the file changes while region and
    // index stay.
    EXPECT_TRUE(moved->validate());
    EXPECT_TRUE(moved->isDirty());
    EXPECT_EQ(moved->placeKey(), "2,7,12");
    EXPECT_TRUE(moved->isEqualToSkyObject(entry(12).get()));

    // One kind of damage per row: a missing index, a region that is not a number, an index above
    // 65535 that does not fit in 16 bits, a negative file and a fractional file. All of them must
    // be refused rather than cut down to some other, existing object.
    const nlohmann::json unreadable[] = {
        {{"file", "2"}, {"region", "7"}},
        {{"file", "2"}, {"region", "seven"}, {"index", "1"}},
        {{"file", "2"}, {"region", "7"}, {"index", "70000"}},
        {{"file", "-1"}, {"region", "7"}, {"index", "1"}},
        {{"file", 2.5}, {"region", "7"}, {"index", "1"}},
    };
    for (const auto& dict : unreadable) {
        auto e = app::SkyObjectDictionary::initWithParseDict(dict);
        EXPECT_FALSE(e->isValid()) << dict.dump();
        // An entry without a readable place does not even equal itself. Otherwise two damaged
        // entries could be taken for the same object.
        EXPECT_FALSE(e->isEqualToSkyObject(e.get())) << dict.dump();
        SkyObjectID id;
        // The id has no initial value here and must not be read after the call has returned false.
        EXPECT_FALSE(e->getSkyObjectID(&id));
    }
    // JSON that is not an object gives no entry at all (a null pointer), whereas an object with a
    // bad place gives an entry that is merely invalid.
    EXPECT_FALSE(app::SkyObjectDictionary::initWithParseDict("text"));
    // Here the place itself is well formed but nothing is found there. The entry is still created
    // and can still be shown under a fallback name.
    auto missing = app::SkyObjectDictionary::initWithSkyObjectID(place(4, kMissingFile));
    EXPECT_FALSE(missing->isValid());
    EXPECT_EQ(missing->getNameForInvalidObject(), "Star 4");
    // With no place at all the name is taken from the catalogue numbers: the part before the first
    // "%%", without its leading "$", so "$alpha CMa%%HR 2491" gives "alpha CMa".
    EXPECT_EQ(app::SkyObjectDictionary::initWithParseDict({{"catalogNumbers", "$alpha CMa%%HR 2491"}})
                  ->getNameForInvalidObject(),
              "alpha CMa");
}

// --- Equipment

TEST_F(Records, NewEquipmentHasTheDefaultsOfItsTypeAndSummarisesThem)
{
    struct Case {
        const char* type;
        const char* name;
        const char* summary;
    };
    // The summaries fix the default values and their format together: a changed default or number
    // of decimals fails here. The sign after the 70 is U+00BA, not the degree sign U+00B0 that the
    // indicator's fovLabel uses, and the strings are compared exactly.
    const Case cases[] = {
        {"telescope", "Untitled Telescope", "Aperture = 200.0 mm, FL = 1200.0 mm"},
        {"barlowReducer", "Untitled Barlow or Reducer", "Magnification = 2.0x"},
        {"binoculars", "Untitled Binocular or Finder", "Aperture = 50.0 mm, Mag = 10.0x"},
        {"camera", "Untitled Camera", "18.0 x 13.5 mm"},
        {"eyepiece", "Untitled Eyepiece", "AFOV = 70\u00ba, FL = 10.0 mm"},
    };
    for (const Case& c : cases) {
        auto e = Equipment::createUserEquipmentForType(c.type);
        EXPECT_EQ(e->type(), c.type);
        EXPECT_EQ(e->name(), c.name);
        EXPECT_EQ(e->make(), "Custom");
        EXPECT_EQ(e->detailTextLabel(), c.summary) << c.type;
        EXPECT_TRUE(e->isEditableEquipment());
        EXPECT_TRUE(Equipment::isValidEquipmentType(c.type));
    }
    EXPECT_EQ(Equipment::equipmentTypeLabelForType("barlowReducer"), "BARLOW OR FOCAL REDUCER");
    // Type names are matched exactly: a capital letter, a singular form or an empty string is not
    // a type, and the plural label for it is empty rather than a guess.
    for (const char* bad : {"Telescope", "binocular", ""}) {
        EXPECT_FALSE(Equipment::isValidEquipmentType(bad));
        EXPECT_EQ(Equipment::equipmentTypePluralLabelForType(bad), "");
    }
    // Creating an item does not check the type. An unknown one still yields a "Custom" item, only
    // with an empty summary, so a caller that cares has to ask isValidEquipmentType first.
    auto odd = Equipment::createUserEquipmentForType("mount");
    EXPECT_EQ(odd->detailTextLabel(), "");
    EXPECT_EQ(odd->make(), "Custom");
    EXPECT_EQ(unfetched("e-unfetched")->detailTextLabel(), "Fetching...");

    auto e = Equipment::createUserEquipmentForType("telescope");
    // Setting a property to nullopt removes it, which differs from storing 0, and the other
    // defaults of the item are left alone.
    e->setProperty_forKey(std::nullopt, "aperture");
    EXPECT_FALSE(e->propertyForKey("aperture"));
    EXPECT_EQ(e->focalLength(), 1200.0f);
}

// While a link is set, reads of name, make and properties go through to the catalogue item and
// writes are refused. The copy takes over the values but not the link, which is why it can be
// edited.
TEST_F(Records, LinkedEquipmentShowsItsCatalogueItemAndAnEditableCopyIsIndependent)
{
    auto catalogue = std::dynamic_pointer_cast<app::StaticEquipment>(cloud::Object::create("StaticEquipment"));
    // The catalogue item is filled as if a server reply had arrived. Its aperture of 203 differs
    // from the telescope default of 200, so the checks below can tell which of the two items
    // answered.
    catalogue->mergeFromServer({{"objectId", "static-8in"},
                                {"type", "telescope"},
                                {"name", "8in Dob"},
                                {"make", "Maker"},
                                {"properties", {{"aperture", 203.0}, {"focalLength", 1200.0}}}},
                               true);
    auto linked = Equipment::createUserEquipmentForType("telescope");
    // Applying a null catalogue item is allowed and leaves the equipment unlinked and editable.
    linked->setAndApplyStaticEquipment(nullptr);
    EXPECT_TRUE(linked->isEditableEquipment());
    linked->setAndApplyStaticEquipment(catalogue);
    EXPECT_FALSE(linked->isEditableEquipment());
    EXPECT_EQ(linked->name(), "8in Dob");
    EXPECT_EQ(linked->objectForKey("make"), "Maker");
    // The refused write only leaves a log line: the aperture stays 203, and neither the 50 nor the
    // item's own default of 200 shows through.
    linked->setAperture(50);
    EXPECT_EQ(linked->aperture(), 203.0f);
    EXPECT_TRUE(logged("Can't set a property on an Equipment item that references a static equipment item"));
    EXPECT_EQ(linked->detailTextLabel(), "Aperture = 203.0 mm, FL = 1200.0 mm");

    // The copy gets its values from the catalogue item by way of the link, and "(Copy) " is put
    // before the name. Setting 250 on it must reach neither the linked item nor the catalogue.
    auto copy = UserEquipment::editableCopyOf(*linked);
    EXPECT_EQ(copy->name(), "(Copy) 8in Dob");
    EXPECT_TRUE(copy->isEditableEquipment());
    EXPECT_EQ(copy->aperture(), 203.0f);
    copy->setAperture(250);
    EXPECT_EQ(copy->aperture(), 250.0f);
    EXPECT_EQ(linked->aperture(), 203.0f);

    // A link whose catalogue item has not arrived: own name, no properties.
    auto waiting = Equipment::createUserEquipmentForType("telescope");
    waiting->setName("Mine");
    // The link counts from the moment it is set, even while its target is unfetched. The aperture
    // therefore reads 0 and not the item's own default of 200, although the name falls back to the
    // item's own.
    waiting->setPointer("staticEquipment", cloud::Object::objectWithoutData("StaticEquipment", "static-later"));
    EXPECT_EQ(waiting->name(), "Mine");
    EXPECT_EQ(waiting->aperture(), 0.0f);
}

// Before removing an item, RemoveEquipment counts the observations and indicators that use it and
// refuses if it finds some. The links are by identity, so removing an item in use would leave
// records pointing at nothing.
TEST_F(Records, EquipmentInUseCannotBeDeleted)
{
    auto& profile = app::UserProfile::userProfile();
    auto scope = item("telescope", {}, "C8");
    profile.collectionForKey("telescopes").push_back(scope);
    auto jd = 2460000.5;
    // The three observations begin a day apart, too far for one to take over the equipment of the
    // one before, so the telescope is added to each by hand. The third is marked deleted, which
    // leaves the 2 logs named in the message.
    for (int i = 0; i < 3; ++i) {
        auto o = SkyObjectObservation::createObservationFor_session_observingList_julianDate(entry(1), nullptr, nullptr,
                                                                                             jd + i);
        o->addEquipment_saveImmediately(scope, false);
        if (i == 2) o->setObject("deleted", true);  // marked deleted: does not count
        profile.collectionForKey("observations").push_back(o);
    }
    auto fov = FOVIndicator::create();
    fov->setTelescope(scope);
    profile.collectionForKey("fovIndicators").push_back(fov);

    // The optional tells "not called yet" from "called": the wait ends once the callback has
    // stored a text, and a missing error is stored as an empty one so that the comparison fails
    // instead of the wait.
    std::optional<std::string> message;
    app::records::RemoveEquipment(profile, scope, [&](bool ok, const fnd::Error* error) {
        EXPECT_FALSE(ok);
        message = error ? error->message : "";
    });
    cloudtest::waitFor([&] { return message.has_value(); });
    EXPECT_EQ(*message,
              "Cannot Delete \u201cC8\u201d. It is still referenced by 2 Observation Logs and 1 FOV Indicators");
    // A refused removal must leave the collection as it was.
    EXPECT_EQ(profile.collectionForKey("telescopes").size(), 1u);
}

// --- Field-of-view indicators

TEST_F(Records, IndicatorFieldsFollowTheWorkedVectorsAndFirstPrinciples)
{
    // Worked through: 1000 / 25 gives a magnification of 40, 52 / 40 gives a field of 1.3 degrees,
    // and the 100 mm aperture over 40 gives an exit pupil of 2.5 mm.
    auto scope = item("telescope", {{"focalLength", 1000}, {"aperture", 100}});
    auto ep = item("eyepiece", {{"focalLength", 25}, {"apparentFOV", 52}});
    auto fov = FOVIndicator::create();
    fov->setTelescope(scope);
    fov->setEyepiece(ep);
    float w, h, x, y;
    fov->getFOVWidth_height_offsetX_offsetY(&w, &h, &x, &y);
    EXPECT_NEAR(w, 1.3f, 1e-6);
    // An eyepiece field is a circle, so only the width is filled and a height of 0 marks it as not
    // rectangular.
    EXPECT_EQ(h, 0.0f);
    EXPECT_FALSE(fov->isRectangular());
    EXPECT_EQ(fov->detailStr(), "FOV = 1.30\u00ba, Mag = 40.0x, EP = 2.5mm");
    // A factor of 2 doubles the magnification to 80 and so halves the field to 52 / 80 = 0.65
    // degrees.
    fov->setBarlowReducer(item("barlowReducer", {{"magnification", 2}}));
    float m, f1, f2;
    fov->mag_fov1_fov2(&m, &f1, &f2);
    EXPECT_NEAR(fov->getFOV(), 0.65f, 1e-6);
    EXPECT_FLOAT_EQ(m, 80.0f);
    // A Barlow linked but not fetched counts as 1.
    fov->setBarlowReducer(unfetched("barlow-later"));
    EXPECT_NEAR(fov->getFOV(), 1.3f, 1e-6);

    // Camera: the angle a sensor of x mm subtends at focal length F is 2 atan(x / 2F).
    auto sensor = [](double mm, double f) { return 2 * std::atan(mm / (2 * f)) * 180 / M_PI; };
    // The pixel size is in micrometres and the offset in millimetres: 1504 pixels of 10 make a
    // sensor 15.04 mm wide, 1000 of them make 10 mm. At 400 mm that is 2 atan(15.04 / 800), about
    // 2.154 degrees, by 1.432.
    auto cam = item("camera", {{"sensorWidthInPixels", 1504},
                               {"sensorHeightInPixels", 1000},
                               {"sensorPixelWidth", 10},
                               {"sensorPixelHeight", 10},
                               {"sensorOffsetX", 2}});
    auto imaging = FOVIndicator::create();
    imaging->setTelescope(item("telescope", {{"focalLength", 400}}));
    imaging->setCamera(cam);
    imaging->getFOVWidth_height_offsetX_offsetY(&w, &h, &x, &y);
    EXPECT_NEAR(w, 2.154, 5e-4);
    EXPECT_NEAR(h, 1.432, 5e-4);
    EXPECT_NEAR(w, sensor(15.04, 400), 1e-5);
    EXPECT_NEAR(x, sensor(2, 400), 1e-5);
    EXPECT_TRUE(imaging->isRectangular());
    // The reducer scales the focal length: 400 mm at 0.5 becomes 200 mm, and the width grows to 2
    // atan(15.04 / 400), about 4.31 degrees. The tangent makes this slightly less than twice the
    // earlier field.
    imaging->setBarlowReducer(item("barlowReducer", {{"magnification", 0.5}}));
    // The offsets may be passed as null when the caller does not want them.
    imaging->getFOVWidth_height_offsetX_offsetY(&w, &h, nullptr, nullptr);
    EXPECT_NEAR(w, sensor(15.04, 200), 1e-5);
    EXPECT_NEAR(h, sensor(10, 200), 1e-5);
    // For this camera field the single number from getFOV is the width, not the height or the
    // diagonal.
    EXPECT_EQ(imaging->getFOV(), w);

    // Zero focal lengths give no field rather than an infinite one.
    auto zero = FOVIndicator::create();
    zero->setTelescope(item("telescope", {{"focalLength", 0}}));
    zero->setCamera(item("camera", {}));
    EXPECT_EQ(zero->getFOV(), 0.0f);
    // With both focal lengths 0 the magnification would be 0 / 0, which is NaN in floating point
    // and would spread through every later sum; the answer has to stay 0.
    zero->setEyepiece(item("eyepiece", {{"focalLength", 0}}));
    EXPECT_EQ(zero->getFOV(), 0.0f);

    auto bino = FOVIndicator::create();
    // Binoculars state their field directly, so nothing is derived but the exit pupil, 50 / 10 = 5
    // mm. The expected text has one decimal for the field and two spaces before "Mag", unlike the
    // telescope form.
    bino->setBinoculars(item("binoculars", {{"fieldOfView", 6.5f}, {"magnification", 10}, {"aperture", 50}}, "10x50"));
    EXPECT_FLOAT_EQ(bino->getFOV(), 6.5f);
    EXPECT_EQ(bino->detailStr(), "FOV = 6.5\u00ba,  Mag = 10.0x, EP = 5.0mm");
    EXPECT_EQ(bino->descriptionStr(), "10x50");
}

// Each setter also clears the links that cannot go with the new one, so the order of the calls
// below matters: every step starts from the links the previous one left behind.
TEST_F(Records, IndicatorLinksKeepTheCombinationValid)
{
    auto fov = FOVIndicator::create();
    fov->makeCustomWithFOV(1);
    EXPECT_EQ(fov->fovLabel(), "1.0\u00b0");
    EXPECT_EQ(fov->detailStr(), "FOV = 1.0\u00ba");
    EXPECT_EQ(fov->descriptionStr(), "Custom Field of View");
    // A height above 0 is added to the label as a second figure. A negative one is kept out of the
    // label, though the indicator still counts as rectangular.
    fov->setCustomFOVHeight(0.5f);
    EXPECT_EQ(fov->fovLabel(), "1.0\u00b0 x 0.5\u00b0");
    fov->setCustomFOVHeight(-1);
    EXPECT_TRUE(fov->isRectangular());
    EXPECT_EQ(fov->fovLabel(), "1.0\u00b0");

    auto scope = item("telescope", {}, "Scope");
    auto cam = item("camera", {}, "Cam");
    auto ep = item("eyepiece", {}, "EP");
    fov->setTelescope(scope);
    // Linking a telescope leaves the custom field behind by itself; nobody has to switch it off.
    EXPECT_FALSE(fov->useCustomFOV());
    fov->setCamera(cam);
    fov->setGuideChip(item("camera", {}, "Guide"));
    fov->setBarlowReducer(item("barlowReducer", {}, "2x"));
    // The description lists telescope, camera and Barlow in that order. The guide chip is left out
    // although it is linked.
    EXPECT_EQ(fov->descriptionStr(), "Scope, Cam, 2x");
    fov->setCamera(ep);  // wrong type: stored as null, eyepiece link untouched
    EXPECT_TRUE(fov->objectForKey("camera").is_null());
    // Without the camera only telescope, guide chip and Barlow remain, which make no field, so the
    // indicator reads as off. Below, the camera is put back and the indicator switched on, so that
    // a later check can see it go off again.
    EXPECT_FALSE(fov->fovOn());
    fov->setCamera(cam);
    fov->setFovOn(true);

    fov->setBinoculars(item("binoculars", {}, "Bino"));
    // Binoculars stand alone: the four links of the telescope side must all be gone, and the
    // binoculars by themselves are a valid combination.
    for (const char* key : {"telescope", "camera", "guideChip", "barlowReducer"})
        EXPECT_FALSE(fov->pointerForKey(key)) << key;
    EXPECT_TRUE(fov->validEquipmentCombination());
    // The rule works both ways, so the telescope removes the binoculars. Their removal of the
    // camera is not undone, and a telescope with neither eyepiece nor camera is not valid.
    fov->setTelescope(scope);
    EXPECT_FALSE(fov->binoculars());
    EXPECT_FALSE(fov->validEquipmentCombination());
    EXPECT_FALSE(fov->fovOn());
    EXPECT_EQ(fov->descriptionStr(), "Choose Equipment...");
    EXPECT_EQ(fov->detailStr(), "Invalid Equipment Combination");

    fov->setEyepiece(ep);
    // Switching the custom field off when it is off already must not touch the links; only
    // switching it on clears them, all six.
    fov->setUseCustomFOV(false);
    EXPECT_TRUE(fov->eyepiece());
    fov->setUseCustomFOV(true);
    for (const char* key : {"telescope", "eyepiece", "camera", "guideChip", "binoculars", "barlowReducer"})
        EXPECT_FALSE(fov->pointerForKey(key)) << key;
    // All links are null at this point, and null still does not count as equipment in use: a null
    // argument must not match an empty link.
    EXPECT_FALSE(fov->usesEquipment(nullptr));
}

// Records are handed out in the order of the array and numbered without gaps. Indicators that are
// off are passed over, and a linked guide chip takes a record of its own straight after its
// indicator.
TEST_F(Records, TheChartGetsAtMostTenIndicatorRecords)
{
    auto scope = item("telescope", {{"focalLength", 500}});
    auto camera = item("camera", {});
    std::vector<FOVIndicator::Ptr> indicators;
    // The custom fields are 1, 2, ... 9 degrees wide, so the width of a record tells which
    // indicator filled it.
    for (int i = 0; i < 9; ++i) {
        auto f = FOVIndicator::create();
        f->makeCustomWithFOV(1.0f + i);
        indicators.push_back(f);
    }
    indicators[2]->setFovOn(false);  // off: takes no record
    auto guided = FOVIndicator::create();
    guided->setTelescope(scope);
    guided->setCamera(camera);
    guided->setGuideChip(item("camera", {{"sensorWidthInPixels", 100}}, "Guide"));
    guided->setFovOn(true);
    // All three parts are set to 0 so that the check below can prove the indicator's own colour
    // arrives, with no default put in place of black.
    guided->setColor(0, 0, 0);
    indicators.push_back(guided);
    auto late = FOVIndicator::create();
    late->makeCustomWithFOV(20);
    indicators.push_back(late);

    // Eight custom records, the guided indicator and its guide chip: the late one finds no room.
    TelescopeField fields[FOVIndicator::kMaxChartFields];
    size_t n = FOVIndicator::applyToTelescopeFields(indicators, fields, true);
    EXPECT_EQ(n, 10u);
    // The chart wants radians, while the indicators work in degrees.
    EXPECT_NEAR(fields[0].width, 1.0 * M_PI / 180, 1e-7);
    // The 3 degree indicator is off, so the 4 degree one moves up into the third record.
    EXPECT_NEAR(fields[2].width, 4.0 * M_PI / 180, 1e-7);
    EXPECT_STREQ(fields[0].label, "1.0\u00b0");
    // The eight custom indicators that are on fill records 0 to 7, the guided one gets 8 and its
    // guide chip 9. The 20 degree indicator would be the eleventh.
    EXPECT_NEAR(fields[8].width, guided->getFOV() * M_PI / 180, 1e-7);
    EXPECT_EQ(fields[8].red + fields[8].green + fields[8].blue, 0.0f);
    EXPECT_STREQ(fields[9].label, "Guide");

    indicators[2]->setFovOn(true);
    // Now the guided indicator takes the tenth record and its guide chip is not drawn.
    n = FOVIndicator::applyToTelescopeFields(indicators, fields, false);
    EXPECT_EQ(n, 10u);
    EXPECT_NEAR(fields[9].width, guided->getFOV() * M_PI / 180, 1e-7);
    EXPECT_STREQ(fields[9].label, "");

    // With room, the guide chip follows its indicator with the same colour.
    std::vector<FOVIndicator::Ptr> two = {guided, late};
    n = FOVIndicator::applyToTelescopeFields(two, fields, true);
    EXPECT_EQ(n, 3u);
    EXPECT_STREQ(fields[1].label, "Guide");
    EXPECT_NEAR(fields[2].width, 20 * M_PI / 180, 1e-6);
}

// --- Observations

TEST_F(Records, ObservationSettersRefuseOutOfRangeAndNaN)
{
    auto o = SkyObjectObservation::createObservationFor_session_observingList_julianDate(entry(1), nullptr, nullptr,
                                                                                         2460000.5);
    EXPECT_EQ(o->beginJD(), o->endJD());
    // Accepted values go in first, so that the checks after the loop can show that a refused call
    // leaves the old value in place and does not reset it to 0.
    o->setSeeing(3);
    o->setFaintestStar(5);
    o->setSkyQuality(20);
    // Comparisons with NaN are false, so a range check written as "below the minimum or above the
    // maximum" would let it pass.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        // The call is stored and not made while the table is built, so it runs inside the loop,
        // next to the check that carries its label.
        std::function<bool()> set;
        bool accepted;
    };
    // The refused values lie just outside the limits: seeing runs from 0 to 5, the faintest star
    // from 2 to 8 and the sky quality from 16 to 23.
    const Case cases[] = {
        {"seeing 6", [&] { return o->setSeeing(6); }, false},
        {"seeing -1", [&] { return o->setSeeing(-1); }, false},
        {"faintest 1.9", [&] { return o->setFaintestStar(1.9f); }, false},
        {"faintest NaN", [&] { return o->setFaintestStar(nan); }, false},
        {"faintest inf", [&] { return o->setFaintestStar(INFINITY); }, false},
        {"quality 15.99", [&] { return o->setSkyQuality(15.99f); }, false},
        {"quality 23.01", [&] { return o->setSkyQuality(23.01f); }, false},
        {"quality NaN", [&] { return o->setSkyQuality(nan); }, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.set(), c.accepted) << c.what;
    EXPECT_EQ(o->seeing(), 3);
    EXPECT_EQ(o->faintestStar(), 5.0f);
    EXPECT_EQ(o->skyQuality(), 20.0f);
    // The log text is matched letter by letter, so a change to the setter's message needs the same
    // change here.
    EXPECT_TRUE(
        logged("Attempting to set SkyObjectObservation.seeing to 6, which is outide its accepted range of "
               "min: 0 and max 5:"));
    // Both ends of each range are accepted, and for the faintest star and the sky quality so is 0,
    // although it lies below their minimum.
    for (float v : {2.0f, 8.0f, 0.0f}) EXPECT_TRUE(o->setFaintestStar(v)) << v;
    for (float v : {16.0f, 23.0f, 0.0f}) EXPECT_TRUE(o->setSkyQuality(v)) << v;
    for (int v : {0, 5}) EXPECT_TRUE(o->setSeeing(v)) << v;
    // A stored seeing out of its range, as a record from elsewhere may hold, reads as none.
    for (double stored : {1e300, -1e300, 6.0, -0.5}) {
        // Writing the field directly goes past the setter's check. Converting 1e300 to an int is
        // undefined in C++, so the getter has to compare the stored double with the range before
        // it converts.
        o->setObject("seeing", stored);
        EXPECT_EQ(o->seeing(), 0) << stored;
    }

    // A session field holding an explicit null must count as having no session.
    o->setObject("session", nullptr);
    EXPECT_TRUE(o->hasNoSession());
    EXPECT_FALSE(o->usesEquipment(nullptr));
}

// The factory searches the profile's observations for the one that ended last, at or before the
// new start and less than six hours earlier, and copies seeing, faintest star, sky quality and
// equipment from it. Creating an observation does not add it to the profile, so the test pushes
// those that are to be found.
TEST_F(Records, ANewObservationWithinSixHoursTakesOverConditionsAndEquipment)
{
    auto& observations = app::UserProfile::userProfile().collectionForKey("observations");
    const double end = 2460000.5;
    auto scope = item("telescope", {});
    auto ep = item("eyepiece", {});
    auto previous =
        SkyObjectObservation::createObservationFor_session_observingList_julianDate(entry(1), nullptr, nullptr, end);
    previous->setSeeing(4);
    previous->setFaintestStar(6.5f);
    previous->setSkyQuality(21);
    previous->setObject("comments", "windy");
    previous->addEquipment_saveImmediately(scope, false);
    previous->addEquipment_saveImmediately(ep, false);
    previous->addEquipment_saveImmediately(ep, false);  // no duplicate
    // An observation has no list for the type "mount", so this item must end up neither among the
    // telescopes nor among the eyepieces.
    previous->addEquipment_saveImmediately(Equipment::createUserEquipmentForType("mount"), false);
    EXPECT_EQ(previous->eyepieces().size(), 1u);
    observations.push_back(previous);
    // Same end, later in the array: the first one found stays.
    auto twin =
        SkyObjectObservation::createObservationFor_session_observingList_julianDate(entry(2), nullptr, nullptr, end);
    observations.push_back(twin);
    // Ends after the new observation: ignored.
    auto after = SkyObjectObservation::createObservationFor_session_observingList_julianDate(entry(3), nullptr, nullptr,
                                                                                             end + 1);
    // If this later observation were wrongly taken as the source, the new one would read 1 instead
    // of 4.
    after->setSeeing(1);
    observations.push_back(after);

    // That is 359 minutes, or about 0.2493 days, one minute inside the limit of 0.25.
    auto within = SkyObjectObservation::createObservationFor_session_observingList_julianDate(
        entry(4), nullptr, nullptr, end + (5 * 60 + 59) / 1440.0);
    EXPECT_EQ(within->seeing(), 4);
    EXPECT_EQ(within->faintestStar(), 6.5f);
    EXPECT_EQ(within->skyQuality(), 21.0f);
    EXPECT_EQ(within->scopes(), SkyObjectObservation::Items{scope});
    EXPECT_EQ(within->eyepieces(), SkyObjectObservation::Items{ep});
    // Comments belong to one object and are not carried over, unlike the conditions and the
    // equipment.
    EXPECT_TRUE(within->objectForKey("comments").is_null());

    // Exactly 0.25 days is already too late. Both dates are exact as doubles, so no rounding blurs
    // the limit. The observation made just before was not pushed; if it had been, this one would
    // start a minute after it and take over its values.
    auto atSix = SkyObjectObservation::createObservationFor_session_observingList_julianDate(entry(5), nullptr, nullptr,
                                                                                             end + 0.25);
    EXPECT_EQ(atSix->seeing(), 0);
    EXPECT_TRUE(atSix->scopes().empty());
}

TEST_F(Records, StoredEquipmentIsRestoredIntoTheListOfItsCurrentType)
{
    auto& profile = app::UserProfile::userProfile();
    auto a = item("telescope", {});
    auto b = item("telescope", {});
    auto o = SkyObjectObservation::createObservationFor_session_observingList_julianDate(entry(1), nullptr, nullptr,
                                                                                         2460000.5);
    // With no equipment the stored form is an empty object, not null.
    o->rebuildEquipmentStorage();
    EXPECT_EQ(o->objectForKey("equipment"), nlohmann::json::object());
    o->addEquipment_saveImmediately(a, false);
    o->addEquipment_saveImmediately(b, false);
    o->rebuildEquipmentStorage();
    // In the stored form each list name leads to an object whose keys are the positions, written
    // as text, and whose values are pointers. Lists that are empty do not appear.
    EXPECT_EQ(o->objectForKey("equipment"), nlohmann::json({{"scopes", {{"0", a->pointer()}, {"1", b->pointer()}}}}));

    // The storage still files this item under "scopes". Restoring goes by the type the item has
    // now, so it must move to the eyepieces. Only the first item is put into the profile; the
    // second is found all the same.
    b->setType("eyepiece");  // changed type since it was stored
    profile.collectionForKey("telescopes").push_back(a);
    o->rebuildFromEquipmentStorage(profile);
    EXPECT_EQ(o->scopes(), SkyObjectObservation::Items{a});
    EXPECT_EQ(o->eyepieces(), SkyObjectObservation::Items{b});

    // An entry that resolves to nothing is dropped with a log line.
    o->setObject("equipment",
                 {{"cameras", {{"0", {{"__type", "Pointer"}, {"className", "Equipment"}, {"objectId", "gone"}}}}}});
    o->rebuildFromEquipmentStorage(profile);
    EXPECT_TRUE(o->cameras().empty());
    EXPECT_TRUE(logged("ERROR: Could not restore equipment"));
}

// Copying swaps each stored pointer for the pointer to the matching copy. The copies carry the
// same names as their originals, so only the pointers show that the swap took place.
TEST_F(Records, CopiedObservationsReferToTheCopiesOfTheirEquipment)
{
    auto a = item("telescope", {}, "Scope A");
    auto b = item("eyepiece", {}, "EP B");
    auto stray = item("camera", {}, "Not copied");
    auto a2 = item("telescope", {}, "Scope A");
    auto b2 = item("eyepiece", {}, "EP B");
    auto o = SkyObjectObservation::createObservationFor_session_observingList_julianDate(entry(1), nullptr, nullptr,
                                                                                         2460000.5);
    for (const auto& e : {a, b, stray}) o->addEquipment_saveImmediately(e, false);
    // The copy is made from the stored "equipment" object and not from the lists in memory, so the
    // storage has to be written first.
    o->rebuildEquipmentStorage();
    // The two arrays run in parallel: the item at a position in the second is the copy of the item
    // at that position in the first. The camera is in neither.
    std::vector<cloud::Object::Ptr> from = {a, b}, to = {a2, b2};
    auto copy = o->copyProperty_forKey_withReferencesFrom_to(o->objectForKey("equipment"), "equipment", from, to);
    ASSERT_TRUE(copy);
    // Equipment without a copy is dropped, so that the new observation does not point at the old
    // user's item. Its list name stays behind with an empty object, whereas
    // rebuildEquipmentStorage would leave the name out.
    EXPECT_EQ(*copy, nlohmann::json({{"scopes", {{"0", a2->pointer()}}},
                                     {"eyepieces", {{"0", b2->pointer()}}},
                                     {"cameras", nlohmann::json::object()}}));
    EXPECT_TRUE(logged("ERROR: Could not copy equipment"));
}

// --- Observing lists

TEST_F(Records, ListPagingCountsAndTheImagingScheduleLimit)
{
    // The first 400 entries fit in the list itself and each further 400, begun or full, needs one
    // extra page: 800 entries need 1, 801 need 2.
    const std::pair<int, int> pages[] = {{0, 0}, {1, 0}, {400, 0}, {401, 1}, {800, 1}, {801, 2}, {1200, 2}, {1201, 3}};
    for (auto [n, needed] : pages) EXPECT_EQ(ObservingList::pagesNeeded(n), needed) << n;

    auto schedule = std::dynamic_pointer_cast<app::ImagingSchedule>(app::ZNPFObject::object("ImagingSchedule"));
    // An imaging schedule has no extra pages, so of these 450 entries only the first 400 can be
    // stored.
    for (int i = 0; i < 450; ++i) schedule->addSkyObject_saveImmediately(entry(i), false);
    bool done = false;
    schedule->prepareAuxToPersistForUserProfile_withBlock(app::UserProfile::userProfile(),
                                                          [&](bool, const fnd::Error*) { done = true; });
    // There is no wait: with nothing to save, the block must have been called before the method
    // returned.
    EXPECT_TRUE(done);
    EXPECT_EQ(schedule->objectForKey("skyObjects").size(), 400u);
    // Building the entries again from the stored form shows the loss: the last 50 are gone.
    schedule->buildSkyObjectArrayFromDictionaries();
    EXPECT_EQ(schedule->count(), 400);
}

TEST_F(Records, AddingEntriesSortingDuplicatesAndTheNeverSavedList)
{
    auto list = ObservingList::create();
    EXPECT_FALSE(list->addSkyObject_saveImmediately(nullptr, false));
    EXPECT_FALSE(list->addSkyObjectID_saveImmediately(nullptr, false));
    // The first and third places are the same on purpose. Adding does not remove duplicates, so
    // three places give three entries.
    SkyObjectID ids[3] = {place(10), place(11), place(10)};
    // A length of 0 and a null array are both refused with false, and the list stays empty.
    EXPECT_FALSE(list->addArrayOfSkyObjectIDs_withLength(ids, 0));
    EXPECT_FALSE(list->addArrayOfSkyObjectIDs_withLength(nullptr, 3));
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(list->addArrayOfSkyObjectIDs_withLength(ids, 3));
    EXPECT_EQ(list->count(), 3);
    EXPECT_FALSE(list->skyObjectsList()[0]->needsValidationInfo());
    EXPECT_TRUE(list->contains(entry(10).get()));
    SkyObjectID out[8];
    // The return value is the number of places written, 3, not the room for 8. They come out in
    // the order of adding, so the last one is the duplicate of the first.
    EXPECT_EQ(list->getArrayOfSkyObjectIDs_withLength(out, 8), 3);
    EXPECT_EQ(out[2].index, 10);

    // Sort type 0: by "sortOrder", renumbered.
    auto entries = list->skyObjectsList();
    // The vector holds pointers shared with the list, so these numbers are set on the list's own
    // entries.
    entries[0]->setSortOrder(5);
    entries[1]->setSortOrder(2);
    entries[2]->setSortOrder(9);
    auto sorted = list->sortedObjects();
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0], entries[1]);
    EXPECT_EQ(sorted[1], entries[0]);
    EXPECT_EQ(sorted[2], entries[2]);
    // Sorting replaces the numbers 2, 5 and 9 by the positions 0, 1 and 2, so the last entry ends
    // up with 2.
    EXPECT_EQ(sorted[2]->sortOrder(), 2);

    // Another sort type (the catalogue's sort: highest index first): each entry, duplicates
    // included, takes one place of the result.
    list->setSortType(2);
    sorted = list->sortedObjects();
    ASSERT_EQ(sorted.size(), 3u);
    // Index 11 comes first, followed by the two entries for index 10. They must be two different
    // entries for one place: matching the sorted places back by place alone could return the same
    // entry twice.
    EXPECT_EQ(sorted[0], entries[1]);
    EXPECT_NE(sorted[1], sorted[2]);
    EXPECT_EQ(sorted[1]->placeKey(), sorted[2]->placeKey());

    // Never saved: filter type 0 whatever is set.
    list->setFilterType(fnd::UserDefaults::standard(), 2);
    EXPECT_EQ(list->filterType(fnd::UserDefaults::standard()), 0);
}

TEST_F(Records, FiltersShowWhatWasObservedInThisListOrAnywhere)
{
    auto& observations = app::UserProfile::userProfile().collectionForKey("observations");
    auto list = ObservingList::create();
    // The object id makes this count as a saved list. Without one the filter type would read 0
    // whatever is set, and all the cases below would show the whole list.
    list->mergeFromServer({{"objectId", "list-filter"}}, false);
    auto other = ObservingList::create();
    for (uint16_t i : {1, 2, 3}) list->addSkyObject_saveImmediately(entry(i), false);
    // 1 observed in this list, 2 in another list, 3 never.
    observations.push_back(
        SkyObjectObservation::createObservationFor_session_observingList_julianDate(entry(1), nullptr, list, 2460000));
    observations.push_back(
        SkyObjectObservation::createObservationFor_session_observingList_julianDate(entry(2), nullptr, other, 2460000));
    // Sets the filter, checks that it reads back, and returns the indexes of the entries shown, in
    // their order.
    auto shown = [&](int filter) {
        list->setFilterType(fnd::UserDefaults::standard(), filter);
        EXPECT_EQ(list->filterType(fnd::UserDefaults::standard()), filter);
        std::vector<int> indexes;
        for (const auto& e : list->sortedAndFilteredObjects(app::UserProfile::userProfile()))
            indexes.push_back(std::stoi(e->parseDict()["index"].get<std::string>()));
        return indexes;
    };
    // Filter 0 shows everything, 1 what was observed in this list, 2 what was not observed in this
    // list, and 3 what was observed nowhere. Object 2, observed only in the other list, is what
    // separates 2 from 3.
    EXPECT_EQ(shown(0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(shown(1), (std::vector<int>{1}));
    EXPECT_EQ(shown(2), (std::vector<int>{2, 3}));
    EXPECT_EQ(shown(3), (std::vector<int>{3}));
    // Only the observation made in this list belongs to it; the one from the other list is not
    // counted.
    EXPECT_EQ(list->getObservations(app::UserProfile::userProfile()).size(), 1u);
}

TEST_F(Records, RebuildOrdersEntriesBySortOrderWhateverTheirPageAndKey)
{
    auto list = ObservingList::create();
    // The sort orders are spread so that neither the keys nor the pages give the right order:
    // index 30 has key 0 but order 3, index 10 has key 1 and counts as 0, and index 20 sits on the
    // extra page with order 1.
    nlohmann::json first = nlohmann::json::object();
    first["0"] = {{"file", "2"}, {"region", "7"}, {"index", "30"}, {"sortOrder", 3}};
    first["1"] = {{"file", "2"}, {"region", "7"}, {"index", "10"}};  // no sortOrder: counts as 0
    // Something that is not an object is skipped and does not stop the rest from being read, so
    // three entries come out.
    first["2"] = "not an entry";
    list->setObject("skyObjects", first);
    auto page = std::dynamic_pointer_cast<app::ObservingListAux>(app::ZNPFObject::object("ObservingListAux"));
    page->setPointer("observingList", list);
    // Keys on the extra pages go on from those of the list, so the first one after a full list of
    // 400 is "400". The page is found through the profile's collection and its pointer back to the
    // list.
    page->setObject("skyObjects", {{"400", {{"file", "2"}, {"region", "7"}, {"index", "20"}, {"sortOrder", 1}}}});
    app::UserProfile::userProfile().collectionForKey("observingListAuxLists").push_back(page);
    list->buildSkyObjectArrayFromDictionaries();
    auto entries = list->skyObjectsList();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]->parseDict()["index"], "10");
    EXPECT_EQ(entries[1]->parseDict()["index"], "20");
    EXPECT_EQ(entries[2]->parseDict()["index"], "30");
    // The entries are renumbered without gaps: 0, 1, 3 becomes 0, 1, 2.
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i]->sortOrder(), long(i));
    EXPECT_FALSE(list->shouldRebuildSkyObjectsFromAux());
}

TEST_F(Records, SignedOutAListAndItsPagesAreKeptInTheLocalDatastore)
{
    auto& profile = app::UserProfile::userProfile();
    auto list = ObservingList::create();
    list->setTitle("Offline");
    // 801 is the smallest number that needs two extra pages, so both borders, after entry 400 and
    // after entry 800, are crossed.
    for (int i = 0; i < 801; ++i) list->addSkyObject_saveImmediately(entry(static_cast<uint16_t>(i)), false);
    std::optional<bool> added;
    app::records::AddObservingList(profile, list, [&](bool ok, const fnd::Error*) { added = ok; });
    cloudtest::waitFor([&] { return added.has_value(); });
    ASSERT_TRUE(added.value_or(false));
    // No server has given the list an id, so the local copy is the only one.
    EXPECT_TRUE(list->objectId().empty());

    // A restarted program reads the pinned list and pages back.
    list.reset();
    cloud::Object::forgetAllInstances();
    clearProfile();
    // Reads the records of a class from the pin that carries the same name as the class. The
    // callback writes to locals through references, hence the wait before returning.
    auto pinned = [](const char* className) {
        std::vector<cloud::Object::Ptr> found;
        bool done = false;
        cloud::Query query(className);
        query.fromPinWithName(className);
        query.findObjectsInBackground([&](const auto& records, const fnd::Error*) {
            found = records;
            done = true;
        });
        cloudtest::waitFor([&] { return done; });
        return found;
    };
    auto lists = pinned("ObservingList");
    ASSERT_EQ(lists.size(), 1u);
    auto reloaded = std::dynamic_pointer_cast<ObservingList>(lists[0]);
    // The list goes into the profile before its pages do, because the pages point back at it.
    profile.collectionForKey("observingLists").push_back(reloaded);
    reloaded->finalizeForUserProfile(profile);
    for (const auto& page : pinned("ObservingListAux")) {
        profile.collectionForKey("observingListAuxLists").push_back(app::ZNPFObject::cast(page));
        app::ZNPFObject::cast(page)->finalizeForUserProfile(profile);
    }
    // This comes after the loop so that it sees all the pages at once; the entries are read only
    // afterwards.
    app::ZNPFObjectClass::named("ObservingListAux").refreshLoadedObjectsForUserProfile(profile);
    auto entries = reloaded->skyObjectsList();
    ASSERT_EQ(entries.size(), 801u);
    // The index is stored as text, hence the conversion. A failure stops at the first wrong entry
    // instead of reporting the hundreds that would follow it.
    for (int i = 0; i < 801; ++i) ASSERT_EQ(entries[i]->parseDict()["index"], std::to_string(i)) << i;
}

// --- The shared list repository

std::shared_ptr<app::StaticObservingList> shared(nlohmann::json fields)
{
    auto r = std::dynamic_pointer_cast<app::StaticObservingList>(cloud::Object::create("StaticObservingList"));
    // A fresh id for each call keeps the shared lists apart as separate records. The fields were
    // passed by value, so the caller's JSON does not gain the id.
    fields["objectId"] = cloudtest::uniqueName("static");
    r->mergeFromServer(fields, true);
    return r;
}

TEST_F(Records, RepositoryShowsFoldersFirstAndOpensThemOneLevelDeep)
{
    app::ObservingListRepository repository(app::UserProfile::userProfile());
    std::vector<cloud::Object::Ptr> records = {
        shared({{"title", "A"}, {"listDescription", "  first\t\n"}}),
        shared({{"title", "Caldwell"}, {"isAGroup", true}}),
        shared({{"title", "C 1"}, {"parentGroupName", "Caldwell"}}),
        shared({{"title", "M"}}),
        shared({{"title", "Messier"}, {"isAGroup", true}}),
        shared({{"title", "Orphan"}, {"parentGroupName", "Nowhere"}}),
    };
    // The query answers at once from the array above, so the lists can be checked right after
    // refreshLists without a wait.
    repository.setQuery([&](cloud::Object::ObjectsBlock block) { block(records, nullptr); });
    repository.refreshLists();
    auto titles = [&] {
        std::vector<std::string> t;
        for (const auto& r : repository.currentLists()) t.push_back(app::ObservingListRepository::rowTitle(*r));
        return t;
    };
    // Groups come first, then single lists. A list with a parent group is not shown at the top
    // level, and that also holds for "Orphan", whose group does not exist.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Caldwell", "Messier", "A", "M"}));
    // Only the white space at the front is trimmed; the tab and the line break at the end stay.
    EXPECT_EQ(app::ObservingListRepository::rowSubtitle(*repository.currentLists()[2]), "first\t\n");
    // Row 0 is the group "Caldwell". Opening it changes the title and leaves only the lists that
    // name it as their parent.
    repository.selectRow(0);
    EXPECT_EQ(repository.navigationTitle(), "Caldwell");
    EXPECT_EQ(titles(), (std::vector<std::string>{"C 1"}));
    repository.backTouched();
    EXPECT_EQ(repository.navigationTitle(), "Observing List Repository");

    std::vector<std::string> alerts;
    repository.setAlert([&](const std::string& title, const std::string&) { alerts.push_back(title); });
    repository.setQuery([](cloud::Object::ObjectsBlock block) {
        fnd::Error e;
        e.message = "down";
        // The error lives on the stack of this function, so the pointer is good only during the
        // call to the block.
        block({}, &e);
    });
    repository.refreshLists();
    // A failed query empties the display instead of leaving the old lists in place.
    EXPECT_TRUE(repository.currentLists().empty());
    repository.setOffline(true);
    repository.refreshLists();
    // The two refreshes, one with a failing query and one offline, raise a single alert between
    // them.
    EXPECT_EQ(alerts, (std::vector<std::string>{"Observing List Repository"}));
}

TEST_F(Records, ADamagedSharedListIsRefusedAndTheUserListsStay)
{
    auto& lists = app::UserProfile::userProfile().collectionForKey("observingLists");
    auto mine = ObservingList::create();
    mine->setTitle("Mine");
    lists.push_back(mine);
    app::ObservingListRepository repository(app::UserProfile::userProfile());
    repository.setFetcher([](const auto& r, cloud::Object::ObjectBlock block) { block(r, nullptr); });
    std::vector<std::pair<std::string, std::string>> alerts;
    repository.setAlert([&](const std::string& t, const std::string& m) { alerts.emplace_back(t, m); });

    // The four kinds of damage: no object at all, one unreadable entry beside a good one, a key
    // that is not a number, and an entry that is not an object. The second shows that one bad
    // entry is enough to refuse the whole list.
    const nlohmann::json damaged[] = {
        "a text",
        {{"0", {{"file", "2"}, {"region", "7"}, {"index", "1"}}}, {"1", {{"file", "x"}, {"index", "2"}}}},
        {{"first", {{"file", "2"}, {"region", "7"}, {"index", "1"}}}},
        {{"0", 42}},
    };
    for (const auto& skyObjects : damaged) {
        std::optional<bool> result;
        repository.addStaticListToUserData(shared({{"title", "Broken"}, {"skyObjects", skyObjects}}),
                                           [&](bool ok) { result = ok; });
        // A refusal is reported before the call returns, because nothing has to be saved; the
        // accepted import further down needs a wait.
        ASSERT_TRUE(result.has_value()) << skyObjects.dump();
        EXPECT_FALSE(*result);
        EXPECT_EQ(alerts.back().first, "Could Not Import List: Broken");
        EXPECT_NE(alerts.back().second.find("damaged"), std::string::npos) << alerts.back().second;
    }
    // None of the refused lists left a partial copy behind.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], mine);

    // A sound list is copied, its entries validated (one is not in the catalogues but is kept),
    // and copying it again gives a second list of the same title.
    nlohmann::json good = {{"0", {{"file", "2"}, {"region", "7"}, {"index", "1"}, {"sortOrder", 0}}},
                           {"1", {{"file", "999"}, {"region", "7"}, {"index", "2"}, {"sortOrder", 1}}}};
    auto source = shared({{"title", "Good"}, {"skyObjects", good}});
    for (int copy = 0; copy < 2; ++copy) {
        std::optional<bool> result;
        repository.addStaticListToUserData(source, [&](bool ok) { result = ok; });
        cloudtest::waitFor([&] { return result.has_value(); });
        EXPECT_TRUE(*result);
    }
    // The user's own list plus two copies: importing does not look for a list of the same title.
    ASSERT_EQ(lists.size(), 3u);
    auto copied = std::dynamic_pointer_cast<ObservingList>(lists[1]);
    EXPECT_EQ(copied->title(), "Good");
    ASSERT_EQ(copied->count(), 2);
    EXPECT_TRUE(copied->skyObjectsList()[0]->isValid());
    EXPECT_FALSE(copied->skyObjectsList()[1]->isValid());
    EXPECT_EQ(alerts.back().second, "The observing list \"Good\" has been successfully imported");
}

// --- Coview statistics

// The lists come from the record's keys with their observer counts; an entry's circle scale runs
// from 1.0 (least observed) to 2.5 (most observed) within its own list.
TEST_F(Records, StatisticsListsCountObserversAndScaleEntriesWithinTheirList)
{
    using app::ObservingStatusStatistics;
    // Builds an entry as the record stores it. The count may be text, a number or, with nullopt,
    // absent, so that each form can be tested.
    const auto stored = [](uint16_t index, std::optional<nlohmann::json> count) {
        nlohmann::json dict = entry(index)->parseDict();
        if (count) dict["observerCount"] = *count;
        return dict;
    };
    auto statistics = std::make_shared<ObservingStatusStatistics>();
    statistics->setObject("totalActiveObservers", 42.0);
    // Counts 1, 6 and 11 give the bounds 1 and 11, so the middle entry scales to 1 + 1.5 * (6 - 1)
    // / (11 - 1) = 1.75.
    statistics->setObject("activeObservations",
                          nlohmann::json::array({stored(1, "1"), stored(2, "6"), stored(3, "11")}));
    // With equal counts the range is 0 and the division would be 0 / 0; such entries get 1.0
    // instead.
    statistics->setObject("hourlyObservations", nlohmann::json::array({stored(4, "5"), stored(5, "5")}));
    // A missing count counts 0 (and becomes the minimum); a negative or unreadable one too.
    statistics->setObject("dailyObservations",
                          nlohmann::json::array({stored(6, "9"), stored(7, std::nullopt), stored(8, "-30"),
                                                 stored(9, "many"), stored(10, 4)}));
    // Setting the fields does not build the lists; this call does, and works out the bounds of
    // each list on the way.
    statistics->rebuildFromParseObject();
    EXPECT_DOUBLE_EQ(statistics->totalActiveObservers(), 42);

    const auto active = statistics->activeSkyObjects();
    ASSERT_EQ(active->size(), 3u);
    SkyObjectID id{};
    ASSERT_TRUE((*active)[1]->getSkyObjectIDWithoutValidating(&id));
    EXPECT_EQ(id.index, 2);
    struct Case {
        const char* what;
        // The list is held by its shared pointer and not copied, because the scaling recognises a
        // list by its identity.
        ObservingStatusStatistics::EntriesPtr list;
        size_t at;
        int64_t count;
        std::string text;
        float scale;
    };
    const auto hourly = statistics->hourlySkyObjects();
    const auto daily = statistics->dailySkyObjects();
    const Case cases[] = {
        {"least observed", active, 0, 1, "1", 1.0f},
        {"in between", active, 1, 6, "6", 1.75f},
        {"most observed", active, 2, 11, "11", 2.5f},
        {"equal counts", hourly, 1, 5, "5", 1.0f},
        {"no count", daily, 1, 0, "", 1.0f},
        {"negative count", daily, 2, 0, "-30", 1.0f},
        {"unreadable count", daily, 3, 0, "many", 1.0f},
        {"a number", daily, 4, 4, "4", 1.0f + 1.5f * 4 / 9},
        {"daily's most observed", daily, 0, 9, "9", 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const app::SkyObjectDictionary* e = (*c.list)[c.at].get();
        EXPECT_EQ(ObservingStatusStatistics::userCountForDictionary(e), c.count);
        EXPECT_EQ(ObservingStatusStatistics::userCountStringForDictionary(e), c.text);
        EXPECT_FLOAT_EQ(statistics->userCountScalingForDictionary_fromArray(e, c.list), c.scale);
    }
    // Asked with a list that is not one of the record's own, every entry gets 1.0.
    auto copy = std::make_shared<const ObservingStatusStatistics::Entries>(*active);
    // The copy has the same contents but is another vector. With the record's own list this entry,
    // the most observed, would get 2.5.
    EXPECT_FLOAT_EQ(statistics->userCountScalingForDictionary_fromArray((*active)[2].get(), copy), 1.0f);
    EXPECT_EQ(ObservingStatusStatistics::userCountForDictionary(nullptr), 0);

    // Empty lists keep their starting bounds.
    auto empty = std::make_shared<ObservingStatusStatistics>();
    empty->rebuildFromParseObject();
    EXPECT_TRUE(empty->activeSkyObjects()->empty());
    // Counts below 0 read as 0, so a minimum of -1 cannot come from an entry: it tells an empty
    // list from one whose lowest count is 0.
    EXPECT_EQ(empty->activeBounds().minimum, -1);
    EXPECT_EQ(empty->activeBounds().maximum, 0);
}

// The profile follows the statistics (with the server only; a failed read ends the following);
// a version it holds comes back as this record class with its lists built, until stopping
// forgets it.
TEST_F(Records, FollowedStatisticsComeBackWithTheirListsUntilStopped)
{
    using Statistics = app::ObservingStatusStatistics;
    app::UserProfile& profile = app::UserProfile::userProfile();
    // Starts the following, waits for its completion and returns success with the error code, 0
    // meaning no error. The completion must come exactly once; if it never comes, the result is
    // false with -1.
    const auto follow = [&] {
        std::optional<std::pair<bool, long>> outcome;
        profile.beginFollowingObservingStatusStatisticsWithBlock([&](bool ok, const fnd::Error* error) {
            EXPECT_FALSE(outcome.has_value()) << "completed twice";
            outcome = std::pair{ok, error ? error->code : 0L};
        });
        EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return outcome.has_value(); }, 30));
        return outcome.value_or(std::pair{false, -1L});
    };
    // While the profile does not count as connected, the request is turned down with its own code,
    // -999, and no query is left marked as running.
    EXPECT_EQ(follow(), (std::pair{false, -999L}));
    EXPECT_FALSE(profile.queryingForObservingStatusStatistics());

    // The server is said to answer, but nothing listens: the read fails and the following ends.
    profile.setParseServerConnected(true);
    const auto [ok, code] = follow();
    EXPECT_FALSE(ok);
    // Only "some error" is checked, since the code of a failed connection depends on how it
    // failed.
    EXPECT_NE(code, 0);
    EXPECT_FALSE(profile.queryingForObservingStatusStatistics());

    // A version as the profile holds it after a read: the lists are built when first asked for.
    auto record = std::make_shared<Statistics>();
    nlohmann::json dict = entry(4)->parseDict();
    dict["observerCount"] = "7";
    record->setObject("activeObservations", nlohmann::json::array({dict}));
    profile.updateObservingStatusStatistics(record);
    ASSERT_TRUE(Statistics::hasObservingStatusStatistics(profile));
    ASSERT_EQ(Statistics::observingStatusStatistics(profile)->activeSkyObjects()->size(), 1u);
    // The count was stored as the text "7"; that it appears as the maximum shows the list was
    // built without this test calling rebuildFromParseObject.
    EXPECT_EQ(Statistics::observingStatusStatistics(profile)->activeBounds().maximum, 7);
    // Without the server the statistics do not count as held.
    profile.setParseServerConnected(false);
    EXPECT_FALSE(Statistics::hasObservingStatusStatistics(profile));
    profile.setParseServerConnected(true);

    // Beginning stops first, so a read that fails leaves nothing held.
    EXPECT_FALSE(follow().first);
    EXPECT_FALSE(Statistics::hasObservingStatusStatistics(profile));
    // The record class offers the same update as a static function taking the profile; it must
    // leave the statistics held just as the profile's own method did.
    Statistics::updateObservingStatusStatistics(profile, record);
    EXPECT_TRUE(Statistics::hasObservingStatusStatistics(profile));
    bool stopped = false;
    // Stopping completes before the call returns, so the flag can be checked straight away. It
    // forgets the held record although the profile still counts as connected.
    profile.stopFollowingObservingStatusStatisticsWithBlock(
        [&](bool done, const fnd::Error* error) { stopped = done && !error; });
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(Statistics::hasObservingStatusStatistics(profile));
    // The profile is shared by the whole program, so the flag has to be put back, or a later test
    // would start out connected.
    profile.setParseServerConnected(false);
}

}  // namespace
