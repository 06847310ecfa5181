/*
 * Edits the quiet hours and the notification switches in the user defaults. The constructor builds
 * the rows and wires their signals, then updateDoNotDisturbTimes loads the stored quiet hours into
 * them. After that each control writes its own key when the user changes it. Two handlers, shared
 * by all instances of the page, carry the effects outside: one runs on a click of the marketing
 * switch, the other when the page is about to disappear.
 */
#include "NotificationsSettingsViewController.h"

#include "KVCheckbox.h"
#include "KVDatePicker.h"
#include "KVSwitch.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "SettingsPages.h"
#include "SwitchedTableViewCell.h"
#include "UserDefaults.h"
#include "ZenitharaAppDelegate.h"

#include <QGridLayout>
#include <QLabel>

#include <cmath>

namespace settings {

namespace {

constexpr const char* kDoNotDisturb = "DoNotDisturb";
constexpr const char* kStart = "DoNotDisturbStart";
constexpr const char* kEnd = "DoNotDisturbEnd";
constexpr int kQuietHoursRowHeight = 86;

// The handler lives in a function-local static, built on first use, so it can be set before any
// page exists and whatever the order of static initialisation.
std::function<void()>& ScheduleHandler()
{
    static std::function<void()> handler;
    return handler;
}

std::function<void(bool)>& MarketingHandler()
{
    static std::function<void(bool)> handler;
    return handler;
}

}  // namespace

void NotificationsSettingsViewController::setScheduleHandler(std::function<void()> handler)
{
    ScheduleHandler() = std::move(handler);
}

void NotificationsSettingsViewController::setMarketingOptInHandler(std::function<void(bool)> handler)
{
    MarketingHandler() = std::move(handler);
}

NotificationsSettingsViewController::NotificationsSettingsViewController(fnd::UserDefaults& defaults, QWidget* parent)
    : SettingsSubviewController(parent), defaults_(defaults)
{
    setWindowTitle(L("Notifications"));
    setObjectName("NotificationsSettingsViewController");
    setHelpFilename("Notifications.html");
    kit::KVTableView* table = tableView();

    table->addSectionHeader(L("Do Not Disturb"));
    auto* quiet = new kit::KVTableViewCell;
    quiet->setObjectName("quietHours");
    quiet->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* grid = new QGridLayout(quiet->contentView());
    grid->setContentsMargins(12, 4, 12, 4);
    checkbox_ = new kit::KVCheckbox(quiet->contentView());
    checkbox_->setObjectName("doNotDisturb");
    // It listens to clicked, which Qt sends for user action but not for setChecked, so loading the
    // stored state does not write it back.
    connect(checkbox_, &QAbstractButton::clicked, this, [this] { doNotDisturbChanged(); });
    start_ = new kit::KVDatePicker(quiet->contentView());
    end_ = new kit::KVDatePicker(quiet->contentView());
    start_->setObjectName("doNotDisturbStart");
    end_->setObjectName("doNotDisturbEnd");
    for (kit::KVDatePicker* picker : {start_, end_}) {
        picker->setDisplayFormat("HH:mm");
        picker->setCalendarPopup(false);
        picker->setMinimumHeight(30);
        // The times in the rows' text colour (the picker's own is the platform's, dark on its
        // black field in the day theme).
        picker->setStyleSheet(
            picker->styleSheet() +
            QStringLiteral(" QDateTimeEdit { color: %1; }").arg(kit::KVTableViewCell::textColor().name()));
        // dateTimeChanged also fires when the program sets the time, which is why
        // updateDoNotDisturbTimes blocks the picker's signals while loading.
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this, picker] { timeChanged(picker); });
    }
    grid->addWidget(checkbox_, 0, 0);
    grid->addWidget(CellLabel(L("Do not disturb between"), quiet->contentView()), 0, 1, 1, 3);
    grid->addWidget(start_, 1, 1);
    grid->addWidget(CellLabel(L("and"), quiet->contentView()), 1, 2, Qt::AlignCenter);
    grid->addWidget(end_, 1, 3);
    // The two picker columns stretch equally, and the "and" between them keeps its natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    table->setRowHeight(table->addCell(quiet), kQuietHoursRowHeight);

    const auto addSwitch = [this, table](const char* title, const char* key) {
        auto* cell = kit::SwitchedTableViewCell::cellWithText_defaultsKey(L(title), key, defaults_);
        cell->setObjectName(key);
        cell->colorize();
        table->addCell(cell);
        return cell;
    };
    table->addSectionHeader(L("Celestial Events"));
    // The key strings, exactly as spelled here, name the stored choices; changing a letter would
    // cut the switch off from the value already saved.
    planets_ = addSwitch("Planet Risings", "ShowPlanetNotiications");
    satellites_ = addSwitch("Bright Satellites and Flares", "ShowSatelliteNotiications");
    table->addSectionHeader(L("Marketing Messages"));
    marketing_ = addSwitch("Special Events and Offers", "AllowMarketingNotifications");
    // The switch writes its key itself; the subscription follows.
    connect(marketing_->onOffSwitch(), &QAbstractButton::clicked, this, [this] { marketingMessagesChanged(); });

    // Comes last because it needs the check box and both pickers to exist.
    updateDoNotDisturbTimes();
}

void NotificationsSettingsViewController::updateDoNotDisturbTimes()
{
    const fnd::UserDefaults& defaults = defaults_;
    const bool on = defaults.boolForKey(kDoNotDisturb);
    checkbox_->setChecked(on);
    for (auto [picker, key] : {std::pair{start_, kStart}, std::pair{end_, kEnd}}) {
        const QSignalBlocker quiet(picker);
        // The store holds a double, so it is rounded to whole seconds: 79199.6 becomes 79200. Qt
        // shows the moment in local time, so 79200 reads 22:00 at UTC and 23:00 one hour east of
        // it.
        picker->setDateTime(QDateTime::fromSecsSinceEpoch(std::llround(defaults.doubleForKey(key))));
        picker->setEnabled(on);
    }
}

void NotificationsSettingsViewController::doNotDisturbChanged()
{
    const bool on = checkbox_->checked();
    defaults_.setBool(kDoNotDisturb, on);
    defaults_.synchronize();
    // Only the pickers' enabled state changes; the stored times stay, and come back into use when
    // the box is ticked again.
    start_->setEnabled(on);
    end_->setEnabled(on);
}

void NotificationsSettingsViewController::timeChanged(kit::KVDatePicker* picker)
{
    // The picker's identity selects the key, and a picker that is neither of the two writes
    // nothing. Start and end are stored independently with no check of their order, so a span over
    // midnight such as 22:00 to 07:00 is kept as entered.
    const char* key = picker == start_ ? kStart : picker == end_ ? kEnd : nullptr;
    if (!key) return;
    // Seconds since 1970, as the notification schedule reads them; only the time of day counts.
    defaults_.setObject(key, static_cast<double>(picker->dateTime().toSecsSinceEpoch()));
    defaults_.synchronize();
}

void NotificationsSettingsViewController::marketingMessagesChanged()
{
    // With no handler set, the click changes only the stored default.
    if (MarketingHandler()) MarketingHandler()(marketing_->checked());
}

void NotificationsSettingsViewController::viewWillDisappear()
{
    // Rebuilding here, not in each change handler, means one run however many controls were
    // changed. It also runs when nothing was changed.
    if (ScheduleHandler()) ScheduleHandler()();
}

}  // namespace settings
