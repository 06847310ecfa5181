/*
 * Offers the supported ISO values in a menu, shows the chosen one and passes it to the delegate.
 * Each menu action carries its ISO as a text identifier, which is turned back into a supported
 * number when chosen and reaches isoChanged through the handler. The panel has no ISO member: the
 * value is handed from method to method and shown in the button and the caption. In the static
 * helpers 0 stands for no valid ISO.
 */
#include "ISOSettings.h"

#include "AppTheme.h"
#include "KVButton.h"
#include "Localized.h"
#include "Utility.h"

#include "halcyon/CameraGetCameraInfoResponsePayload.h"
#include "HalcyonCachedValues.h"
#include "HalcyonClient.h"
#include "UserDefaults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace app {

namespace {

constexpr int32_t kNoCameraDefaultISO = 200;

// Separates a camera whose information is not cached from one without a usable default: defaultISO
// answers 200 for the first and 0 for the second.
bool CameraInformationCached() { return HalcyonCacheLookup("Camera", "GetCameraInfo").is_object(); }

// Alpha is written with two decimals, so white at half strength gives rgba(255,255,255,0.50).
QString ColorName(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(alpha, 'f', 2));
}

}  // namespace

int32_t ISOSettings::defaultISO()
{
    if (!CameraInformationCached()) return kNoCameraDefaultISO;
    int32_t iso = 0;
    if (!HalcyonCachedDefaultIso(&iso)) return 0;
    return HalcyonValidIsoValue(iso);
}

int32_t ISOSettings::manualISOFromUserDefaults(const fnd::UserDefaults& defaults)
{
    if (defaults.objectForKey(kManualISOKey).is_null()) return defaultISO();
    const int32_t stored = HalcyonValidIsoValue(static_cast<int32_t>(defaults.integerForKey(kManualISOKey)));
    // The result can still be 0, when the cached camera information holds no valid default.
    return stored != 0 ? stored : defaultISO();
}

// An unsupported value becomes the first entry of the list, not the nearest one. The list must not
// be empty, since front() needs an element.
int32_t ISOSettings::clampToSupportedISOValue(int32_t iso)
{
    const std::vector<int32_t> supported = HalcyonSupportedIsoValues();
    if (std::find(supported.begin(), supported.end(), iso) != supported.end()) return iso;
    return supported.front();
}

QString ISOSettings::isoPickerIDForISO(int32_t iso)
{
    return HalcyonValidIsoValue(iso) != 0 ? QString::number(iso) : QStringLiteral("0");
}

// Text that is no number parses as 0 and then passes through the same validity check and clamp.
int32_t ISOSettings::isoForISOPickerID(const QString& identifier)
{
    return clampToSupportedISOValue(HalcyonValidIsoValue(identifier.toInt()));
}

void ISOSettings::addISOMenuToButton_selectedISO_handler(QPushButton* button, int32_t selectedISO,
                                                         std::function<void(int32_t)> handler)
{
    if (!button) return;
    auto* menu = new QMenu(button);
    for (int32_t iso : HalcyonSupportedIsoValues()) {
        if (iso == 0) continue;
        const QString identifier = isoPickerIDForISO(iso);
        QAction* action = kit::Utility::actionWithTitle_imageName_identifier_handler(
            identifier, QString(), identifier, [handler, identifier] {
                if (handler) handler(isoForISOPickerID(identifier));
            });
        // addAction does not take ownership; the parent makes the action go with its menu.
        action->setParent(menu);
        action->setCheckable(true);
        action->setChecked(iso == selectedISO);
        menu->addAction(action);
    }
    // setMenu leaves the former menu alive, so it is deleted here. Deferring the deletion lets a
    // rebuild start from one of the old menu's own actions.
    if (QMenu* old = button->menu()) old->deleteLater();
    button->setMenu(menu);
    Halcyon::CameraGetCameraInfoResponsePayload info;
    button->setEnabled(info.loadLatest() && info.minIso.present && info.maxIso.present);
}

QString ISOSettings::styledTitleForISO(int32_t iso)
{
    return QStringLiteral("<u><span style=\"color:%1\">%2</span></u>")
        .arg(kit::AppTheme::themeTintColor().name(), isoPickerIDForISO(iso));
}

ISOSettings::ISOSettings(int32_t value, QWidget* parent) : CameraStripPanel(parent)
{
    backButton_ = makeBackButton();
    isoValueLabel_ = new QLabel(this);
    isoValueLabel_->setTextFormat(Qt::RichText);
    isoValueButton_ = new QPushButton(this);
    isoValueButton_->setFlat(true);
    isoValueButton_->setAccessibleName(QStringLiteral("ISO"));
    styleText(isoValueButton_, 14);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 16, 8);
    row->addWidget(backButton_);
    row->addStretch(1);
    row->addWidget(isoValueLabel_);
    row->addSpacing(16);
    row->addWidget(isoValueButton_);
    row->addStretch(1);
    QObject::connect(backButton_, &QAbstractButton::clicked, this, [this] { backButtonTapped(); });
    // Comes last because it writes to both the button and the caption label.
    buildISOSelectButton(value);
}

void ISOSettings::buildISOSelectButton(int32_t iso)
{
    // The handler can hold a plain this, because the menu is a child of the button and the button
    // a child of the panel, so the menu goes with them.
    addISOMenuToButton_selectedISO_handler(isoValueButton_, iso, [this](int32_t chosen) { isoChanged(chosen); });
    updateUIForISO(iso);
}

void ISOSettings::isoChanged(int32_t iso)
{
    // The panel already shows the new value when the delegate is called.
    updateUIForISO(iso);
    if (delegate_) delegate_->isoValueUpdated(iso);
}

void ISOSettings::updateUIForISO(int32_t iso)
{
    updateISOValueButton(iso);
    updateISOValueLabel(iso);
}

void ISOSettings::updateISOValueButton(int32_t iso)
{
    // A push button shows plain text: the underline and the tint of the styled title are its font
    // and palette.
    isoValueButton_->setText(isoPickerIDForISO(iso));
    QFont font = isoValueButton_->font();
    font.setUnderline(true);
    isoValueButton_->setFont(font);
    QPalette palette = isoValueButton_->palette();
    const QColor tint = kit::AppTheme::isNightVision() ? textColor() : kit::AppTheme::themeTintColor();
    palette.setColor(QPalette::ButtonText, tint);
    isoValueButton_->setPalette(palette);
}

// Two spans in one rich text: the word at half opacity, the number at full. An ISO that is not
// valid shows as 0.
void ISOSettings::updateISOValueLabel(int32_t iso)
{
    const QColor color = textColor();
    isoValueLabel_->setText(QStringLiteral("<span style=\"font-size:14pt; color:%1\">ISO </span>"
                                           "<span style=\"font-size:14pt; color:%2\">%3</span>")
                                .arg(ColorName(color, 0.5), ColorName(color, 1.0))
                                .arg(HalcyonValidIsoValue(iso)));
}

void ISOSettings::resizeEvent(QResizeEvent* event)
{
    CameraStripPanel::resizeEvent(event);
    // Every layout pass enables the menu button again.
    isoValueButton_->setEnabled(true);
}

void ISOSettings::backButtonTapped()
{
    if (delegate_) delegate_->backFromISOSettings();
}

}  // namespace app
