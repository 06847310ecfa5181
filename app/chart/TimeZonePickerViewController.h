// A searchable list of the system's time zones (the IANA database), each shown with its
// abbreviation in effect now: "CET (Europe/Berlin)"; a list model of the zones behind a filter
// proxy that the search field sets. Done hands the selected zone to the
// delegate; Cancel, or Done without a selection, only closes the picker.
#pragma once

#include "KVViewController.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

class QLineEdit;
class QListView;
class QSortFilterProxyModel;
class QStandardItemModel;

namespace kit {
class KVButton;
}

namespace app {

class TimeZonePickerViewController : public kit::KVViewController {
public:
    explicit TimeZonePickerViewController(QWidget* parent = nullptr);

    // Receives the chosen zone's identifier.
    std::function<void(const QByteArray& zoneId)> timeZonePicked;

    // Shows only the rows containing the text (either the abbreviation or the zone's name,
    // regardless of case).
    void setFilterText(const QString& text);
    // The rows shown, in order.
    QStringList visibleRows() const;
    bool selectRow(const QString& row);
    void doneTouched();
    void cancelTouched();

    QListView* timeZoneTable() const { return table_; }
    QLineEdit* searchField() const { return search_; }

private:
    QLineEdit* search_;
    QStandardItemModel* zones_;
    QSortFilterProxyModel* filter_;
    QListView* table_;
    kit::KVButton *done_, *cancel_;
};

}  // namespace app
