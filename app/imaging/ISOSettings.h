// The manual-ISO panel of the camera strip: the chosen ISO in a caption and a pop-up menu of the
// ISO values the smart telescope's camera supports. Its class operations (the default ISO, the
// stored ISO, the menu builder and the styled title) serve the imaging settings of a target too.
#pragma once

#include "CameraStripPanel.h"

#include <QString>
#include <QTextDocument>

#include <cstdint>
#include <functional>

class QPushButton;
class QLabel;

namespace app {

class ISOSettingsDelegate {
public:
    virtual ~ISOSettingsDelegate() = default;
    virtual void isoValueUpdated(int iso) = 0;
    virtual void backFromISOSettings() = 0;
};

class ISOSettings : public CameraStripPanel {
public:
    static constexpr const char* kManualISOKey = "Camera:GetCaptureParameters:ManualISO";

    // 200 with no camera information cached; else the camera's "DefaultIso" when valid, else 0.
    static int32_t defaultISO();
    // The ISO stored in the settings store; the default one when none or an invalid one is stored.
    static int32_t manualISOFromUserDefaults(const fnd::UserDefaults& defaults);
    static int32_t clampToSupportedISOValue(int32_t iso);
    static QString isoPickerIDForISO(int32_t iso);
    static int32_t isoForISOPickerID(const QString& identifier);
    // The button's menu of supported values, the selected one checked; a choice calls the handler.
    // The button is enabled only when the camera information holds both ISO limits.
    static void addISOMenuToButton_selectedISO_handler(QPushButton* button, int32_t selectedISO,
                                                       std::function<void(int32_t)> handler);
    // The picker identifier, underlined, in the theme's tint colour (rich text).
    static QString styledTitleForISO(int32_t iso);

    // initWithValue:
    explicit ISOSettings(int32_t value, QWidget* parent = nullptr);

    void buildISOSelectButton(int32_t iso);
    void isoChanged(int32_t iso);
    void updateUIForISO(int32_t iso);
    void updateISOValueButton(int32_t iso);
    void updateISOValueLabel(int32_t iso);
    void backButtonTapped();

    kit::KVButton* backButton() const { return backButton_; }
    QLabel* isoValueLabel() const { return isoValueLabel_; }
    QPushButton* isoValueButton() const { return isoValueButton_; }
    ISOSettingsDelegate* delegate() const { return delegate_; }
    void setDelegate(ISOSettingsDelegate* delegate) { delegate_ = delegate; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    kit::KVButton* backButton_;
    QLabel* isoValueLabel_;
    QPushButton* isoValueButton_;
    ISOSettingsDelegate* delegate_ = nullptr;
};

}  // namespace app
