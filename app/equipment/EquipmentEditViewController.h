// The editor of one equipment item: its model name, make and the numbers of its type (telescope:
// aperture and focal length; Barlow or reducer: magnification; binoculars: aperture,
// magnification and true field; camera: sensor size in pixels, pixel size and sensor offsets;
// eyepiece: focal length and apparent field), and one action button that adds the item to the
// user's equipment or makes an editable copy of a linked item. A linked or catalogue item is shown
// read-only. Edits of an editable item are saved when the editor goes away (Cancel drops them);
// a number that is not a finite number above 0 (offsets may be any finite number) is refused with
// a message and nothing is saved.
#pragma once

#include <Equipment.h>
#include <SettingsSubviewController.h>

#include <QString>

#include <vector>

class QAction;

namespace app {
class ChartModel;
class UserProfile;
}  // namespace app

namespace kit {
class KVRoundedButton;
class KVTextField;
}  // namespace kit

namespace equipment {

class EquipmentEditViewController : public settings::SettingsSubviewController {
public:
    // One numeric field of a type: its label, the property it shows and its format.
    struct Field {
        const char* label;
        const char* property;
        const char* format;
        bool anySign;  // offsets: any finite number
    };
    static const std::vector<Field>& fieldsForType(const std::string& type);

    // The editor of an item: none for no item, one whose data has not arrived or of no type. The
    // item is saved to (or added to) the profile's equipment.
    static EquipmentEditViewController* viewControllerForObject(app::ChartModel& model, app::UserProfile& profile,
                                                                const app::Equipment::Ptr& item);

    EquipmentEditViewController(app::ChartModel& model, app::UserProfile& profile, app::Equipment::Ptr item,
                                QWidget* parent = nullptr);
    ~EquipmentEditViewController() override;

    const app::Equipment::Ptr& equipment() const { return item_; }
    kit::KVTextField* nameField() const { return nameField_; }
    kit::KVTextField* makeField() const { return makeField_; }
    // The numeric fields in the order of fieldsForType.
    const std::vector<kit::KVTextField*>& numberFields() const { return numberFields_; }
    kit::KVRoundedButton* addToEquipmentButton() const { return addButton_; }
    QAction* cancelButton() const { return cancel_; }
    bool textDidChange() const { return textDidChange_; }

    // Writes the fields into an editable item and saves it; false (an alert says why, nothing
    // stored) when a number is refused.
    bool applyChanges();
    void addToEquipmentClicked();
    void cancelClicked();
    // Back to "My Equipment" (or one screen back).
    void popBackToEquipmentScreen();

protected:
    void viewWillDisappear() override;

private:
    app::ChartModel& model_;
    app::UserProfile& profile_;
    void textChanged() { textDidChange_ = true; }

    app::Equipment::Ptr item_;
    kit::KVTextField* nameField_ = nullptr;
    kit::KVTextField* makeField_ = nullptr;
    std::vector<kit::KVTextField*> numberFields_;
    kit::KVRoundedButton* addButton_ = nullptr;
    QAction* cancel_ = nullptr;
    bool textDidChange_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace equipment
