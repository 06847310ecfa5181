/*
 * Shows a Wi-Fi module's record in three text fields and sends the edited record back to the
 * module. The record in config_ is the state everything shares: the setter fills it, viewDidLoad()
 * copies it into the fields once, and sending copies the fields back into it. The record therefore
 * has to be set before the view loads, as a later one would not reach the fields and would be
 * overwritten by them on sending. The write works on its own copy of the record, and its result
 * comes back to a callback that unlocks the button and tells the user.
 */
#include "VexoLinkConfigViewController.h"

#include <AppTheme.h>
#include <EngineStrings.h>
#include <KVColor.h>
#include <KVRoundedButton.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <KVTextField.h>
#include <TelescopeResults.h>
#include <WiFiModule.h>

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace {

QString TrVexoLinkConfigViewController(const char* text)
{
    return QCoreApplication::translate("VexoLinkConfigViewController", text);
}

// The colour is chosen when the label is made, red under night vision and light grey otherwise.
QLabel* FooterText(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     kit::AppTheme::isNightVision() ? kit::KVColor::red700() : QColor(Qt::lightGray));
    label->setPalette(palette);
    return label;
}

}  // namespace

VexoLinkConfigViewController::VexoLinkConfigViewController(QWidget* parent)
    : EquipmentSettingsEditViewController(parent)
{}

// Changes only the record, not the fields on screen, so call it before the view loads.
void VexoLinkConfigViewController::setCorvantaWiFiModuleConfig(const CorvantaWiFiModuleConfig& config)
{
    config_ = config;
    // A record read from a module need not be terminated: the fields never read past their end.
    config_.ssid[sizeof config_.ssid - 1] = config_.pass[sizeof config_.pass - 1] =
        config_.dcpass[sizeof config_.dcpass - 1] = '\0';
}

// Null when the cell does not exist yet or holds something other than a text field. The three
// accessors below therefore give null until viewDidLoad() has made the cells.
QLineEdit* VexoLinkConfigViewController::fieldOf(kit::KVTableViewCell* cell)
{
    return cell ? dynamic_cast<QLineEdit*>(cell->accessoryView()) : nullptr;
}

QLineEdit* VexoLinkConfigViewController::ssidField() const { return fieldOf(ssidCell_); }
QLineEdit* VexoLinkConfigViewController::passphraseField() const { return fieldOf(passphraseCell_); }
QLineEdit* VexoLinkConfigViewController::dcpassphraseField() const { return fieldOf(dcpassphraseCell_); }

// Builds a row with a text field as its accessory. The row itself cannot be selected, as only the
// field takes input.
kit::KVTableViewCell* VexoLinkConfigViewController::makeTFCell(const QString& label)
{
    auto* cell = new kit::KVTableViewCell;
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    cell->textLabel()->setText(label);
    auto* field = new kit::KVTextField;
    field->setFixedSize(160, 26);
    field->setClearButtonEnabled(true);
    // Network names and passwords are case sensitive and rarely dictionary words, so the keyboard
    // must not capitalise or predict them.
    field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhPreferLatin);
    QObject::connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldDoneEditing(field); });
    cell->setAccessoryView(field);
    return cell;
}

// The three cells come first because the field accessors used further down look the fields up
// through them.
void VexoLinkConfigViewController::viewDidLoad()
{
    setWindowTitle(TrVexoLinkConfigViewController("Corvanta WiFi Module Configuration"));
    ssidCell_ = makeTFCell(TrVexoLinkConfigViewController("WiFi Network"));
    passphraseCell_ = makeTFCell(TrVexoLinkConfigViewController("Password"));
    dcpassphraseCell_ = makeTFCell(TrVexoLinkConfigViewController("Device WiFi Password"));
    passphraseField()->setEchoMode(QLineEdit::Password);
    dcpassphraseField()->setEchoMode(QLineEdit::Password);
    dcpassphraseField()->setPlaceholderText(TrVexoLinkConfigViewController("[Unsecured]"));
    messageTV_ = FooterText(TrVexoLinkConfigViewController(
        "Enter the WiFi network name and password of the network the Corvanta WiFi module should join."));
    dcmessageTV_ = FooterText(TrVexoLinkConfigViewController(
        "If you would like to set a password for the WiFi network created automatically by your Corvanta WiFi "
        "device, set it here. Leave empty for an open (unsecured) network."));
    // fromUtf8() reads each array up to its terminator, which is why the setter forces one into
    // the last byte.
    ssidField()->setText(QString::fromUtf8(config_.ssid));
    passphraseField()->setText(QString::fromUtf8(config_.pass));
    dcpassphraseField()->setText(QString::fromUtf8(config_.dcpass));
    configBtn_ = new kit::KVRoundedButton(TrVexoLinkConfigViewController("Configure WiFi Module"));
    configBtn_->colors()->setThemeBackgroundColor(kit::AppTheme::themeTintColor());
    configBtn_->colors()->setThemeTitleColor(QColor(Qt::white));
    configBtn_->setMinimumSize(220, 36);
    // The lambda drops the checked flag that clicked carries, so the write starts without a done
    // callback.
    QObject::connect(configBtn_, &QAbstractButton::clicked, this, [this] { sendConfigInfoToVexoLink(); });

    // Wraps a hint text, and a button below it if one is given, in a row that cannot be selected.
    // The first footer passes no button, as one button sends all three values.
    auto footer = [](QLabel* text, QWidget* button) {
        auto* cell = new kit::KVTableViewCell;
        cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
        auto* layout = new QVBoxLayout(cell->contentView());
        layout->setContentsMargins(16, 4, 16, 4);
        layout->addWidget(text);
        if (button) layout->addWidget(button, 0, Qt::AlignHCenter);
        return cell;
    };
    addHeader(0, TrVexoLinkConfigViewController("Device Direct Connection"));
    addRow(0, 0, dcpassphraseCell_, kit::KVTableViewCell::kRowHeight);
    addRow(-1, -1, footer(dcmessageTV_, nullptr), 56);
    addHeader(1, TrVexoLinkConfigViewController("Local WiFi Connection"));
    addRow(1, 0, ssidCell_, kit::KVTableViewCell::kRowHeight);
    addRow(1, 1, passphraseCell_, kit::KVTableViewCell::kRowHeight);
    addRow(-1, -1, footer(messageTV_, configBtn_), 96);
}

// Return walks from the network name to its password and then to the device password, although
// that field stands at the top of the table. From there it only drops the focus; nothing is sent
// until the button is clicked.
void VexoLinkConfigViewController::textFieldDoneEditing(QLineEdit* field)
{
    if (field == ssidField()) {
        passphraseField()->setFocus();
    } else if (field == passphraseField()) {
        dcpassphraseField()->setFocus();
    } else if (field) {
        field->clearFocus();
    }
}

// Loads the view first, because the fields are null before that. The size limit counts UTF-8 bytes
// rather than characters, so an "é" uses two of them. Each temporary byte array lives until its
// call ends, which keeps the pointer valid for the copy.
void VexoLinkConfigViewController::copyFieldsIntoRecord()
{
    loadViewIfNeeded();
    SafeStrCopy(config_.ssid, ssidField()->text().toUtf8().constData(), sizeof config_.ssid);
    SafeStrCopy(config_.pass, passphraseField()->text().toUtf8().constData(), sizeof config_.pass);
    SafeStrCopy(config_.dcpass, dcpassphraseField()->text().toUtf8().constData(), sizeof config_.dcpass);
}

void VexoLinkConfigViewController::sendConfigInfoToVexoLink(std::function<void(int)> done)
{
    // Has to come first for two reasons: it brings config_ up to date before the copy below is
    // taken, and it loads the view, without which configBtn_ would still be null.
    copyFieldsIntoRecord();
    CTelescope* telescope = EquipmentWizardServices::shared().applicationTelescope();
    // The worker gets its own copy, so typing or a new record during the exchange cannot change
    // what is being written.
    const CorvantaWiFiModuleConfig config = config_;
    configBtn_->setEnabled(false);
    // The exchange takes seconds of pauses and replies: off the main thread, the button locked.
    startConnectionCheck(
        [telescope, config] { return WiFiModuleWriteConfig(telescope, config); },
        [this, done](int result) {
            // Unlocked before the result is looked at, so the user can try again after a failure
            // as well.
            configBtn_->setEnabled(true);
            const EquipmentWizardServices& services = EquipmentWizardServices::shared();
            if (result == ScopeSuccess) {
                services.alert(
                    TrVexoLinkConfigViewController("WiFi Module Configured Successfully"),
                    TrVexoLinkConfigViewController("To connect in Access Point mode, go back to the Communications "
                                                   "page and select ") +
                        "\"" + TrVexoLinkConfigViewController("Use Access Point") + "\"");
            } else {
                services.alert(TrVexoLinkConfigViewController("WiFi Module Not Configured"),
                               TrVexoLinkConfigViewController(
                                   "Make sure your Corvanta WiFi module is in Direct Connect mode, that "
                                   "your iPhone or iPad is joined to its network, and that your "
                                   "telescope is not connected!"));
            }
            // Called last, so a test sees the button unlocked and the alert already raised.
            if (done) done(result);
        });
}

}  // namespace app
