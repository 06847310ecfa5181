/*
 * Edits one field-of-view indicator in place and, on a second page, picks the frame its rotation
 * is measured in. reloadTable builds the table from the indicator, and the cell and field pointers
 * it stores tell the handlers what was clicked or edited. Names, sizes and angles go straight into
 * the shared indicator object and reach the profile when the page goes away; a colour change to an
 * indicator the user already owns is saved at once. A rotation is a bracketed run:
 * startFieldRotation copies the settings to disk and alters the live chart, fieldRotationChanged
 * follows the slider, and liveAdjustViewWillDisappear puts the chart back. Save callbacks hold the
 * chart model rather than the page, which may be gone when they run.
 */
#include "FOVIndicatorEditViewController.h"

#include <ChartModel.h>

#include "DialogPlacement.h"
#include "EquipmentCommon.h"

#include "EquipmentNumbers.h"
#include "EquipmentPickerViewController.h"

#include <AppTheme.h>
#include <ChartView.h>
#include <ChartViewController.h>
#include <KVColorWellTableViewCell.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <KVTextField.h>
#include <LiveAdjustPanel.h>
#include <PFObjectUpdateListener.h>
#include <RadioButtonTableViewCell.h>
#include <Settings.h>
#include <SkyConstants.h>
#include <UserProfile.h>
#include <Utility.h>

#include <CSkyChart.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

#include <cstdio>
#include <filesystem>

namespace equipment {

namespace {

// Rounded to two decimals for the size fields: 0.5 becomes "0.50" and 1.256 becomes "1.26".
QString Degrees(float value) { return QString::asprintf("%0.2f", value); }

// The slider panel of the field rotation, which tells the editor when it goes away.
class FieldRotationPanel : public settings::LiveAdjustPanel {
public:
    using LiveAdjustPanel::LiveAdjustPanel;
    // Set by startFieldRotation after the panel is built; while it is empty, nobody is told.
    std::function<void()> willDisappear;

protected:
    void viewWillDisappear() override
    {
        LiveAdjustPanel::viewWillDisappear();
        // The callback is moved into a local first, so the call does not depend on the member
        // while it runs. The base class has finished its own work by then, and the chart is put
        // back after that.
        if (auto done = std::move(willDisappear)) done();
    }
};

kit::KVTextField* SizeField(QWidget* parent)
{
    auto* field = new kit::KVTextField(parent);
    field->setClearButtonEnabled(true);
    field->setFixedWidth(90);
    return field;
}

}  // namespace

// Stands between the profile and the editor, so that a notification arriving after the editor has
// gone finds a null pointer and does nothing.
class FOVIndicatorEditViewController::Listener : public app::PFObjectUpdateListener {
public:
    explicit Listener(FOVIndicatorEditViewController* editor) : editor_(editor) {}
    void dataUpdatedWithEventKey(const std::string&) override
    {
        if (editor_) editor_->reloadTable();
    }
    // Not owned. The editor's destructor clears it.
    FOVIndicatorEditViewController* editor_;
};

FOVIndicatorEditViewController::FOVIndicatorEditViewController(app::ChartModel& model, app::UserProfile& profile,
                                                               QWidget* parent)
    : settings::SettingsSubviewController(parent),
      model_(model),
      profile_(profile),
      listener_(std::make_shared<Listener>(this))
{
    setWindowTitle(Tr("Edit Indicator"));
    setObjectName("FOVIndicatorEditViewController");
    // Rows are recognised by cell pointer and not by number, because the row numbers shift with
    // the kind of indicator.
    tableView()->setRowSelectedHandler([this](int row) {
        kit::KVTableViewCell* cell = tableView()->cellAtRow(row);
        // This test is needed for more than the missing row: the cell members are null when their
        // row is not in the table, so a null cell would match one of them.
        if (!cell) return;
        if (cell == equipmentCell_)
            openEquipmentPicker();
        else if (cell == rotationCell_)
            startFieldRotation();
        else if (cell == orientationCell_)
            openOrientation();
    });
}

FOVIndicatorEditViewController::~FOVIndicatorEditViewController()
{
    *alive_ = false;
    listener_->editor_ = nullptr;
    // Covers an editor destroyed while its page is still showing. After viewWillDisappear it is a
    // second removal.
    profile_.removeFetchedDataListener_forKeys(listener_.get(), {app::UserProfile::kFOVIndicatorsKey});
}

// The editor shares the caller's object and makes no copy, so the other holders see each edit as
// it is made. A null indicator leaves the page empty.
void FOVIndicatorEditViewController::setFovIndicator(app::FOVIndicator::Ptr indicator)
{
    indicator_ = std::move(indicator);
    reloadTable();
}

// The one test behind the section count, the rotation rows and the start of a live rotation, so
// the three cannot disagree.
bool FOVIndicatorEditViewController::fieldRotationCellEnabled() const
{
    return indicator_ && indicator_->isRectangular();
}

int FOVIndicatorEditViewController::numberOfSections() const { return fieldRotationCellEnabled() ? 3 : 2; }

// Rebuilds everything instead of updating single cells, since a change of shape or size type
// alters which rows exist. Anything that holds a cell or field pointer across this call holds an
// old one.
void FOVIndicatorEditViewController::reloadTable()
{
    kit::KVTableView* table = tableView();
    table->removeAllRows();
    // Cleared before the rebuild so that none still points at a removed row. Those the new layout
    // does not need stay null: heightField_ for a circle, equipmentCell_ for a custom size.
    nameField_ = widthField_ = heightField_ = nullptr;
    colorCell_ = nullptr;
    equipmentCell_ = rotationCell_ = orientationCell_ = nullptr;
    if (!indicator_) return;
    app::FOVIndicator& fov = *indicator_;

    // Section 0: the custom size, or the equipment.
    table->addSectionHeader(QString());
    // A custom circle keeps its diameter in customFOV, the same value a rectangle uses as its
    // width. That is why the first field is built for both and only the second depends on the
    // shape.
    if (fov.useCustomFOV()) {
        const bool rectangle = fov.isRectangular();
        // The title and its description on the left, the size fields on the right.
        auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Subtitle);
        cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
        // The same 112 is given to the table when the cell is added, so the two must be changed
        // together.
        cell->setFixedHeight(112);
        cell->textLabel()->setText(rectangle ? Tr("Rectangular FOV") : Tr("Circular FOV"));
        cell->detailTextLabel()->setText(rectangle ? Tr("Width and height (°)") : Tr("Diameter (°)"));
        cell->detailTextLabel()->setToolTip(rectangle
                                                ? Tr("Enter the Field of View Indicator width and height in degrees")
                                                : Tr("Enter the Field of View Indicator diameter in degrees"));
        auto* fields = new QWidget;
        auto* line = new QHBoxLayout(fields);
        line->setContentsMargins(0, 0, 0, 0);
        widthField_ = SizeField(fields);
        widthField_->setObjectName("widthField");
        widthField_->setText(Degrees(fov.customFOV()));
        line->addWidget(widthField_);
        // The member is read when the signal arrives, not when it is connected. If a field reports
        // after a rebuild, the handler gets the current field or null, and null is ignored.
        connect(widthField_, &QLineEdit::editingFinished, this, [this] { textFieldDidEndEditing(widthField_); });
        if (rectangle) {
            auto* times = new QLabel(QStringLiteral("×"), fields);
            QPalette palette = times->palette();
            // The sign is a plain label inside the accessory widget, so it is given the cells'
            // text colour by hand.
            palette.setColor(QPalette::WindowText, kit::KVTableViewCell::textColor());
            times->setPalette(palette);
            line->addWidget(times);
            heightField_ = SizeField(fields);
            heightField_->setObjectName("heightField");
            heightField_->setText(Degrees(fov.customFOVHeight()));
            line->addWidget(heightField_);
            connect(heightField_, &QLineEdit::editingFinished, this, [this] { textFieldDidEndEditing(heightField_); });
        }
        // Two fields of 90 leave 20 for the sign and the spacing between them; a single field
        // needs just its own 90.
        fields->setFixedSize(rectangle ? 200 : 90, 30);
        cell->setAccessoryView(fields);
        // The table gives a row the cell's usual height unless told otherwise.
        table->setRowHeight(table->addCell(cell), 112);
    } else {
        equipmentCell_ = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Subtitle);
        equipmentCell_->setObjectName("FOVCell");
        equipmentCell_->textLabel()->setText(Q(fov.descriptionStr()));
        equipmentCell_->detailTextLabel()->setText(Q(fov.detailStr()));
        equipmentCell_->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
        table->addCell(equipmentCell_);
    }

    // Section 1: name and colour.
    table->addSectionHeader(QString());
    auto* nameCell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Default);
    // The row has nothing to open: the name is edited in the field itself.
    nameCell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    nameCell->textLabel()->setText(Tr("Display Name"));
    nameField_ = new kit::KVTextField;
    nameField_->setObjectName("nameField");
    nameField_->setFixedSize(200, 30);
    nameField_->setClearButtonEnabled(true);
    nameField_->setText(Q(fov.name()));
    nameCell->setAccessoryView(nameField_);
    connect(nameField_, &QLineEdit::editingFinished, this, [this] { textFieldDidEndEditing(nameField_); });
    table->addCell(nameCell);
    colorCell_ = new kit::KVColorWellTableViewCell(kit::KVTableViewCell::CellStyle::Subtitle);
    colorCell_->textLabel()->setText(Tr("Indicator Color"));
    const bool black = fov.colorRed() == 0 && fov.colorGreen() == 0 && fov.colorBlue() == 0;
    // Black is drawn in the chart's default indicator colour, which the well then shows.
    QColor shown = black ? QColor(255, 0, 0) : QColor::fromRgbF(fov.colorRed(), fov.colorGreen(), fov.colorBlue(), 1);
    // Night vision shows the colour's brightness in red only.
    if (kit::AppTheme::isNightVision()) shown = QColor::fromRgbF(float(shown.valueF()), 0, 0);
    // Set before the handler is attached, so showing the stored colour cannot reach
    // indicatorColorChanged and be saved as a choice. Only the well is altered for night vision: a
    // stored green of (0, 0.5, 0) has a brightness of 0.5 and shows as (0.5, 0, 0).
    colorCell_->setSelectedColor(shown);
    colorCell_->setColorChangedHandler([this](const QColor& color) { indicatorColorChanged(color); });
    table->addCell(colorCell_);

    // Section 2: the rotation of a rectangle.
    if (fieldRotationCellEnabled()) {
        table->addSectionHeader(QString());
        rotationCell_ = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1);
        rotationCell_->textLabel()->setText(Tr("Field Rotation Angle"));
        // Whole degrees for display only: 44.6 reads "45°" while the indicator keeps 44.6.
        rotationCell_->detailTextLabel()->setText(QString::asprintf("%.0f°", fov.rotationAngle()));
        rotationCell_->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
        table->addCell(rotationCell_);
        orientationCell_ = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1);
        orientationCell_->textLabel()->setText(Tr("Field Orientation"));
        orientationCell_->detailTextLabel()->setText(Tr(fov.rotationCoordsStr().c_str()));
        orientationCell_->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
        table->addCell(orientationCell_);
    }
}

// Sends each finished edit to its place: the name is handled here, the size fields in
// applySizeField. Only the indicator in memory changes; viewWillDisappear saves it.
void FOVIndicatorEditViewController::textFieldDidEndEditing(kit::KVTextField* field)
{
    if (!indicator_ || !field) return;
    if (field == nameField_) {
        const std::string name = field->text().trimmed().toStdString();
        // An unchanged name is not set again, so just passing through the field does not count as
        // an edit.
        if (name != indicator_->name()) indicator_->setName(name);
        return;
    }
    applySizeField(field);
}

// Relies on its caller for a non-null indicator and field, and takes any field other than
// heightField_ as the width. The rebuild after a height of 0 is queued because it removes the very
// field whose editingFinished signal is still being handled.
void FOVIndicatorEditViewController::applySizeField(kit::KVTextField* field)
{
    const bool height = field == heightField_;
    const float old = height ? indicator_->customFOVHeight() : indicator_->customFOV();
    // Only the height may be 0. For a rectangle of 1.00 by 0.50, entering -1 as the height is
    // refused and the field returns to "0.50", entering 0 is stored, and a width of 0 is refused.
    const CheckedNumber number = CheckNumber(field->text(), height ? NumberKind::NotNegative : NumberKind::Positive,
                                             height ? Tr("The height") : Tr("The width"));
    if (!number.ok()) {
        // Nothing is stored; the field shows the value kept.
        field->setText(Degrees(old));
        kit::Utility::showAlertWithTitle_message(Tr("Invalid Field of View"), number.refusal);
        return;
    }
    // Leaving a field without a change stores nothing.
    if (number.value == old) return;
    if (height)
        indicator_->setCustomFOVHeight(number.value);
    else
        indicator_->setCustomFOV(number.value);
    // A height of 0 makes the rectangle a circle: the rotation section goes.
    if (height && number.value == 0)
        QMetaObject::invokeMethod(
            this, [this] { reloadTable(); }, Qt::QueuedConnection);
}

// Takes the colour as components from 0 to 1. Unlike the name and the sizes it is saved straight
// away, so the chart shows the choice while the page is still open.
void FOVIndicatorEditViewController::indicatorColorChanged(const QColor& color)
{
    if (!indicator_) return;
    const float r = float(color.redF()), g = float(color.greenF()), b = float(color.blueF());
    indicator_->setColor(r, g, b);
    if (r == 0 && g == 0 && b == 0) {
        kit::Utility::showAlertWithTitle_message(
            Tr("Black Not Available"), Tr("FOV indicator cannot draw black, and will be displayed in default color."));
        // Black stays stored as 0, 0, 0. Only the well changes, to the same red reloadTable shows
        // for a black indicator.
        if (colorCell_) colorCell_->setSelectedColor(QColor(255, 0, 0));
    }
    saveIndicatorAndUpdateChart();
}

// Does nothing for an indicator outside the user's list, not even a redraw; viewWillDisappear
// takes care of adding those.
void FOVIndicatorEditViewController::saveIndicatorAndUpdateChart()
{
    if (!indicator_) return;
    // A record not in the user's list has no owner yet: it is saved once it joins the list.
    if (!indicator_->belongsToUserProfile(profile_)) return;
    // The outcome is not looked at: the edit is already in the indicator, so the chart is redrawn
    // with it whether or not the save worked.
    indicator_->persistForUserProfile_withBlock(profile_,
                                                [model = QPointer<app::ChartModel>(&model_)](bool, const fnd::Error*) {
                                                    // The save may end after the screen and the chart model have gone.
                                                    if (model) ApplyFOVsAndRedraw(*model);
                                                });
}

void FOVIndicatorEditViewController::openEquipmentPicker()
{
    // A custom size has no equipment to pick, and its table has no row leading here.
    if (!indicator_ || indicator_->useCustomFOV()) return;
    auto* picker = new EquipmentPickerViewController(model_, profile_);
    picker->setModalDismiss(false);
    picker->setFovIndicator(indicator_);
    // When pushPage does not take the page, it opens as a window of its own that is deleted on
    // closing. The orientation page and the rotation panel follow the same pattern.
    if (!pushPage(picker)) {
        picker->setAttribute(Qt::WA_DeleteOnClose);
        kit::DialogPlacement::makeSecondaryWindow(*picker, this);
        picker->show();
    }
}

void FOVIndicatorEditViewController::openOrientation()
{
    // The page receives the indicator as a weak pointer, so it does not keep it alive.
    auto* page = new FOVIndicatorSubOptionsViewController(model_, profile_, indicator_);
    if (!pushPage(page)) {
        page->setAttribute(Qt::WA_DeleteOnClose);
        kit::DialogPlacement::makeSecondaryWindow(*page, this);
        page->show();
    }
}

// A fixed path, so that the next run of the program can find a copy this run left behind.
std::string FOVIndicatorEditViewController::RotationBackupPath()
{
    return kit::Utility::documentsDirectory() + "/" + kRotationBackupName;
}

// The order matters: first the copy on disk, then the kept angle, then the changes to the live
// chart, and the slider last. Whatever is changed before the copy is written could not be put
// back.
void FOVIndicatorEditViewController::startFieldRotation()
{
    app::ChartViewController* controller = model_.controller();
    // An open panel blocks a second start, which would overwrite the good copy with settings
    // already altered for the adjustment.
    if (!fieldRotationCellEnabled() || !controller || !controller->settings() || panel_) return;
    app::Settings& settings = *controller->settings();
    // The chart's state as it is, under its own name, kept until the adjustment ends.
    const std::string path = RotationBackupPath();
    // On failure nothing has been changed yet, so the method can simply leave.
    if (!settings.saveToPath(path)) {
        kit::Utility::showAlertWithTitle_message(Tr("Field Rotation"), Tr("The chart's settings could not be kept."));
        return;
    }
    // Set only after the copy was written: a path that is not empty tells
    // liveAdjustViewWillDisappear that there is something to put back.
    cachedSettingsPath_ = path;
    cachedChartFieldAngleRads_ = controller->pSkyChart() ? controller->pSkyChart()->mechanics().getDisplayFOV() : 0;
    settings.setScopeLabelFOVs(true);
    settings.setScopeDrawWhenDisconnected(true);
    // An indicator 1.5° wide gives a field of 3°, so it takes up half of the view and its corners
    // stay visible while it turns.
    controller->setDisplayFOV(2.0 * indicator_->getFOV());
    // With a telescope connected the chart turns to it.
    if (CSkyChart* chart = controller->pSkyChart(); chart && chart->telescopeIsOpen()) {
        chart->centerOnTelescope();
        controller->requestFrame();
    }
    // The slider runs from 0 to 360 and starts at the present angle. Its callback applies the
    // value and also returns the caption, so 44.6 is stored as it is and captioned "Angle: 45°".
    auto* panel = new FieldRotationPanel(
        model_, Tr("Field Rotation"), 0, 360, indicator_->rotationAngle(),
        [this](settings::LiveAdjustPanel&, float value) {
            fieldRotationChanged(value);
            return Tr("Angle: %1°").arg(QString::asprintf("%.0f", value));
        },
        false);
    // Expires together with the editor, so a panel that goes away later does not call into it.
    std::weak_ptr<bool> alive = alive_;
    panel->willDisappear = [this, alive] {
        if (alive.lock()) liveAdjustViewWillDisappear();
    };
    panel_ = panel;
    if (!pushPage(panel)) {
        panel->setAttribute(Qt::WA_DeleteOnClose);
        kit::DialogPlacement::makeSecondaryWindow(*panel, this);
        panel->show();
    }
}

// Runs for each slider move. It redraws but does not save; the changed indicator is saved when the
// editor goes away.
void FOVIndicatorEditViewController::fieldRotationChanged(float degrees)
{
    // NaN or an infinity is dropped here, before it can be stored as an angle.
    if (!indicator_ || !std::isfinite(degrees)) return;
    if (indicator_->rotationAngle() != degrees) indicator_->setRotationAngle(degrees);
    ApplyFOVsAndRedraw(model_);
}

// Undoes what startFieldRotation did to the chart. The new angle is kept, because it is held by
// the indicator.
void FOVIndicatorEditViewController::liveAdjustViewWillDisappear()
{
    panel_ = nullptr;
    // An empty path means there is no adjustment to undo, so a repeated call has no further
    // effect.
    if (cachedSettingsPath_.empty()) return;
    app::ChartViewController* controller = model_.controller();
    // Undoes the label and no-telescope overrides. The field of view is set after this read, so
    // that the exact angle is the one that stays.
    if (controller && controller->settings()) controller->settings()->readFromPath(cachedSettingsPath_, false);
    std::error_code ignored;
    // A copy left here would be taken for an interrupted adjustment at the next start. The
    // error_code form keeps a failed removal from throwing.
    std::filesystem::remove(cachedSettingsPath_, ignored);
    cachedSettingsPath_.clear();
    // In radians as it was kept: a round trip through degrees would not give the same angle back.
    if (controller) controller->setFieldOfView(cachedChartFieldAngleRads_);
    cachedChartFieldAngleRads_ = 0;
    // Shows the new angle in the rotation row.
    reloadTable();
}

bool FOVIndicatorEditViewController::RecoverInterruptedFieldRotation(app::Settings& settings)
{
    const std::string path = RotationBackupPath();
    std::error_code error;
    // A failed check also counts as no copy, and the settings are left alone.
    if (!std::filesystem::exists(path, error)) return false;
    // The copy becomes the current document again as it was written (reading and writing it anew
    // would round the field of view), then the settings read it.
    std::filesystem::rename(path, settings.defaultsPath(), error);
    // The rename's error picks the source: after a successful rename the copy is the settings
    // document, after a failed one it is still at its own path.
    settings.readFromPath(error ? path : settings.defaultsPath(), false);
    // Without the rename the document on disk is still the altered one, so the restored settings
    // are written over it.
    if (error) settings.saveToDefaults();
    // Finds nothing after a successful rename. After a failed one it stops the same copy from
    // being read back again at the next start.
    std::filesystem::remove(path, error);
    return true;
}

// Listens only while the page is showing. The reload picks up what a page on top, such as the
// equipment picker, changed in the shared indicator.
void FOVIndicatorEditViewController::viewWillAppear()
{
    profile_.addFetchedDataListener_forKeys(listener_, {app::UserProfile::kFOVIndicatorsKey});
    reloadTable();
}

void FOVIndicatorEditViewController::viewWillDisappear()
{
    // Done first, so notifications raised by the save below do not rebuild a page that is leaving.
    profile_.removeFetchedDataListener_forKeys(listener_.get(), {app::UserProfile::kFOVIndicatorsKey});
    if (!indicator_) return;
    // A field being edited ends its edit first.
    if (QWidget* focus = focusWidget()) focus->clearFocus();
    app::UserProfile& profile = profile_;
    // An owned indicator is saved if it changed. One without an owner joins the list if it is
    // usable; otherwise it is left out and nothing is stored.
    if (indicator_->belongsToUserProfile(profile)) {
        if (indicator_->isDirty()) saveIndicatorAndUpdateChart();
    } else if (indicator_->useCustomFOV() || indicator_->validEquipmentCombination()) {
        // A new indicator joins the list (which gives it its owner and saves it) once it has a
        // size or a valid combination, however it got there.
        profile.addFOVIndicator_withBlock(indicator_, [model = &model_, &profile](bool ok, const fnd::Error*) {
            ApplyFOVsAndRedraw(*model);
            // The list screen under the editor shows the new indicator.
            if (ok) profile.callFetchedDataListenersForKey(app::UserProfile::kFOVIndicatorsKey);
        });
    }
}

// The rows are built once here and again after each selection. If the indicator goes away
// meanwhile, the page falls back to marking row 0 and ignores clicks.
FOVIndicatorSubOptionsViewController::FOVIndicatorSubOptionsViewController(app::ChartModel& model,
                                                                           app::UserProfile& profile,
                                                                           std::weak_ptr<app::FOVIndicator> indicator,
                                                                           QWidget* parent)
    : settings::SettingsSubviewController(parent), model_(model), profile_(profile), indicator_(std::move(indicator))
{
    setWindowTitle(Tr("FOV Orientation"));
    setObjectName("FOVIndicatorSubOptionsViewController");
    tableView()->setRowSelectedHandler([this](int row) { selectRow(row); });
    reloadRows();
}

void FOVIndicatorSubOptionsViewController::reloadRows()
{
    tableView()->removeAllRows();
    const auto indicator = indicator_.lock();
    const int marked = indicator ? indicator->rotationCoords() : 0;
    int i = 0;
    // A row's position is the value stored, so the order of these texts must stay. With a
    // rotationCoords of 2, i runs through 0, 1 and 2, and "Horizon Coordinates" is marked.
    for (const char* text : {"Default (Current Scope or Coords)", "Equatorial Coordinates", "Horizon Coordinates"})
        tableView()->addCell(kit::RadioButtonTableViewCell::cellWithText_checked(Tr(text), marked == i++));
}

void FOVIndicatorSubOptionsViewController::selectRow(int row)
{
    const auto indicator = indicator_.lock();
    // The upper limit of 2 goes with the three texts in reloadRows; another choice needs both
    // changed.
    if (!indicator || row < 0 || row > 2) return;
    if (indicator->rotationCoords() != row) indicator->setRotationCoords(row);
    // Building all rows anew is what clears the earlier mark.
    reloadRows();
}

int FOVIndicatorSubOptionsViewController::markedRow() const
{
    const auto indicator = indicator_.lock();
    return indicator ? indicator->rotationCoords() : 0;
}

// Saves only a changed indicator that the user already owns. For a new one the choice stays in the
// shared object, and the editor stores it when it adds the indicator.
void FOVIndicatorSubOptionsViewController::viewWillDisappear()
{
    const auto indicator = indicator_.lock();
    if (!indicator || !indicator->isDirty()) return;
    if (indicator->belongsToUserProfile(profile_))
        indicator->persistForUserProfile_withBlock(
            profile_, [model = QPointer<app::ChartModel>(&model_)](bool, const fnd::Error*) {
                // The save may end after the screen and the chart model have gone.
                if (model) ApplyFOVsAndRedraw(*model);
            });
}

}  // namespace equipment
