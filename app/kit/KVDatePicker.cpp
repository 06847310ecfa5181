#include "KVDatePicker.h"

#include "AppTheme.h"
#include "KVThemeStyle.h"

#include <QCalendarWidget>
#include <QResizeEvent>

namespace kit {

KVDatePicker::KVDatePicker(QWidget* parent) : KVDatePicker(QDateTime::currentDateTime(), parent) {}

KVDatePicker::KVDatePicker(const QDateTime& dateTime, QWidget* parent) : QDateTimeEdit(dateTime, parent)
{
    setCalendarPopup(true);
    // Qt's own floor (the first day of the year 100) rather than its default of 14 September 1752:
    // every year the picker can show is enterable. Earlier years (and those before the common era)
    // are entered in the numeric fields of the advanced time controls.
    setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0), dateTime.timeSpec()));
    setAccessibleName(QStringLiteral("Date and time"));
    setDisplayFormat(QStringLiteral("yyyy-MM-dd  HH:mm"));
    colorize();
}

void KVDatePicker::colorize()
{
    if (AppTheme::isNightVision()) {
        if (!redOverlayView_) {
            redOverlayView_ = new QWidget(this);
            redOverlayView_->setAttribute(Qt::WA_TransparentForMouseEvents);
            redOverlayView_->setAttribute(Qt::WA_StyledBackground);
            redOverlayView_->setStyleSheet(QStringLiteral("background-color: %1;")
                                               .arg(KVThemeStyle::cssColor(QColor::fromRgbF(0.3f, 0, 0, 0.6f))));
            redOverlayView_->setGeometry(rect());
            redOverlayView_->show();
            redOverlayView_->raise();
        }
        textColor_ = QColor(255, 0, 0);
        tint_ = QColor(255, 0, 0);
    } else {
        tint_ = AppTheme::themeHighlightColor();
        textColor_.reset();
        delete redOverlayView_;
        redOverlayView_ = nullptr;
    }
    background_ = QColor(Qt::black);
    applyColors();
}

void KVDatePicker::resizeEvent(QResizeEvent* event)
{
    QDateTimeEdit::resizeEvent(event);
    // The overlay stretches with the picker.
    if (redOverlayView_) redOverlayView_->setGeometry(rect());
}

void KVDatePicker::applyColors()
{
    // The picker is always drawn on black, so "the system's text colour" is that of a dark
    // appearance: white, whatever the desktop's own palette says.
    const QColor text = textColor_.value_or(QColor(Qt::white));
    const QString sheet =
        QStringLiteral(
            "QDateTimeEdit { color: %1; background-color: %2; border: 1px solid %3;"
            " border-radius: 4px; padding: 2px 6px; selection-background-color: %3; }")
            .arg(KVThemeStyle::cssColor(text), KVThemeStyle::cssColor(background_), KVThemeStyle::cssColor(tint_));
    setStyleSheet(sheet);
    if (QCalendarWidget* calendar = calendarWidget()) {
        QPalette palette = calendar->palette();
        palette.setColor(QPalette::Base, background_);
        palette.setColor(QPalette::Window, background_);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Highlight, AppTheme::isNightVision() ? QColor::fromRgbF(0.3f, 0, 0) : tint_);
        palette.setColor(QPalette::HighlightedText, AppTheme::isNightVision() ? QColor(255, 0, 0) : QColor(Qt::white));
        calendar->setPalette(palette);
    }
}

}  // namespace kit
