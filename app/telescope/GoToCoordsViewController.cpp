/*
 * Converts between the telescope's position in radians and six text fields plus a sign control.
 * The constructor fills the fields from the session; limitedValue and formatted then share one
 * table of rules to read, limit and rewrite them. Pressing GoTo schedules goToNow, which reads the
 * fields afresh, slews through the session and hides the panel. Both buttons end in hideView,
 * which works once per panel.
 */
#include "GoToCoordsViewController.h"

#include "SkyConstants.h"
#include "TelescopeSession.h"

#include <AppTheme.h>
#include <CSkyChart.h>
#include <CTelescope.h>
#include <KVSegmentedControl.h>
#include <RunLoop.h>
#include <SkyMath.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

QString TrGoToCoordsViewController(const char* text)
{
    return QCoreApplication::translate("GoToCoordsViewController", text);
}

struct FieldRule {
    bool whole;
    double low, high;
    int decimals;
};
// Rows follow the order of Field, which indexes them.
constexpr FieldRule kRules[GoToCoordsViewController::FieldCount] = {
    {true, 0, 23, 0}, {true, 0, 59, 0}, {false, 0, 59.99, 2}, {true, 0, 90, 0}, {true, 0, 59, 0}, {false, 0, 59.99, 1},
};

}  // namespace

// In a minutes field "75" becomes 59. A whole-number field does not accept a fraction, so "5.5"
// there counts as 0.
double GoToCoordsViewController::limitedValue(Field field, const QString& text)
{
    const FieldRule& rule = kRules[field];
    const QLocale locale;
    bool ok = false;
    // A text that does not parse counts as 0; a number beyond the range is held at its end.
    double value = rule.whole ? double(locale.toLongLong(text.trimmed(), &ok)) : locale.toDouble(text.trimmed(), &ok);
    // formatted writes a decimal point in every locale, so this second try also reads back the
    // panel's own text where the locale expects a comma.
    if (!ok && !rule.whole) value = text.trimmed().toDouble(&ok);  // a C-locale decimal point
    // Texts such as "nan" can parse as numbers, and clamp would let a NaN through.
    if (!ok || !std::isfinite(value)) value = 0;
    return std::clamp(value, rule.low, rule.high);
}

QString GoToCoordsViewController::formatted(Field field, double value)
{
    const FieldRule& rule = kRules[field];
    return rule.whole ? QString::number(int(value)) : QString::number(value, 'f', rule.decimals);
}

GoToCoordsViewController::GoToCoordsViewController(TelescopeSession& session, QWidget* parent)
    : kit::KVViewController(parent), session_(session)
{
    setObjectName("GoToCoordsView");
    auto* grid = new QGridLayout(this);
    auto* title = new QLabel(TrGoToCoordsViewController("GoTo Coordinates"), this);
    title->setAlignment(Qt::AlignCenter);
    grid->addWidget(title, 0, 0, 1, 5);
    grid->addWidget(new QLabel(TrGoToCoordsViewController("RA:"), this), 1, 0);
    grid->addWidget(new QLabel(TrGoToCoordsViewController("Dec:"), this), 2, 0);
    decPosNegControl_ = new kit::KVSegmentedControl({"-", "+"}, this);
    grid->addWidget(decPosNegControl_, 2, 1);
    for (int f = 0; f < FieldCount; f++) {
        auto* edit = new QLineEdit(this);
        edit->setAlignment(Qt::AlignRight);
        edit->setMaximumWidth(64);
        fields_[f] = edit;
        const bool ra = f <= RaSeconds;
        // Column 1 belongs to the sign control, so both rows of fields start at column 2:
        // DecSeconds lands in column 2 + 5 - 3 = 4.
        grid->addWidget(edit, ra ? 1 : 2, 2 + (ra ? f : f - DecDegrees));
        QObject::connect(edit, &QLineEdit::editingFinished, [this, f] { textFieldDidEndEditing(Field(f)); });
    }
    goToButton_ = new QPushButton(TrGoToCoordsViewController("GoTo"), this);
    cancelButton_ = new QPushButton(TrGoToCoordsViewController("Cancel"), this);
    grid->addWidget(cancelButton_, 3, 0, 1, 2);
    grid->addWidget(goToButton_, 3, 2, 1, 3);
    QObject::connect(goToButton_, &QPushButton::clicked, [this] { goToTouched(); });
    QObject::connect(cancelButton_, &QPushButton::clicked, [this] { cancelTouched(); });

    // The telescope's last position carried to the chart's frame of date.
    double ra = 0, dec = 0;
    session_.telescope().getLastRaDec(&ra, &dec);
    session_.chart().mechanics().fundamentalToEquatorialLonLat(&ra, &dec, ra, dec);
    // Split after rounding to the shown decimals, so that seconds never read 60.
    auto split = [](double value, double secondsScale, int* units, int* minutes, double* seconds) {
        // The scale is 100 for hundredths and 10 for tenths. An RA of 5.99999999 h is 21599.99996
        // s, rounds to 21600.00 and shows as 6 0 0.00. The sign is dropped here and shown by the
        // control.
        const double total = std::round(std::fabs(value) * 3600 * secondsScale) / secondsScale;
        *units = int(total / 3600);
        *minutes = int((total - *units * 3600.0) / 60);
        *seconds = std::max(total - *units * 3600.0 - *minutes * 60.0, 0.0);
    };
    int units = 0, minutes = 0;
    double seconds = 0;
    split(NormalizeHours24(ra * 12 / kPiFull), 100, &units, &minutes, &seconds);
    // Rounding can carry 23.9999999 h up to 24, which has to show as 0.
    fields_[RaHours]->setText(formatted(RaHours, units % 24));
    fields_[RaMinutes]->setText(formatted(RaMinutes, minutes));
    fields_[RaSeconds]->setText(formatted(RaSeconds, seconds));
    const double decDegrees = dec * 180 / kPiFull;
    split(decDegrees, 10, &units, &minutes, &seconds);
    fields_[DecDegrees]->setText(formatted(DecDegrees, units));
    fields_[DecMinutes]->setText(formatted(DecMinutes, minutes));
    fields_[DecSeconds]->setText(formatted(DecSeconds, seconds));
    // Taken from the unsplit value, because at half a degree south the degrees field reads 0 and
    // cannot carry the minus.
    const char sign = decDegrees < 0 ? '-' : '+';
    decPosNegControl_->setSelectedSegmentIndex(sign == '-' ? 0 : 1);

    const QColor tint = kit::AppTheme::defaultTintColor();
    setStyleSheet(QString("#GoToCoordsView { background: %1; border-radius: 8px; } QLabel { color: %2; }")
                      .arg(kit::AppTheme::controlBackgroundColor().name(QColor::HexArgb), tint.name()));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    adjustSize();
}

void GoToCoordsViewController::showViewAt(QPoint point)
{
    // The bottom edge stays where it was: y -20 with height 200 becomes y 0 with height 180.
    int height = this->height();
    if (point.y() < 0) {
        height += point.y();
        point.setY(0);
    }
    setGeometry(point.x(), point.y(), width(), height);
    raise();
    show();
    fadeViewOn();
}

void GoToCoordsViewController::textFieldDidEndEditing(Field f)
{
    // Setting the text from code does not emit editingFinished, so this does not call itself
    // again.
    fields_[f]->setText(formatted(f, limitedValue(f, fields_[f]->text())));
}

void GoToCoordsViewController::goToTouched()
{
    textFieldDidEndEditing(RaHours);
    textFieldDidEndEditing(DecDegrees);
    // The panel stays open during the delay, so Cancel can still stop the slew. Fields not
    // rewritten above are limited in goToNow.
    fnd::RunLoop::main().performAfter(0.5, this, "goToNow", [this] { goToNow(); });
}

void GoToCoordsViewController::goToNow()
{
    double v[FieldCount];
    for (int f = 0; f < FieldCount; f++) v[f] = limitedValue(Field(f), fields_[f]->text());
    // One hour is 15 degrees, so 6 h becomes 90 degrees, or half of pi in radians.
    const double ra = (v[RaHours] + v[RaMinutes] / 60 + v[RaSeconds] / 3600) * 15 * kPiFull / 180;
    // Each field is held to its own range; the sum is held to the pole as well (90 59' 59.9"
    // would otherwise reach past it).
    double dec = std::min(v[DecDegrees] + v[DecMinutes] / 60 + v[DecSeconds] / 3600, 90.0) * kPiFull / 180;
    // Segment 0 is the minus, as in the order given to the control in the constructor.
    if (decPosNegControl_->selectedSegmentIndex() == 0) dec = -dec;
    session_.slewToRA_dec(ra, dec);
    hideView();
}

void GoToCoordsViewController::hideView()
{
    // The flag is never cleared, so a repeated or nested call returns here and the dismissed
    // handler runs at most once.
    if (hidden_) return;
    hidden_ = true;
    // Drops a goToNow still waiting, so that cancelling within the half second sends no slew.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    hide();
    if (dismissed_) dismissed_();
}

}  // namespace app
