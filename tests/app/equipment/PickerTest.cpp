// The equipment pickers for an indicator and for an observation: their sections, the guide-chip
// slot, an item chosen twice, the empty-section and empty-type texts, the validity box, and what
// leaving saves.
#include "EquipmentFixture.h"

#include <EquipmentEditViewController.h>
#include <EquipmentPickerViewController.h>
#include <KVRoundedButton.h>
#include <KVTableView.h>
#include <KVTextField.h>
#include <SkyObjectDictionary.h>
#include <SkyObjectObservation.h>

#include <QFrame>
#include <QLabel>

using namespace equipmenttest;
using equipment::EquipmentPickerSingleTypeViewController;
using equipment::EquipmentPickerViewController;
using equipment::ListRow;

namespace {

// Opens the picker for an indicator or an observation, chooses equipment directly or through the
// list of one type, and checks both sides of each choice: the slot in the record and the rows the
// page's model shows for it. Rows are told apart by kind and section, with a header for each
// section, a record row for a chosen item and a footer for an empty section. A list of one type is
// pushed above the picker and popped once something is picked, so settle() has to run before the
// top page is looked up.
class Pickers : public EquipmentFixture {
protected:
    // The picker for a record, on a stack of its own.
    EquipmentPickerViewController* openPicker(const app::FOVIndicator::Ptr& fov,
                                              const std::shared_ptr<app::SkyObjectObservation>& observation = nullptr)
    {
        // The page is opened first and given its record afterwards. Null records are skipped, so a
        // test passes just the one it is about.
        auto* picker = open<EquipmentPickerViewController>();
        if (fov) picker->setFovIndicator(fov);
        if (observation) picker->setObservation(observation);
        settle();
        return picker;
    }
    // The rows are returned as copies in model order, so they stay as they were when the model
    // changes after a later pick.
    static std::vector<ListRow> rowsOf(const equipment::SectionedListPage& page, ListRow::Kind kind, int section)
    {
        std::vector<ListRow> rows;
        for (const ListRow& row : page.model()->rows())
            if (row.kind == kind && row.section == section) rows.push_back(row);
        return rows;
    }
    static int headers(const equipment::SectionedListPage& page)
    {
        int n = 0;
        for (const ListRow& row : page.model()->rows()) n += row.kind == ListRow::Kind::Header;
        return n;
    }
    // Makes a new observation at each call and does not put it into the profile's collection.
    static std::shared_ptr<app::SkyObjectObservation> observation()
    {
        SkyObjectID id{};
        id.file = 2;
        id.index = 1;
        std::snprintf(id.name, sizeof id.name, "Star 1");
        return app::SkyObjectObservation::createObservationFor_session_observingList_julianDate(
            app::SkyObjectDictionary::initWithSkyObjectID(id), nullptr, nullptr, 2460000.5);
    }
    static app::FOVIndicator::Ptr equipmentIndicator()
    {
        auto fov = app::FOVIndicator::create();
        fov->makeCustomWithFOV(1);
        // Without this the field would be the custom 1° set on the line before; switched off, it
        // comes from the chosen equipment.
        fov->setUseCustomFOV(false);
        fov->setFovOn(false);
        return fov;
    }
};

TEST_F(Pickers, AnIndicatorHasSixSectionsAGuideChipSlotAndAValidityBox)
{
    auto scope = addItem("telescope", {{"focalLength", 1000}, {"aperture", 100}}, "Refractor");
    auto eyepiece = addItem("eyepiece", {{"focalLength", 25}, {"apparentFOV", 52}}, "Plossl");
    auto camera = addItem("camera", {}, "Guider");
    auto fov = equipmentIndicator();
    auto* picker = openPicker(fov);
    EXPECT_EQ(headers(*picker), 6);
    // With nothing chosen, each of the six sections has exactly one footer.
    for (int s = 0; s < 6; ++s) {
        const auto footer = rowsOf(*picker, ListRow::Kind::Footer, s);
        ASSERT_EQ(footer.size(), 1u);
        EXPECT_EQ(footer[0].text, "[None Chosen]");
        EXPECT_EQ(footer[0].height, 40);
    }

    // A telescope alone gives no field, so the box stays red until an eyepiece joins it.
    picker->equipmentPicked(scope);
    EXPECT_FALSE(picker->fovWarningValid());
    EXPECT_EQ(picker->fovWarningLabel()->text(),
              "A valid FOV indicator needs at least a Telescope and Eyepiece/Camera, or a Binocular/Finderscope.");
    EXPECT_TRUE(picker->fovWarningView()->styleSheet().contains("#ff0000"));
    picker->equipmentPicked(eyepiece);
    EXPECT_TRUE(picker->fovWarningValid());
    // 1000 mm / 25 mm gives a magnification of 40, 52° / 40 gives a field of 1.30°, and the 100 mm
    // aperture / 40 gives an exit pupil of 2.5 mm.
    EXPECT_EQ(picker->fovWarningLabel()->text().toStdString(), "FOV = 1.30\u00ba, Mag = 40.0x, EP = 2.5mm");
    EXPECT_TRUE(picker->fovWarningView()->styleSheet().contains("#00c800"));

    // A camera from the guide-chip section fills only that slot, and goes from it alone.
    picker->showPickerForType("camera", true);
    settle();
    auto* list = top<EquipmentPickerSingleTypeViewController>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), "Cameras");
    list->pickIndex(0);
    settle();
    EXPECT_EQ(stack->topViewController(), picker);
    EXPECT_EQ(fov->guideChip(), camera);
    EXPECT_EQ(fov->camera(), nullptr);
    EXPECT_EQ(fov->eyepiece(), eyepiece);
    ASSERT_EQ(rowsOf(*picker, ListRow::Kind::Record, EquipmentPickerViewController::kGuideChipSection).size(), 1u);
    EXPECT_TRUE(rowsOf(*picker, ListRow::Kind::Record, 4).empty());
    // Removal takes the same flag, which names the slot to empty; the eyepiece must stay.
    picker->equipmentRemoved(camera, true);
    EXPECT_EQ(fov->guideChip(), nullptr);
    EXPECT_EQ(fov->eyepiece(), eyepiece);
}

TEST_F(Pickers, AnObservationHasFiveSectionsAndKeepsAnItemOnce)
{
    auto eyepiece = addItem("eyepiece", {{"focalLength", 10}, {"apparentFOV", 70}}, "Wide");
    auto obs = observation();
    auto* picker = openPicker(nullptr, obs);
    EXPECT_EQ(headers(*picker), 5);
    // No warning box is drawn into the first row (the first header's).
    const QModelIndex first = picker->model()->index(0);
    // The first row has to use the same delegate as ordinary rows, not one of its own.
    EXPECT_EQ(picker->tableView()->itemDelegateForIndex(first), picker->rowDelegate());
    picker->equipmentPicked(eyepiece);
    // The second pick neither adds a duplicate nor takes the item out again; both the rows and the
    // observation keep one.
    picker->equipmentPicked(eyepiece);
    const auto rows = rowsOf(*picker, ListRow::Kind::Record, 1);
    ASSERT_EQ(rows.size(), 1u);
    // The item was given no maker, and the row shows "Custom" in front of its name.
    EXPECT_EQ(rows[0].text, "Custom Wide");
    EXPECT_EQ(rows[0].detail.toStdString(), "AFOV = 70\u00ba, FL = 10.0 mm");
    EXPECT_EQ(obs->eyepieces().size(), 1u);
}

TEST_F(Pickers, ATypeWithoutItemsSaysNoneAvailable)
{
    auto* picker = openPicker(equipmentIndicator());
    // Section 2 holds the binoculars, and the profile has none, so the list opens empty.
    picker->addButtonTapped(2);
    settle();
    auto* list = top<EquipmentPickerSingleTypeViewController>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->equipmentType(), "binoculars");
    const auto footer = rowsOf(*list, ListRow::Kind::Footer, 0);
    ASSERT_EQ(footer.size(), 1u);
    EXPECT_EQ(footer[0].text, "NONE AVAILABLE");
    // The expected text is built from the app's own label, so the hint must quote the wording of
    // the row that creates an item.
    EXPECT_EQ(footer[0].detail.toStdString(), "(To add one, choose \u201c" +
                                                  app::Equipment::equipmentTypeCreateCustomLabelForType("binoculars") +
                                                  "\u201d above)");
    EXPECT_EQ(footer[0].height, 100);
    // A tap beyond the list picks nothing and closes it.
    list->pickIndex(3);
    settle();
    EXPECT_EQ(stack->topViewController(), picker);
}

// The list of a type offers a new item of its own: its editor adds it to the user's equipment and
// comes back to the list, where it is picked into the indicator, which is then valid.
TEST_F(Pickers, ATypesListAddsANewItemThatTheIndicatorTakes)
{
    auto fov = equipmentIndicator();
    auto* picker = openPicker(fov);
    picker->addButtonTapped(2);
    settle();
    auto* list = top<EquipmentPickerSingleTypeViewController>();
    ASSERT_NE(list, nullptr);
    const auto create = rowsOf(*list, ListRow::Kind::Header, 0);
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0].text.toStdString(), app::Equipment::equipmentTypeCreateCustomLabelForType("binoculars"));
    // pickRow counts every row, the header included, so 0 is the row that creates an item;
    // pickIndex, used further down, counts only the items.
    list->pickRow(0);
    settle();
    auto* editor = top<equipment::EquipmentEditViewController>();
    ASSERT_NE(editor, nullptr) << "the editor of a new item";
    EXPECT_EQ(editor->equipment()->type(), "binoculars");
    editor->nameField()->setText("10x50");
    emit editor->nameField()->textEdited("10x50");
    // In the order of the binoculars' fields: aperture, magnification and true field. The loop
    // below takes one value per field, so a field added to this type needs an entry here.
    const char* values[] = {"50", "10", "6.5"};
    for (size_t i = 0; i < editor->numberFields().size(); ++i) {
        editor->numberFields()[i]->setText(values[i]);
        emit editor->numberFields()[i]->textEdited(values[i]);
    }
    editor->addToEquipmentButton()->click();
    settle();
    auto* binoculars = app::records::ArrayForEquipmentType(profile(), "binoculars");
    ASSERT_TRUE(binoculars && binoculars->size() == 1u) << "added to the user's equipment";
    // Compares pointers: the page on top must be the very list the editor was opened from, not a
    // new one.
    EXPECT_EQ(top<EquipmentPickerSingleTypeViewController>(), list) << "back at the list";
    ASSERT_EQ(rowsOf(*list, ListRow::Kind::Record, 0).size(), 1u);
    list->pickIndex(0);
    settle();
    ASSERT_NE(fov->binoculars(), nullptr);
    EXPECT_EQ(fov->binoculars()->name(), "10x50");
    // Binoculars alone make a valid combination; no telescope or eyepiece is needed.
    EXPECT_TRUE(fov->validEquipmentCombination()) << "an indicator from the new item";
}

TEST_F(Pickers, LeavingSavesAChangedIndicatorOnlyAndAnObservationAlways)
{
    auto scope = addItem("telescope", {{"focalLength", 1000}}, "Refractor");
    auto fov = equipmentIndicator();
    fov->setTelescope(scope);
    fov->setObject("sortOrder", 0);
    profile().addFOVIndicator_withBlock(fov, nullptr);
    // The add's pin and save are done before the count starts.
    for (int i = 0; i < 20; ++i) settle();
    // Adding the indicator may already have written lines with this name, so the later check
    // compares with this count instead of with zero.
    const size_t before = logged("FOVIndicator");
    openPicker(fov);
    close();
    // That nothing was saved only shows after a late save has had time to appear, so all 20 rounds
    // run, 0.6 s on the virtual clock.
    for (int i = 0; i < 20; ++i) settle();
    EXPECT_EQ(logged("FOVIndicator"), before);

    auto obs = observation();
    openPicker(nullptr, obs);
    // Counted after the picker is open, so only lines written from here on, when it is left, can
    // raise the number.
    const size_t saves = logged("SkyObjectObservation");
    close();
    // Here a save is expected, so the wait ends as soon as its line appears, and after 20 rounds
    // at the latest.
    for (int i = 0; i < 20 && logged("SkyObjectObservation") == saves; ++i) settle();
    EXPECT_GT(logged("SkyObjectObservation"), saves);
}

}  // namespace
