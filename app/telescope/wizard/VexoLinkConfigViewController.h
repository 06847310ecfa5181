// Edits the Wi-Fi settings kept in the telescope maker's Wi-Fi module and writes them back: the
// name and pass phrase of the user's network that the module joins in Access Point mode, and the
// pass phrase of the module's own network in Direct Connect mode. The communication screen reads
// the module and hands the record over. Writing runs off the main thread while the button is
// locked; the module's driver refuses text that could end a value and start a command of its own.
#pragma once

#include "EquipmentSettingsEditViewController.h"

#include <WiFly.h>

class QLabel;
class QLineEdit;

namespace kit {
class KVRoundedButton;
}

namespace app {

class VexoLinkConfigViewController : public EquipmentSettingsEditViewController {
public:
    explicit VexoLinkConfigViewController(QWidget* parent = nullptr);

    const CorvantaWiFiModuleConfig& corvantaWiFiModuleConfig() const { return config_; }
    void setCorvantaWiFiModuleConfig(const CorvantaWiFiModuleConfig& config);

    kit::KVTableViewCell* ssidCell() const { return ssidCell_; }
    kit::KVTableViewCell* passphraseCell() const { return passphraseCell_; }
    kit::KVTableViewCell* dcpassphraseCell() const { return dcpassphraseCell_; }
    QLineEdit* ssidField() const;
    QLineEdit* passphraseField() const;
    QLineEdit* dcpassphraseField() const;
    kit::KVRoundedButton* configBtn() const { return configBtn_; }
    QLabel* messageTV() const { return messageTV_; }
    QLabel* dcmessageTV() const { return dcmessageTV_; }

    // Copies the fields into the record and writes it to the module; done (for tests) follows with
    // the result.
    void sendConfigInfoToVexoLink(std::function<void(int)> done = nullptr);
    // Copies the three fields into the record (each at most 99 bytes, always terminated).
    void copyFieldsIntoRecord();
    void textFieldDoneEditing(QLineEdit* field);

protected:
    void viewDidLoad() override;

private:
    kit::KVTableViewCell* makeTFCell(const QString& label);
    static QLineEdit* fieldOf(kit::KVTableViewCell* cell);

    CorvantaWiFiModuleConfig config_{};
    kit::KVTableViewCell* ssidCell_ = nullptr;
    kit::KVTableViewCell* passphraseCell_ = nullptr;
    kit::KVTableViewCell* dcpassphraseCell_ = nullptr;
    kit::KVRoundedButton* configBtn_ = nullptr;
    QLabel* messageTV_ = nullptr;
    QLabel* dcmessageTV_ = nullptr;
};

}  // namespace app
