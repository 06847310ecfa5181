// The "Scope Display" list and the indicator editor: what a new indicator starts as, the switches
// (an invalid indicator stays off; crosshairs and Telrad reach the settings when the screen goes),
// moves confined to the indicators' section, the "From Equipment" path that adds nothing until
// the indicator has equipment, reloads on changes except while edited, and the editor's refusal
// of sizes that would make the chart's field infinite or not a number.
#include "ChartModel.h"
#include "EquipmentFixture.h"

#include <EquipmentListScreens.h>
#include <EquipmentPickerViewController.h>
#include <FOVIndicatorEditViewController.h>
#include <FOVIndicatorsViewController.h>
#include <KVColorWellTableViewCell.h>
#include <KVRoundedButton.h>
#include <KVTextField.h>
#include <NavigationController.h>
#include <ScreenDirectory.h>

#include <CTelescope.h>

#include <QAbstractItemView>
#include <QPointer>
#include <QTest>

using namespace equipmenttest;
using equipment::FOVIndicatorEditViewController;
using equipment::FOVIndicatorsViewController;
using equipment::ListRow;

namespace {

class ScopeDisplay : public EquipmentFixture {
protected:
    FOVIndicatorsViewController* openList()
    {
        auto* list = open<FOVIndicatorsViewController>();
        settle();
        return list;
    }
    // The record rows of a section, as the list shows them.
    static std::vector<ListRow> rowsOf(const FOVIndicatorsViewController& list, int section)
    {
        std::vector<ListRow> rows;
        for (const ListRow& row : list.model()->rows())
            if (row.kind == ListRow::Kind::Record && row.section == section) rows.push_back(row);
        return rows;
    }
    // Ends the edit of a text field as the user does.
    static void type(kit::KVTextField* field, const QString& text)
    {
        field->setText(text);
        emit field->editingFinished();
        settle();
    }
};

TEST_F(ScopeDisplay, NewIndicatorsStartCyanUnrotatedOffAndOfTheirKindsSize)
{
    auto* list = openList();
    EXPECT_TRUE(rowsOf(*list, 1).empty());
    list->createCircularFOVTouched();
    list->createRectangularFOVTouched();
    settle();
    ASSERT_EQ(indicators().size(), 2u);
    // Each add opens the editor of its indicator; back to the list.
    while (stack->topViewController() != list) stack->popViewController();
    settle();
    struct Expected {
        float width, height;
        bool rectangular;
    };
    const Expected expected[] = {{1.0f, 0.0f, false}, {1.0f, 0.5f, true}};
    for (size_t i = 0; i < 2; ++i) {
        auto fov = std::dynamic_pointer_cast<app::FOVIndicator>(indicators()[i]);
        SCOPED_TRACE(i);
        EXPECT_EQ(fov->colorRed(), 0.0f);
        EXPECT_EQ(fov->colorGreen(), 1.0f);
        EXPECT_EQ(fov->colorBlue(), 1.0f);
        EXPECT_EQ(fov->rotationAngle(), 0.0f);
        EXPECT_EQ(fov->rotationCoords(), 0);
        EXPECT_FALSE(fov->fovOn());
        EXPECT_EQ(fov->customFOV(), expected[i].width);
        EXPECT_EQ(fov->customFOVHeight(), expected[i].height);
        EXPECT_EQ(fov->isRectangular(), expected[i].rectangular);
        EXPECT_TRUE(fov->belongsToUserProfile(profile()));
    }
    const auto rows = rowsOf(*list, 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].detail.toStdString(), "FOV = 1.0\u00ba x 0.5\u00ba");
    EXPECT_FALSE(rows[0].switchOn);
    EXPECT_TRUE(rows[0].switchEnabled);
}

TEST_F(ScopeDisplay, AnInvalidIndicatorCannotBeSwitchedOnAndAValidOneReachesTheChartAtOnce)
{
    auto scope = addItem("telescope", {{"focalLength", 1000}}, "Refractor");
    auto invalid = app::FOVIndicator::create();
    invalid->makeCustomWithFOV(1);
    invalid->setUseCustomFOV(false);
    invalid->setTelescope(scope);  // a telescope alone is no valid combination
    profile().addFOVIndicator_withBlock(invalid, nullptr);
    auto valid = addIndicator(2.0f);
    settle();
    auto* list = openList();
    auto rows = rowsOf(*list, 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].switchEnabled);
    list->fieldOnOffToggled(1, 0, true);
    EXPECT_FALSE(invalid->fovOn());
    EXPECT_FALSE(rowsOf(*list, 1)[0].switchOn);

    list->fieldOnOffToggled(1, 1, true);
    EXPECT_TRUE(valid->fovOn());
    const TelescopeField& field = controller->pSkyChart()->telescopeState().device->telescopeFields[0];
    EXPECT_NEAR(field.width, 2.0 * M_PI / 180, 1e-6);
}

TEST_F(ScopeDisplay, CrosshairsAndTelradReachTheSettingsWhenTheScreenGoes)
{
    settings().setScopeDrawCrosshairs(true);
    settings().setScopeDrawTelrad(false);
    settings().scopeCoordSystem = 0;
    auto* list = openList();
    list->fieldOnOffToggled(0, 0, false);
    list->fieldOnOffToggled(0, 1, true);
    EXPECT_TRUE(settings().scopeDrawCrosshairs);
    EXPECT_FALSE(settings().scopeDrawTelrad);
    close();
    EXPECT_FALSE(settings().scopeDrawCrosshairs);
    EXPECT_TRUE(settings().scopeDrawTelrad);
    // The hidden frame choice keeps equatorial and turns anything else into horizon.
    EXPECT_EQ(settings().scopeCoordSystem, 2);
}

TEST_F(ScopeDisplay, MovesStayInTheIndicatorsSectionAndRenumber)
{
    auto a = addIndicator(1), b = addIndicator(2), c = addIndicator(3);
    auto* list = openList();
    list->setEditing(true);
    // A row dragged into the reflex-sight section returns to its place; section 0 does not move.
    EXPECT_EQ(FOVIndicatorsViewController::targetForMove(1, 0, 0, 1), std::make_pair(1, 0));
    EXPECT_EQ(FOVIndicatorsViewController::targetForMove(0, 1, 1, 0), std::make_pair(0, 1));
    EXPECT_EQ(FOVIndicatorsViewController::targetForMove(1, 2, 1, 0), std::make_pair(1, 0));
    for (const ListRow& row : rowsOf(*list, 0)) EXPECT_FALSE(row.movable || row.deletable);
    EXPECT_TRUE(list->moveIndicator(2, 0));
    ASSERT_EQ(indicators().size(), 3u);
    EXPECT_EQ(indicators()[0], c);
    EXPECT_EQ(indicators()[1], a);
    EXPECT_EQ(indicators()[2], b);
    for (long i = 0; i < 3; ++i) EXPECT_EQ(app::UserProfile::sortOrderForObject(indicators()[size_t(i)].get()), i);
}

TEST_F(ScopeDisplay, TheListFollowsChangesExceptWhileEdited)
{
    auto* list = openList();
    // What a synchronisation brought, announced by the profile.
    auto synchronised = [&](float width) {
        addIndicator(width);
        profile().callFetchedDataListenersForKey(app::UserProfile::kFOVIndicatorsKey);
        settle();
    };
    synchronised(1);
    EXPECT_EQ(rowsOf(*list, 1).size(), 1u);
    list->setEditing(true);
    // The button is drawn into the list's last row while it is shown in its row's widget.
    QWidget* createRow = list->createFOVButton()->parentWidget();
    EXPECT_FALSE(list->createFOVButton()->isVisibleTo(createRow));
    synchronised(2);
    EXPECT_EQ(rowsOf(*list, 1).size(), 1u);
    list->setEditing(false);
    EXPECT_EQ(rowsOf(*list, 1).size(), 2u);
    EXPECT_TRUE(list->createFOVButton()->isVisibleTo(createRow));
}

TEST_F(ScopeDisplay, FromEquipmentAddsNothingUntilEquipmentIsChosenThenJoinsTheList)
{
    auto* list = openList();
    list->createButtonTapped();
    auto sheet = answerAlert("From Equipment");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title, "Choose FOV Type");
    EXPECT_EQ(sheet->actions, QStringList({"Cancel", "From Equipment", "Circular FOV", "Rectangular FOV"}));
    auto* editor = top<FOVIndicatorEditViewController>();
    ASSERT_NE(editor, nullptr);
    // Cancelled: back without equipment.
    stack->popViewController();
    settle();
    EXPECT_TRUE(indicators().empty());

    // Equipment chosen in the picker: the new indicator joins the list when the editor goes.
    auto scope = addItem("telescope", {{"focalLength", 1000}, {"aperture", 100}}, "Refractor");
    auto eyepiece = addItem("eyepiece", {{"focalLength", 25}, {"apparentFOV", 52}}, "Plossl");
    list->createFromEquipmentTouched();
    settle();
    editor = top<FOVIndicatorEditViewController>();
    ASSERT_NE(editor, nullptr);
    auto fov = editor->fovIndicator();
    editor->openEquipmentPicker();
    settle();
    auto* picker = top<equipment::EquipmentPickerViewController>();
    ASSERT_NE(picker, nullptr);
    picker->equipmentPicked(scope);
    picker->equipmentPicked(eyepiece);
    // Not saved by the picker: it has no owner yet.
    stack->popViewController();
    settle();
    EXPECT_TRUE(indicators().empty());
    EXPECT_TRUE(fov->objectForKey("user").is_null());
    stack->popViewController();
    settle();
    ASSERT_EQ(indicators().size(), 1u);
    EXPECT_EQ(indicators()[0], fov);
    EXPECT_FALSE(fov->objectForKey("user").is_null());
    const auto rows = rowsOf(*list, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].detail.toStdString(), "FOV = 1.30\u00ba, Mag = 40.0x, EP = 2.5mm");
}

TEST_F(ScopeDisplay, TheEditorRefusesSizesThatGiveNoFiniteFieldAndTrimsTheName)
{
    auto fov = addIndicator(1.0f, 0.5f);
    auto* list = openList();
    list->openIndicator(0);
    settle();
    auto* editor = top<FOVIndicatorEditViewController>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->numberOfSections(), 3);
    ASSERT_NE(editor->widthField(), nullptr);
    ASSERT_NE(editor->heightField(), nullptr);
    struct Case {
        const char* text;
        bool height;
        const char* message;  // none: stored
        float stored;
    };
    const Case cases[] = {
        {"0", false, "The width must be greater than 0.", 1.0f},
        {"-2", false, "The width must be greater than 0.", 1.0f},
        {"nan", false, "The width must be a number.", 1.0f},
        {"inf", false, "The width must be a number.", 1.0f},
        {"1e40", false, "The width must be a number.", 1.0f},
        {"abc", false, "The width must be greater than 0.", 1.0f},
        {"-0.5", true, "The height cannot be negative.", 0.5f},
        {"2.5abc", false, nullptr, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        type(c.height ? editor->heightField() : editor->widthField(), c.text);
        auto alert = answerAlert();
        if (c.message) {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message.toStdString(), c.message);
        } else {
            EXPECT_FALSE(alert);
        }
        EXPECT_EQ(c.height ? fov->customFOVHeight() : fov->customFOV(), c.stored);
    }
    // A height of 0 makes a circle: the rotation section goes.
    type(editor->heightField(), "0");
    settle();
    EXPECT_EQ(editor->numberOfSections(), 2);
    type(editor->nameField(), "  \t ");
    EXPECT_EQ(fov->name(), "");
    EXPECT_EQ(fov->descriptionStr(), "Custom Field of View");
}

TEST_F(ScopeDisplay, BlackIsExplainedAndShownInTheDefaultColour)
{
    auto fov = addIndicator(1.0f);
    auto* list = openList();
    list->openIndicator(0);
    settle();
    auto* editor = top<FOVIndicatorEditViewController>();
    ASSERT_NE(editor, nullptr);
    editor->indicatorColorChanged(QColor(0, 0, 0));
    auto alert = answerAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "Black Not Available");
    EXPECT_EQ(alert->message, "FOV indicator cannot draw black, and will be displayed in default color.");
    EXPECT_EQ(fov->colorRed() + fov->colorGreen() + fov->colorBlue(), 0.0f);
    EXPECT_NE(editor->colorCell()->selectedColor(), QColor(0, 0, 0));
}

}  // namespace

namespace {

// The Observe menu's two entries open the screens in a window of their own that their Done closes.
TEST_F(ScopeDisplay, TheObserveMenuOpensBothScreensAndTheirDoneClosesThem)
{
    app::ScreenDirectory& screens = app::ScreenDirectory::shared();
    app::ChartModel model;
    model.attach(controller.get());
    equipment::JoinScreens(screens, model, profile());
    for (const char* key : {"scopeDisplay", "myEquipment"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(screens.isAvailable(key));
        ASSERT_TRUE(screens.open(key, host));
        settle();
        equipment::SectionedListPage* page = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* stack = dynamic_cast<ui::NavigationController*>(top); stack && stack->isVisible())
                if (auto* found = dynamic_cast<equipment::SectionedListPage*>(stack->topViewController()))
                    if (found->objectName() == key) page = found;
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->handlesDone());
        QPointer<QWidget> window = page->window();
        page->doneClicked();
        settle();
        EXPECT_TRUE(!window || !window->isVisible());

        // Escape closes the window too, whichever of its parts has the keyboard.
        ASSERT_TRUE(screens.open(key, host));
        settle();
        QWidget* shown = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* stack = dynamic_cast<ui::NavigationController*>(top); stack && stack->isVisible())
                if (auto* found = dynamic_cast<equipment::SectionedListPage*>(stack->topViewController()))
                    if (found->objectName() == key) shown = top;
        ASSERT_NE(shown, nullptr);
        window = shown;
        QWidget* focus = shown->focusWidget() ? shown->focusWidget() : shown;
        for (QAbstractItemView* list : shown->findChildren<QAbstractItemView*>())
            if (list->isVisible()) focus = list;
        QTest::keyClick(focus, Qt::Key_Escape);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(!window || !window->isVisible()) << "Escape on " << focus->metaObject()->className();
    }
    equipment::LeaveScreens(screens);
    EXPECT_FALSE(screens.isAvailable("myEquipment"));
}

}  // namespace
