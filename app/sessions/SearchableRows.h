// What the sessions and observations screens share around their rows: the stored sort and filter
// of a list, the search field's rule for taking a new text, and the search field over the row
// list with its delegate, picking and the Delete key.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QAbstractItemModel;
class QBoxLayout;
class QLineEdit;
class QListView;
class QAbstractScrollArea;
class QWidget;

namespace fnd {
class UserDefaults;
}

namespace kit {
class KVTableViewCellDelegate;
}

namespace sessions {

// The list's stored sort and filter bit (the defaults 0 and off are written first when no sort is
// stored), in the store; the defaults, synchronised.
void ReadStoredChoices(fnd::UserDefaults& defaults, const char* sortKey, const char* filterKey, int64_t filterBit,
                       int64_t& sort, int64_t& filters);
void StoreDefaultChoices(fnd::UserDefaults& defaults, const char* sortKey, const char* filterKey);

// Pushes the screen on the stack of the screen it comes from, or presents it over that screen.
void PushOrPresent(QWidget* from, QWidget* screen);

// The list's scroll bars in the theme's colours (dim red on black in night vision).
void ColorScrollBars(QAbstractScrollArea* area);

// The trimmed text replaces the kept one when its length differs or it differs ignoring case.
void TakeSearchText(std::string& kept, const QString& typed);

// Lays the search field (placeholder, clear button, typed on every change) and the row list
// (model, subtitle delegate, picked on a click or activation, removed on Delete) into the layout.
void LayOutSearchableRows(QBoxLayout* layout, QLineEdit* field, const QString& placeholder, QListView* table,
                          QAbstractItemModel* model, kit::KVTableViewCellDelegate* delegate,
                          std::function<void(const QString&)> typed, std::function<void(int)> picked,
                          std::function<void(int)> removed);

}  // namespace sessions
