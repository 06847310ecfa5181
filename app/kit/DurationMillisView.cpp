/*
 * Keeps a number field, a units menu and a stepper working as one duration input. The field's text
 * together with the current unit is the duration; the stepper only feeds new numbers into the
 * field. Setting a duration converts seconds to the unit and fills both, while typing corrects
 * just the field's text.
 */
#include "DurationMillisView.h"

#include "KVButton.h"
#include "KVStepper.h"
#include "KVTextField.h"
#include "Utility.h"

#include <QAction>
#include <QMenu>

#include <climits>
#include <cmath>

namespace kit {

namespace {

// Units per second, indexed by the Units enum, so its order must match: 1.5 s is 1500 ms, and 90 s
// is 1.5 min.
constexpr double kSecondsToUnits[] = {1000, 1, 1.0 / 60};

// The leading number of the text, locale-independent; 0 when there is none.
double LeadingNumber(const QString& text)
{
    const QByteArray bytes = text.trimmed().toUtf8();
    char* end = nullptr;
    const double value = std::strtod(bytes.constData(), &end);
    // An end pointer that has not moved means nothing was parsed. Trailing text is ignored, so
    // "12abc" reads 12, and infinities or NaN read 0.
    return end == bytes.constData() || !std::isfinite(value) ? 0 : value;
}

}  // namespace

DurationMillisView::DurationMillisView(QWidget* parent)
    : KVView(parent),
      durationField_(new KVTextField(this)),
      durationUnitsButton_(new KVButton(QString(), this)),
      durationStepper_(new KVStepper(this)),
      unitsMenu_(new QMenu(this))
{
    setAutoFillBackground(false);
    durationField_->setGeometry(0, 0, 62, 32);
    durationField_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    durationField_->setAccessibleName(QStringLiteral("Duration"));
    durationUnitsButton_->setGeometry(68, 0, 58, 32);
    durationStepper_->setGeometry(134, 0, 94, 32);
    durationStepper_->setStepValue(1);
    durationStepper_->setRange(1, limitForUnits(durationUIUnits_));
    for (const char* unit : {"MS", "Secs", "Mins"}) {
        QAction* action = Utility::actionWithTitle_imageName_identifier_handler(QString::fromUtf8(unit), QString(),
                                                                                QString::fromUtf8(unit), nullptr);
        // Adding an action to a menu does not transfer ownership; the parent makes the menu delete
        // it.
        action->setParent(unitsMenu_);
        unitsMenu_->addAction(action);
        connect(action, &QAction::triggered, this, [this, action] { durationUnitsChanged(action); });
    }
    durationUnitsButton_->setText(QStringLiteral("Secs"));
    // The menu is the button's primary action.
    connect(durationUnitsButton_, &QAbstractButton::clicked, this, [this] {
        unitsMenu_->popup(durationUnitsButton_->mapToGlobal(QPoint(0, durationUnitsButton_->height())));
    });
    durationStepper_->setValueChangedHandler([this](double) { durationStepperValueDidChange(); });
    // textEdited fires for user edits but not for setText, so the handler can rewrite the field
    // without calling itself again.
    connect(durationField_, &QLineEdit::textEdited, this, [this] { durationInputFieldValueDidChange(); });
}

int DurationMillisView::limitForUnits(int units)
{
    // The largest values equal 20 seconds, 8 hours and 1 hour; an unknown unit gets the limit for
    // seconds.
    switch (units) {
    case kMilliseconds: return 20000;
    case kMinutes: return 480;
    default: return 3600;
    }
}

double DurationMillisView::getDurationSecondsFromUI() const
{
    // Division undoes the table's factor: 1500 in milliseconds gives 1.5 s, and 2 in minutes gives
    // about 120 s.
    return LeadingNumber(durationField_->text()) / kSecondsToUnits[durationUIUnits_];
}

void DurationMillisView::setDurationUIWithSeconds(double seconds)
{
    const double units = std::trunc(seconds * kSecondsToUnits[durationUIUnits_]);
    // At least 1; a value past what the field can show (or not a number) is held at the ends.
    const int n = units >= INT_MAX ? INT_MAX : units >= 1 ? int(units) : 1;
    durationField_->setText(QString::number(n));
    durationStepper_->setValue(n);
}

void DurationMillisView::setDurationUnitsButtonHidden(bool hidden)
{
    // isHidden reports the explicit hidden flag, so this also works before the window is shown.
    if (durationUnitsButton_->isHidden() == hidden) return;
    const QRect field = durationField_->geometry();
    const int right = hidden ? durationStepper_->x() : durationUnitsButton_->x();
    // An 8 point gap stays before the next control: with the initial layout the width is 134 - 8 =
    // 126 when hidden and 68 - 8 = 60 when shown.
    durationField_->setGeometry(field.x(), field.y(), right - field.x() - 8, field.height());
    durationUnitsButton_->setHidden(hidden);
}

void DurationMillisView::durationUnitsChanged(QAction* action)
{
    if (!action) return;
    durationUnitsButton_->setText(action->text());
    QFont font = durationUnitsButton_->font();
    font.setUnderline(true);
    durationUnitsButton_->setFont(font);
    const QString identifier = action->objectName();
    if (identifier == QLatin1String("MS"))
        durationUIUnits_ = kMilliseconds;
    else if (identifier == QLatin1String("Secs"))
        durationUIUnits_ = kSeconds;
    else if (identifier == QLatin1String("Mins"))
        durationUIUnits_ = kMinutes;
    // The range must follow the unit assignment above. The field is not converted, so 30 in
    // seconds becomes 30 in minutes.
    durationStepper_->setRange(1, limitForUnits(durationUIUnits_));
}

void DurationMillisView::durationStepperValueDidChange()
{
    // The field is written first because getDurationSecondsFromUI reads its text, not the stepper.
    durationField_->setText(QString::number(int(durationStepper_->value())));
    setDurationUIWithSeconds(getDurationSecondsFromUI());
}

void DurationMillisView::durationInputFieldValueDidChange()
{
    const QString text = durationField_->text().trimmed();
    bool isNumber = false;
    const double value = text.toDouble(&isNumber);
    // Empty or half-typed text such as "-" is left alone so the user can go on typing.
    if (!isNumber) return;
    const int limit = limitForUnits(durationUIUnits_);
    // In seconds, 5000 becomes 3600. A typed 0 is kept, although durations set from code start at
    // 1.
    if (value < 0)
        durationField_->setText(QStringLiteral("0"));
    else if (value > limit)
        durationField_->setText(QString::number(limit));
}

}  // namespace kit
