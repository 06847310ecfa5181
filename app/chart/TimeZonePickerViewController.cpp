#include "TimeZonePickerViewController.h"

#include "Localized.h"

#include "AppTheme.h"
#include "KVButton.h"
#include "KVTextField.h"
#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

TimeZonePickerViewController::TimeZonePickerViewController(QWidget* parent) : kit::KVViewController(parent)
{
    setObjectName("TimeZonePicker");
    setWindowTitle(Localized("Time Zone"));
    auto* layout = new QVBoxLayout(this);
    search_ = new kit::KVTextField(this);
    search_->setPlaceholderText(Localized("Search"));
    search_->setClearButtonEnabled(true);
    layout->addWidget(search_);
    table_ = new QListWidget(this);
    layout->addWidget(table_, 1);
    auto* buttons = new QHBoxLayout;
    cancel_ = new kit::KVButton(Localized("Cancel"), this);
    done_ = new kit::KVButton(Localized("Done"), this);
    cancel_->setMinimumSize(80, 30);
    done_->setMinimumSize(80, 30);
    buttons->addWidget(cancel_);
    buttons->addStretch();
    buttons->addWidget(done_);
    layout->addLayout(buttons);

    // Every zone with the abbreviation it uses now, sorted by abbreviation, then by name.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<std::pair<QString, QByteArray>> rows;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
        const QTimeZone zone(id);
        if (zone.isValid()) rows.emplace_back(zone.abbreviation(now), id);
    }
    std::sort(rows.begin(), rows.end());
    for (const auto& [abbreviation, id] : rows) {
        auto* item = new QListWidgetItem(QString("%1 (%2)").arg(abbreviation, QString::fromUtf8(id)), table_);
        item->setData(Qt::UserRole, id);
    }
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setFilterText(text); });
    connect(done_, &QAbstractButton::clicked, this, [this] { doneTouched(); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { cancelTouched(); });
    // Rows in the theme's text colour on the view's background, the chosen one in its tint.
    table_->setStyleSheet(QString("QListWidget { background: transparent; color: %1; border: none; }"
                                  "QListWidget::item:selected { background: %2; color: %3; }")
                              .arg(kit::AppTheme::themeLabelColor().name(), kit::AppTheme::themeTintColor().name(),
                                   kit::AppTheme::isNightVision() ? "#ff0000" : "#ffffff"));
    resize(360, 480);
}

void TimeZonePickerViewController::setFilterText(const QString& text)
{
    for (int row = 0; row < table_->count(); row++) {
        QListWidgetItem* item = table_->item(row);
        item->setHidden(!text.isEmpty() && !item->text().contains(text, Qt::CaseInsensitive));
    }
}

QStringList TimeZonePickerViewController::visibleRows() const
{
    QStringList rows;
    for (int row = 0; row < table_->count(); row++)
        if (!table_->item(row)->isHidden()) rows << table_->item(row)->text();
    return rows;
}

bool TimeZonePickerViewController::selectRow(const QString& text)
{
    const QList<QListWidgetItem*> found = table_->findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    table_->setCurrentItem(found.front());
    return true;
}

void TimeZonePickerViewController::doneTouched()
{
    QListWidgetItem* item = table_->currentItem();
    if (item && item->isSelected() && timeZonePicked) timeZonePicked(item->data(Qt::UserRole).toByteArray());
    close();
}

void TimeZonePickerViewController::cancelTouched() { close(); }

}  // namespace app
