/*
 * Shows a searchable list of time zones and reports the one picked. The constructor fills a source
 * model once, so the abbreviations are those in effect when the picker was made. The table sees
 * that model only through a filter proxy, and typing in the search field changes the proxy while
 * the source rows stay put. Selections are therefore proxy indexes, and a row found in the source
 * has to be mapped before the table can use it. Confirming reads the identifier stored with the
 * selected row, passes it to the callback and closes.
 */
#include "TimeZonePickerViewController.h"

#include "Localized.h"

#include "AppTheme.h"
#include "KVButton.h"
#include "KVTextField.h"
#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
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
    zones_ = new QStandardItemModel(this);
    filter_ = new QSortFilterProxyModel(this);
    filter_->setSourceModel(zones_);
    filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    table_ = new QListView(this);
    table_->setModel(filter_);
    // Standard items are editable by default; without this a double click could change a row's
    // text, which selectRow matches against.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // All rows are one line high, so the view can measure one item instead of every zone.
    table_->setUniformItemSizes(true);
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
        // An identifier that gives no valid zone has no abbreviation to show and is left out.
        if (zone.isValid()) rows.emplace_back(zone.abbreviation(now), id);
    }
    // Pairs compare their first member first, which gives the order wanted: "CET" with
    // Europe/Berlin comes before "CET" with Europe/Paris, and both before any "EET" row.
    std::sort(rows.begin(), rows.end());
    for (const auto& [abbreviation, id] : rows) {
        auto* item = new QStandardItem(QString("%1 (%2)").arg(abbreviation, QString::fromUtf8(id)));
        // The bare identifier travels with the row, so doneTouched never has to take the shown
        // text apart.
        item->setData(id, Qt::UserRole);
        zones_->appendRow(item);
    }
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setFilterText(text); });
    connect(done_, &QAbstractButton::clicked, this, [this] { doneTouched(); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { cancelTouched(); });
    // Rows in the theme's text colour on the view's background, the chosen one in its tint.
    table_->setStyleSheet(QString("QListView { background: transparent; color: %1; border: none; }"
                                  "QListView::item:selected { background: %2; color: %3; }")
                              .arg(kit::AppTheme::themeLabelColor().name(), kit::AppTheme::themeTintColor().name(),
                                   kit::AppTheme::isNightVision() ? "#ff0000" : "#ffffff"));
    resize(360, 480);
}

// The text is matched literally, so characters such as "+" or "(" have no pattern meaning. Empty
// text brings every row back.
void TimeZonePickerViewController::setFilterText(const QString& text) { filter_->setFilterFixedString(text); }

QStringList TimeZonePickerViewController::visibleRows() const
{
    QStringList rows;
    for (int row = 0; row < filter_->rowCount(); row++) rows << filter_->index(row, 0).data().toString();
    return rows;
}

// Takes a row's whole text, as in "CET (Europe/Berlin)", not just the identifier. A row that
// exists but is filtered out maps to an invalid index, so the result is false and the selection
// stays as it was.
bool TimeZonePickerViewController::selectRow(const QString& text)
{
    const QList<QStandardItem*> found = zones_->findItems(text, Qt::MatchExactly);
    const QModelIndex shown = found.isEmpty() ? QModelIndex() : filter_->mapFromSource(found.front()->index());
    if (!shown.isValid()) return false;
    table_->setCurrentIndex(shown);
    return true;
}

void TimeZonePickerViewController::doneTouched()
{
    // A view can keep a current index that is no longer selected, so both are checked. The
    // callback is tested too, because calling an empty std::function throws.
    const QModelIndex current = table_->currentIndex();
    if (current.isValid() && table_->selectionModel()->isSelected(current) && timeZonePicked)
        timeZonePicked(current.data(Qt::UserRole).toByteArray());
    close();
}

void TimeZonePickerViewController::cancelTouched() { close(); }

}  // namespace app
