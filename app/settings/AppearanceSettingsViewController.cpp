/*
 * Builds the appearance page in three sections and carries its changes to the settings document
 * and the user defaults. Colour style, font size, brightness, sound effects and voice control are
 * written as they change, while the coordinates, compass and rotation switches hold their state
 * until viewWillDisappear reads them. Taps on rows arrive in didSelect, which tells the rows apart
 * by cell pointer and may open a further page. drillingDown_ links the two: it is set before the
 * brightness or toolbar page is pushed, checked when this page goes away and cleared when it
 * appears again.
 */
#include "AppearanceSettingsViewController.h"

#include "AmbientSoundSettingsViewController.h"
#include "ChartModel.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "KVSegmentedControl.h"
#include "KVSwitch.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "LiveAdjustPanel.h"
#include "RadioButtonTableViewCell.h"
#include "Settings.h"
#include "SettingsPages.h"
#include "SwitchedTableViewCell.h"
#include "UserDefaults.h"

#include <QLabel>

#include <algorithm>

namespace settings {

namespace {

constexpr const char* kVoiceControlKey = "VoiceControlEnabled";

// The function-local static is built on first use, so the answer can be set or asked during static
// initialisation too. Returning a reference lets the setter assign to the same object that
// hasCompass reads.
std::function<bool()>& CompassAnswer()
{
    static std::function<bool()> answer;
    return answer;
}

AppearanceSettingsViewController::PageFactory& ToolbarOrderPage()
{
    static AppearanceSettingsViewController::PageFactory factory;
    return factory;
}

}  // namespace

// Without an answer installed the result is false; the first test also keeps an empty
// std::function from being called, which would throw.
bool AppearanceSettingsViewController::hasCompass() { return CompassAnswer() && CompassAnswer()(); }

void AppearanceSettingsViewController::setHasCompassForTesting(std::function<bool()> answer)
{
    CompassAnswer() = std::move(answer);
}

void AppearanceSettingsViewController::setToolbarOrderPageFactory(PageFactory factory)
{
    ToolbarOrderPage() = std::move(factory);
}

AppearanceSettingsViewController::AppearanceSettingsViewController(app::ChartModel& model, fnd::UserDefaults& store,
                                                                   app::ZenitharaAppDelegate* delegate, QWidget* parent)
    : SettingsSubviewController(parent), model_(model), defaults_(store), delegate_(delegate)
{
    setWindowTitle(L("Appearance & Behavior"));
    setObjectName("AppearanceSettingsViewController");
    setHelpFilename("Appearance.html");
    const app::Settings* settings = model_.settings();
    // Stands in when the model has no settings document, so the rows below can read their starting
    // values without testing for null each time. Both it and the reference end with the
    // constructor, so the handlers must look the settings up again.
    const app::Settings defaults;
    const app::Settings& current = settings ? *settings : defaults;
    kit::KVTableView* table = tableView();

    table->addSectionHeader(L("Chart Appearance"));
    const char* const styles[] = {"Color Chart", "Monochrome Chart", "Inverse Monochrome Chart"};
    for (int style = 0; style < 3; ++style) {
        colorCells_[style] = kit::RadioButtonTableViewCell::cellWithText_checked(L(styles[style]), false);
        table->addCell(colorCells_[style]);
    }
    // Runs only after all three cells exist, because it dereferences each of them.
    refreshColorStyle();
    brightness_ = addDisclosure("Screen Brightness");
    // The font row: its label and the three sizes of the chart's labels.
    fontRow_ = new kit::KVTableViewCell;
    fontRow_->setObjectName("fontRow");
    fontRow_->textLabel()->setText(L("Font"));
    font_ = new kit::KVSegmentedControl({L("Small"), L("Medium"), L("Large")});
    font_->setFixedWidth(210);
    // Scales 1 to 3 map to segments 0 to 2. The clamp keeps a stored value outside that range on a
    // real segment: 5 becomes 3 and selects segment 2.
    font_->setSelectedSegmentIndex(std::clamp(current.fontScale, 1, 3) - 1);
    // Installed after the starting segment is set, so building the page does not write the font
    // scale back through it.
    font_->setValueChangedHandler([this](int index) { fontScaleChanged(index); });
    fontRow_->setAccessoryView(font_);
    fontRow_->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    fontRow_->colorize();
    table->addCell(fontRow_);

    table->addSectionHeader(L("Interface Elements"));
    hud_ = addSwitch("Show Coordinates & FOV", current.showHUDAlways);
    addDefaultsSwitch("Display Location & Date", "DisplayLocationAndDate");
    addDefaultsSwitch("Display Zoom Buttons", "DisplayZoomButtons");
    addDefaultsSwitch("Display Compass & AR Buttons", "DisplayCompassAndARButtons");
    addDefaultsSwitch("Display Onscreen Info Button", "DisplayOnscreenInfoButton");
    toolbar_ = addDisclosure("Configure Toolbar");

    table->addSectionHeader(L("Behavior"));
    ambientSound_ = addDisclosure("Ambient Sound");
    addDefaultsSwitch("Center Selection on Long Press", "CenterSelectionOnLongPress");
    soundEffects_ = addSwitch("Sound Effects", current.soundEffects);
    // Connected after the switch has its starting state, so only later changes are written. The
    // settings are fetched on each toggle, and a toggle without a document is dropped.
    connect(soundEffects_->onOffSwitch(), &QAbstractButton::toggled, this, [this](bool on) {
        if (app::Settings* live = model_.settings()) live->soundEffects = on;
    });
    voiceControl_ = addSwitch("Use Voice Control", defaults_.boolForKey(kVoiceControlKey));
    connect(voiceControl_->onOffSwitch(), &QAbstractButton::toggled, this, [this](bool on) {
        defaults_.setBool(kVoiceControlKey, on);
        defaults_.synchronize();
    });
    // Without a compass the switch shows off and cannot be moved.
    tiltToUseCompass_ = addSwitch("Tilt to Use Compass", hasCompass() && current.tiltToUseCompass);
    tiltToUseCompass_->setEnabled(hasCompass());
    allowRotation_ = addSwitch("Allow Auto Rotation", current.allowRotation);

    OnCellSelected(table, [this](kit::KVTableViewCell* cell) { didSelect(cell); });
}

kit::SwitchedTableViewCell* AppearanceSettingsViewController::addSwitch(const char* title, bool state)
{
    auto* cell = kit::SwitchedTableViewCell::cellWithText_state(L(title), state);
    // The object name is the title as passed in, not the text from L(), so switchCell finds the
    // row whatever text is displayed.
    cell->setObjectName(title);
    cell->colorize();
    tableView()->addCell(cell);
    return cell;
}

kit::SwitchedTableViewCell* AppearanceSettingsViewController::addDefaultsSwitch(const char* title, const char* key)
{
    auto* cell = kit::SwitchedTableViewCell::cellWithText_defaultsKey(L(title), key, defaults_);
    cell->setObjectName(title);
    cell->colorize();
    tableView()->addCell(cell);
    return cell;
}

kit::KVTableViewCell* AppearanceSettingsViewController::addDisclosure(const char* title)
{
    auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1);
    cell->setObjectName(title);
    cell->textLabel()->setText(L(title));
    cell->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
    cell->colorize();
    tableView()->addCell(cell);
    return cell;
}

// Searches all descendants by object name and gives null when no switch row has that title.
kit::SwitchedTableViewCell* AppearanceSettingsViewController::switchCell(const QString& title) const
{
    return findChild<kit::SwitchedTableViewCell*>(title);
}

void AppearanceSettingsViewController::refreshColorStyle()
{
    const app::Settings* settings = model_.settings();
    // No document counts as style 0. A stored style outside 0 to 2 matches no row and leaves all
    // three off.
    const int style = settings ? settings->colorStyle : 0;
    for (int s = 0; s < 3; ++s) colorCells_[s]->setChecked(s == style);
}

QString AppearanceSettingsViewController::ambientSoundText(const std::string& sound)
{
    return sound.empty() ? L("None") : DisplayFileName(sound);
}

// Runs again on the way back from a pushed page, so the brightness and ambient sound rows pick up
// values changed there.
void AppearanceSettingsViewController::viewWillAppear()
{
    drillingDown_ = false;
    const app::Settings* settings = model_.settings();
    brightness_->detailTextLabel()->setText(Percent(settings ? settings->screenBrightness : 1.0f));
    ambientSound_->detailTextLabel()->setText(ambientSoundText(settings ? settings->ambientSound : std::string()));
    refreshColorStyle();
}

void AppearanceSettingsViewController::didSelect(kit::KVTableViewCell* cell)
{
    app::Settings* settings = model_.settings();
    for (int style = 0; style < 3; ++style) {
        if (cell != colorCells_[style]) continue;
        if (settings) settings->setColorStyle(style);
        model_.requestFrame();
        UpdateSettingsViewController();
        refreshColorStyle();
        return;
    }
    if (cell == brightness_) {
        // Set before the push because pushing can hide this page, and viewWillDisappear must
        // already see the flag to skip its frame request.
        drillingDown_ = true;
        // The slider runs from 0.1 to 1.0, so the screen cannot be dimmed to nothing here. Each
        // move stores the value first and then returns the panel's label: 0.45 gives "Brightness:
        // 45%".
        panel_ = new LiveAdjustPanel(
            model_, L("Brightness"), 0.1f, 1.0f, settings ? settings->screenBrightness : 1.0f,
            [this](LiveAdjustPanel& panel, float value) {
                brightnessChanged(panel, value);
                return FormatText("Brightness: %.0f%%", value * 100.0);
            },
            false);
        // On no navigation stack the panel becomes a window of its own and is deleted when closed.
        if (!pushPage(panel_)) {
            panel_->setAttribute(Qt::WA_DeleteOnClose);
            panel_->show();
        }
        model_.requestFrame();
        UpdateSettingsViewController();
        return;
    }
    // With no factory set the tap matches nothing further down and does nothing; a factory that
    // returns null also opens no page.
    if (cell == toolbar_ && ToolbarOrderPage()) {
        if (QWidget* page = ToolbarOrderPage()()) {
            drillingDown_ = true;
            if (!pushPage(page)) delete page;
        }
        return;
    }
    if (cell == ambientSound_) {
        auto* page = new AmbientSoundSettingsViewController(model_, delegate_);
        // The page is created without a parent, so when the push is refused nothing else owns it
        // and it is deleted here.
        if (!pushPage(page)) delete page;
    }
}

void AppearanceSettingsViewController::brightnessChanged(LiveAdjustPanel&, float value)
{
    if (app::Settings* settings = model_.settings()) settings->setScreenBrightness(value);
}

void AppearanceSettingsViewController::fontScaleChanged(int index)
{
    // Turns the segment back into a scale, the reverse of the constructor's mapping: segment 0
    // stores 1 and segment 2 stores 3.
    if (app::Settings* settings = model_.settings()) settings->setFontScale(index + 1);
}

// Writes the switches that have no handler of their own: compass, coordinates and rotation. Voice
// control is stored once more with its current state. The chart screen is updated after these
// writes, and only when the model has a controller.
void AppearanceSettingsViewController::viewWillDisappear()
{
    app::ChartViewController* controller = model_.controller();
    if (app::Settings* settings = model_.settings()) {
        settings->tiltToUseCompass = tiltToUseCompass_->checked();
        settings->setShowHUDAlways(hud_->checked());
        settings->allowRotation = allowRotation_->checked();
    }
    defaults_.setBool(kVoiceControlKey, voiceControl_->checked());
    defaults_.synchronize();
    if (controller) {
        controller->hideOnScreenSelectionMenu(false);
        // The info button shows only while its user default is on.
        if (app::ChartView* view = controller->chartView()) view->showOnscreenInfoButton();
    }
    // When a page opened from here takes over, the frame is left out; didSelect has already asked
    // for one in the brightness case.
    if (!drillingDown_) model_.requestFrame();
}

}  // namespace settings
