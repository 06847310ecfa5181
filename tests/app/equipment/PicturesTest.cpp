// Pictures of the equipment screens by day and in night vision, in build/pictures/equipment/:
// the scope display list, the indicator editor, both pickers, My Equipment and one editor per
// type. At night every pixel must be red on black.
#include "EquipmentFixture.h"

#include "NightVisionPicture.h"

#include <EquipmentEditViewController.h>
#include <EquipmentPickerViewController.h>
#include <EquipmentUserListViewController.h>
#include <FOVIndicatorEditViewController.h>
#include <FOVIndicatorsViewController.h>
#include <SkyObjectDictionary.h>
#include <SkyObjectObservation.h>

using namespace equipmenttest;

namespace {

// The bool parameter is true for night vision. It decides both the theme that SetUp ends with and
// the pixel check in take, so each test body runs once by day and once by night.
class Pictures : public EquipmentFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        EquipmentFixture::SetUp();
        // A skip in the base SetUp only returns from that function; without this check the items
        // below would be built on a fixture that was not set up.
        if (IsSkipped()) return;
        scope = addItem("telescope", {{"focalLength", 1000}, {"aperture", 100}}, "Refractor 100");
        eyepiece = addItem("eyepiece", {{"focalLength", 25}, {"apparentFOV", 52}}, "Plossl 25");
        camera = addItem("camera", {}, "Mono 1600");
        addItem("binoculars", {}, "10x50");
        addItem("barlowReducer", {{"magnification", 0.5f}}, "Reducer");
        auto fov = app::FOVIndicator::create();
        fov->makeCustomWithFOV(1);
        // With the custom size off, the field comes from the equipment: 1000 / 25 gives 40x, 52 /
        // 40 a field of 1.30 degrees and 100 / 40 an exit pupil of 2.5 mm.
        fov->setUseCustomFOV(false);
        fov->setTelescope(scope);
        fov->setEyepiece(eyepiece);
        // The tests open indicators by row: row 0 has to be this one and row 1 the 1.0 x 0.5
        // rectangle added below.
        fov->setObject("sortOrder", 0);
        profile().addFOVIndicator_withBlock(fov, nullptr);
        addIndicator(1.0f, 0.5f);
        settle();
        if (GetParam()) useTheme(kit::AppTheme::kNightVision);
    }
    // The picture of what the stack shows; at night it must be red on black.
    void take(const std::string& name)
    {
        picture(name, GetParam());
        // An EXPECT lets the remaining pictures be taken after a failure, and the name tells which
        // one has the wrong pixels.
        if (GetParam()) EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(stack->grab().toImage())) << name;
    }
    app::UserEquipment::Ptr scope, eyepiece, camera;
};

TEST_P(Pictures, ScopeDisplayEditorAndPickers)
{
    auto* list = open<equipment::FOVIndicatorsViewController>();
    take("scope-display");
    list->openIndicator(0);
    settle();
    auto* editor = top<equipment::FOVIndicatorEditViewController>();
    ASSERT_NE(editor, nullptr);
    take("indicator-editor");
    editor->openEquipmentPicker();
    settle();
    auto* picker = top<equipment::EquipmentPickerViewController>();
    ASSERT_NE(picker, nullptr);
    take("picker-indicator");
    picker->showPickerForType("camera", true);
    take("picker-cameras");
    // Three pops take away the camera picker, the equipment picker and the editor, so that the
    // list is on top again before its second indicator is opened.
    stack->popViewController();
    stack->popViewController();
    stack->popViewController();
    settle();
    list->openIndicator(1);
    take("indicator-editor-rectangle");
}

TEST_P(Pictures, ObservationPickerMyEquipmentAndEditors)
{
    SkyObjectID id{};
    id.file = 2;
    id.index = 1;
    auto observation = app::SkyObjectObservation::createObservationFor_session_observingList_julianDate(
        app::SkyObjectDictionary::initWithSkyObjectID(id), nullptr, nullptr, 2460000.5);
    // The picker is thus drawn for an observation that already has one item.
    observation->addEquipment_saveImmediately(scope, false);
    auto* picker = open<equipment::EquipmentPickerViewController>();
    picker->setObservation(observation);
    take("picker-observation");
    close();
    auto* list = open<equipment::EquipmentUserListViewController>();
    take("my-equipment");
    // The names follow the section order of My Equipment. SetUp adds one item of each type, so row
    // 0 exists in all five sections.
    const char* names[] = {"editor-telescope", "editor-eyepiece", "editor-binoculars", "editor-camera",
                           "editor-barlow"};
    for (int section = 0; section < 5; ++section) {
        list->openItem(section, 0);
        settle();
        take(names[section]);
        stack->popViewController();
        settle();
    }
}

INSTANTIATE_TEST_SUITE_P(DayAndNight, Pictures, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Night" : "Day"; });

}  // namespace
