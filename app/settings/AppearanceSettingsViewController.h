// The settings page of the program's appearance and behaviour: the chart's colour style, the
// screen brightness (a slider panel that dims the screen live), the label font size, which
// controls the chart screen shows, the ambient sound and a few behaviours of the chart screen.
// Rows bound to user defaults write them at once; the settings document's switches take effect
// at once or when the page goes away, as each row says.
#pragma once

#include "SettingsSubviewController.h"

#include <QString>

#include <functional>

namespace kit {
class KVSegmentedControl;
class KVTableViewCell;
class RadioButtonTableViewCell;
class SwitchedTableViewCell;
}  // namespace kit

namespace app {
class ChartModel;
class ZenitharaAppDelegate;
}  // namespace app

namespace fnd {
class UserDefaults;
}

namespace settings {

class LiveAdjustPanel;

class AppearanceSettingsViewController : public SettingsSubviewController {
public:
    // The page works on the model's settings document and keeps its switches of the program's
    // own in the settings store. The delegate (null: none) is handed on to the ambient sound page.
    AppearanceSettingsViewController(app::ChartModel& model, fnd::UserDefaults& defaults,
                                     app::ZenitharaAppDelegate* delegate = nullptr, QWidget* parent = nullptr);

    // Whether the device has a compass (a desktop has none); a seam for tests.
    static bool hasCompass();
    static void setHasCompassForTesting(std::function<bool()> answer);
    // The page "Configure Toolbar" opens (the chart screen's toolbar order), set by the program.
    using PageFactory = std::function<QWidget*()>;
    static void setToolbarOrderPageFactory(PageFactory factory);

    kit::RadioButtonTableViewCell* colorStyleCell(int style) const { return colorCells_[style]; }
    kit::KVTableViewCell* brightnessCell() const { return brightness_; }
    kit::KVSegmentedControl* fontControl() const { return font_; }
    kit::SwitchedTableViewCell* switchCell(const QString& title) const;
    kit::KVTableViewCell* toolbarCell() const { return toolbar_; }
    kit::KVTableViewCell* ambientSoundCell() const { return ambientSound_; }
    bool drillingDown() const { return drillingDown_; }
    // The brightness panel opened last (null before the first).
    LiveAdjustPanel* brightnessPanel() const { return panel_; }

    // A tap on a row.
    void didSelect(kit::KVTableViewCell* cell);
    void brightnessChanged(LiveAdjustPanel& panel, float value);
    void fontScaleChanged(int index);
    // The ambient sound row's value: "None", or the chosen file's name without folder and
    // extension.
    static QString ambientSoundText(const std::string& sound);

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    app::ChartModel& model_;
    fnd::UserDefaults& defaults_;
    app::ZenitharaAppDelegate* delegate_;
    kit::SwitchedTableViewCell* addSwitch(const char* title, bool state);
    kit::SwitchedTableViewCell* addDefaultsSwitch(const char* title, const char* key);
    kit::KVTableViewCell* addDisclosure(const char* title);
    void refreshColorStyle();

    kit::RadioButtonTableViewCell* colorCells_[3] = {};
    kit::KVTableViewCell* brightness_ = nullptr;
    kit::KVTableViewCell* fontRow_ = nullptr;
    kit::KVSegmentedControl* font_ = nullptr;
    kit::SwitchedTableViewCell *hud_ = nullptr, *soundEffects_ = nullptr, *voiceControl_ = nullptr,
                               *tiltToUseCompass_ = nullptr, *allowRotation_ = nullptr;
    kit::KVTableViewCell* toolbar_ = nullptr;
    kit::KVTableViewCell* ambientSound_ = nullptr;
    LiveAdjustPanel* panel_ = nullptr;
    bool drillingDown_ = false;
};

}  // namespace settings
