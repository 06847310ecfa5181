/*
 * Builds a form from a table of numeric fields chosen by the item's type, and writes it back in
 * two passes: every number is checked, then the item is changed and persisted. The table's order
 * ties the form together, because a text field and its property are matched by index alone. A
 * single changed flag decides whether leaving the screen saves, so cancelling and adding clear it
 * before they navigate back. Adding hands the profile the item itself, a new user item filled from
 * a catalogue entry, or an editable copy of a linked one.
 */
#include "EquipmentEditViewController.h"
#include <ChartModel.h>

#include "EquipmentCommon.h"

#include "EquipmentNumbers.h"

#include <AppTheme.h>
#include <ChartViewController.h>
#include <KVRoundedButton.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <KVTextField.h>
#include <NavigationController.h>
#include <ProfileCollections.h>
#include <Settings.h>
#include <StaticEquipment.h>
#include <UserEquipment.h>
#include <Utility.h>

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolBar>

namespace equipment {

namespace {

// The property string serves as the key for reading and writing the item's value and as the text
// field's object name, so it must match a key the item knows. Only the two sensor offsets accept
// any sign. The table is static, so references into it stay valid while the program runs.
const std::map<std::string, std::vector<EquipmentEditViewController::Field>>& FieldTable()
{
    static const std::map<std::string, std::vector<EquipmentEditViewController::Field>> table = {
        {"telescope",
         {{"Aperture (mm)", "aperture", "%.1f", false}, {"Focal length (mm)", "focalLength", "%.1f", false}}},
        {"barlowReducer", {{"Magnification", "magnification", "%.1f", false}}},
        {"binoculars",
         {{"Aperture (mm)", "aperture", "%.1f", false},
          {"Magnification", "magnification", "%.1f", false},
          {"True Field of View (\u00ba)", "fieldOfView", "%.1f", false}}},
        {"camera",
         {{"Sensor Width (pixels)", "sensorWidthInPixels", "%.0f", false},
          {"Sensor Height (pixels)", "sensorHeightInPixels", "%.0f", false},
          {"Pixel Width (\u00b5)", "sensorPixelWidth", "%.2f", false},
          {"Pixel Height (\u00b5)", "sensorPixelHeight", "%.2f", false},
          {"Sensor x-offset (mm)", "sensorOffsetX", "%.2f", true},
          {"Sensor y-offset (mm)", "sensorOffsetY", "%.2f", true}}},
        {"eyepiece",
         {{"Focal Length (mm)", "focalLength", "%.1f", false},
          {"Apparent Field of View (\u00ba)", "apparentFOV", "%.0f", false}}},
    };
    return table;
}

kit::KVTableViewCell* FieldCell(const QString& label, kit::KVTextField* field)
{
    auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Default);
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    cell->textLabel()->setText(label);
    field->setFixedSize(200, 30);
    cell->setAccessoryView(field);
    return cell;
}

}  // namespace

const std::vector<EquipmentEditViewController::Field>& EquipmentEditViewController::fieldsForType(
    const std::string& type)
{
    // An unknown or empty type gets this static empty list, so the returned reference never
    // dangles and the form simply has no numeric rows.
    static const std::vector<Field> none;
    auto found = FieldTable().find(type);
    return found == FieldTable().end() ? none : found->second;
}

EquipmentEditViewController* EquipmentEditViewController::viewControllerForObject(app::ChartModel& model,
                                                                                  app::UserProfile& profile,
                                                                                  const app::Equipment::Ptr& item)
{
    // The type is read only after the item is known to exist and to have its data. Callers must
    // handle a null result; otherwise they receive an editor made without a parent.
    if (!item || !item->isDataAvailable() || !app::Equipment::isValidEquipmentType(item->type())) return nullptr;
    return new EquipmentEditViewController(model, profile, item);
}

EquipmentEditViewController::EquipmentEditViewController(app::ChartModel& model, app::UserProfile& profile,
                                                         app::Equipment::Ptr item, QWidget* parent)
    : settings::SettingsSubviewController(parent), model_(model), profile_(profile), item_(std::move(item))
{
    setObjectName("EquipmentEditViewController");
    const std::string type = item_ ? item_->type() : std::string();
    setWindowTitle(Q(app::Equipment::equipmentTypeLabelForType(type)));
    cancel_ = new QAction(Tr("Cancel"), this);
    cancel_->setObjectName("cancelButton");
    QObject::connect(cancel_, &QAction::triggered, this, [this] { cancelClicked(); });
    addAction(cancel_);

    kit::KVTableView* table = tableView();
    table->addSectionHeader(QString());
    nameField_ = new kit::KVTextField;
    nameField_->setObjectName("nameField");
    makeField_ = new kit::KVTextField;
    makeField_->setObjectName("makeField");
    table->addCell(FieldCell(Tr("Model Name"), nameField_));
    table->addCell(FieldCell(Tr("Manufacturer"), makeField_));
    if (item_) {
        nameField_->setText(Q(item_->name()));
        makeField_->setText(Q(item_->make()));
    }
    table->addSectionHeader(QString());
    for (const Field& field : fieldsForType(type)) {
        auto* edit = new kit::KVTextField;
        edit->setObjectName(field.property);
        edit->setText(QString::asprintf(field.format, item_->propertyForKeyAsFloat(field.property)));
        // Kept in the order of fieldsForType, which applyChanges relies on to pair each text with
        // its property.
        numberFields_.push_back(edit);
        table->addCell(FieldCell(Tr(field.label), edit));
    }
    // A copy, so that putting the name and make in front leaves the indexes of numberFields_ in
    // step with the field table.
    std::vector<kit::KVTextField*> all = numberFields_;
    all.insert(all.begin(), {nameField_, makeField_});
    const bool editable = item_ && item_->isEditableEquipment();
    for (kit::KVTextField* field : all) {
        // Qt emits textEdited for the user's typing but not for setText, so filling a field from
        // code never marks the form as changed.
        QObject::connect(field, &QLineEdit::textEdited, this, [this] { textChanged(); });
        // Linked and catalogue items are read-only.
        field->setReadOnly(!editable);
        field->setEnabled(editable);
    }

    // The action button.
    table->addSectionHeader(QString());
    addButton_ = new kit::KVRoundedButton(Tr("Add To My Equipment"));
    addButton_->setObjectName("addToEquipmentButton");
    addButton_->styleAsRoundedButton();
    addButton_->setMinimumHeight(36);
    // An item not yet in the profile keeps the enabled "Add To My Equipment" button. For one
    // already there, an editable item has nothing left to add and the button is disabled, while a
    // read-only item can still be copied.
    if (item_ && app::records::HasEquipment(profile_, item_.get())) {
        addButton_->setEnabled(false);
        addButton_->setText(Tr("Already In Your Equipment"));
        if (!editable) {
            addButton_->setEnabled(true);
            addButton_->setText(Tr("Create Editable Copy"));
        }
    }
    QObject::connect(addButton_, &QAbstractButton::clicked, this, [this] { addToEquipmentClicked(); });
    auto* buttonCell = new kit::KVTableViewCell;
    buttonCell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    buttonCell->setFixedHeight(64);
    auto* line = new QHBoxLayout(buttonCell->contentView());
    line->setContentsMargins(40, 12, 40, 12);
    line->addWidget(addButton_);
    // The row height repeats the cell's fixed 64; less the 12 above and below, 40 remains for the
    // button, which needs at least 36.
    table->setRowHeight(table->addCell(buttonCell), 64);
}

EquipmentEditViewController::~EquipmentEditViewController() { *alive_ = false; }

// Does not clear textDidChange_; callers do that themselves, or the same edits would be saved
// again when the screen goes away.
bool EquipmentEditViewController::applyChanges()
{
    if (!item_ || !item_->isEditableEquipment()) return false;
    const auto& fields = fieldsForType(item_->type());
    std::vector<float> values;
    QStringList refusals;
    for (size_t i = 0; i < fields.size() && i < numberFields_.size(); ++i) {
        // For example, -2.5 is accepted as a sensor offset but refused as a focal length, which
        // must be above 0.
        const CheckedNumber number = CheckNumber(
            numberFields_[i]->text(), fields[i].anySign ? NumberKind::Any : NumberKind::Positive, Tr(fields[i].label));
        if (!number.ok()) refusals << number.refusal;
        // Pushed even when refused, so that values[i] still belongs to fields[i].
        values.push_back(number.value);
    }
    // Returning before the first setter keeps a refused form from changing the item in part; one
    // alert lists all the refusals, a line each.
    if (!refusals.isEmpty()) {
        kit::Utility::showAlertWithTitle_message(Tr("Could Not Save %1").arg(Q(item_->name())), refusals.join('\n'));
        return false;
    }
    for (size_t i = 0; i < values.size(); ++i) item_->setFloatProperty_forKey(values[i], fields[i].property);
    item_->setName(nameField_->text().toStdString());
    item_->setMake(makeField_->text().toStdString());
    item_->persistForUserProfile_withBlock(profile_, nullptr);
    return true;
}

void EquipmentEditViewController::viewWillDisappear()
{
    // The result is not used: a refused number shows its alert, the screen still goes away, and
    // clearing the flag drops the edits.
    if (textDidChange_ && item_ && item_->isEditableEquipment()) applyChanges();
    textDidChange_ = false;
}

void EquipmentEditViewController::cancelClicked()
{
    // Must come before the pop, since viewWillDisappear would otherwise save the edits being
    // cancelled.
    textDidChange_ = false;
    popBackToEquipmentScreen();
}

void EquipmentEditViewController::popBackToEquipmentScreen()
{
    auto* stack = dynamic_cast<ui::NavigationController*>(navigationStack());
    if (!stack) {
        close();
        return;
    }
    // Down to the "My Equipment" screen when it is on the stack, else one screen back.
    QWidget* target = nullptr;
    auto* pages = stack->findChild<QStackedWidget*>();
    // Searches from the highest index down, so the uppermost "myEquipment" page wins. Without a
    // stacked widget the index starts at -1, the loop is skipped and target stays null.
    for (int i = pages ? pages->count() - 1 : -1; i >= 0; --i)
        if (pages->widget(i)->objectName() == "myEquipment") {
            target = pages->widget(i);
            break;
        }
    // Queued, so the pops run from the event loop after the button's or action's handler has
    // returned, not while this editor is still executing it. With the stack as context object, Qt
    // drops the call if the stack is destroyed first.
    QMetaObject::invokeMethod(
        stack,
        [stack, target] {
            if (!target) {
                stack->popViewController();
                return;
            }
            // With "myEquipment", a list and this editor on the stack, two pops bring the target
            // to the top and end the loop. A refused pop ends it too, which prevents endless
            // looping.
            while (stack->topViewController() && stack->topViewController() != target)
                if (!stack->popViewController()) break;
        },
        Qt::QueuedConnection);
}

void EquipmentEditViewController::addToEquipmentClicked()
{
    if (!item_) return;
    // Pending edits go into the item first, so what is added carries them; a refused number stops
    // the adding and leaves the editor open with its flag set. Clearing the flag keeps the later
    // pop from saving a second time.
    if (textDidChange_ && item_->isEditableEquipment()) {
        if (!applyChanges()) return;
        textDidChange_ = false;
    }
    app::Equipment::Ptr adding;
    // A catalogue entry is never added itself: a new user item of the same type takes over its
    // data. The linked case comes last because the editable test before it has already claimed the
    // user items that can be added as they are.
    if (std::dynamic_pointer_cast<app::StaticEquipment>(item_)) {
        auto user = app::Equipment::createUserEquipmentForType(item_->type());
        user->setAndApplyStaticEquipment(item_);
        adding = user;
    } else if (item_->isEditableEquipment()) {
        adding = item_;
    } else if (auto linked = std::dynamic_pointer_cast<app::UserEquipment>(item_)) {
        adding = app::UserEquipment::editableCopyOf(*linked);
    }
    if (!adding) return;
    const QString label = Q(app::Equipment::equipmentTypeLabelForType(item_->type()));
    std::weak_ptr<bool> alive = alive_;
    app::records::AddEquipment(profile_, adding, [this, alive, label](bool ok, const fnd::Error* error) {
        if (ok) {
            if (app::Settings* settings = model_.settings()) settings->applyFOVs();
            if (alive.lock()) popBackToEquipmentScreen();
        } else if (error) {
            kit::Utility::showAlertWithTitle_message(Tr("Could Not Add %1").arg(label), Q(error->message));
        }
    });
}

}  // namespace equipment
