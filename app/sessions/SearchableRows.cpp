/*
 * Builds the shared search field and row list for the two list screens, and keeps each list's
 * stored sort and filter. Typing, picking and the Delete key reach the screen through the three
 * callbacks given at layout time. Nothing is kept here between calls: the choices live in the user
 * defaults and the search text in the caller's string. A screen reads the stored choices into its
 * own sort and filter values.
 */
#include "SearchableRows.h"

#include "AppTheme.h"
#include "InfoScreens.h"
#include "KVTableViewCellDelegate.h"
#include "ListRows.h"
#include "NavigationController.h"

#include <UserDefaults.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>

namespace sessions {

void PushOrPresent(QWidget* from, QWidget* screen)
{
    if (ui::NavigationController* stack = info::NavigationControllerOf(from)) {
        stack->pushViewController(screen);
        return;
    }
    info::Present(from, screen);
}

void ColorScrollBars(QAbstractScrollArea* area)
{
    if (!area) return;
    // Qt's own scroll bars are light grey: too bright for a dark-adapted eye.
    area->verticalScrollBar()->setStyleSheet(
        kit::AppTheme::isNightVision()
            ? "QScrollBar:vertical { background: black; width: 10px; margin: 0; }"
              "QScrollBar::handle:vertical { background: #4d0000; border-radius: 4px; min-height: 24px; }"
              "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
              "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: black; }"
            : "");
}

void ReadStoredChoices(fnd::UserDefaults& defaults, const char* sortKey, const char* filterKey, int64_t filterBit,
                       int64_t& sort, int64_t& filters)
{
    // The sort key alone decides whether anything is stored: with no sort, a filter already in the
    // store is overwritten with off.
    if (defaults.objectForKey(sortKey).is_null()) StoreDefaultChoices(defaults, sortKey, filterKey);
    sort = defaults.integerForKey(sortKey);
    filters = defaults.boolForKey(filterKey) ? filterBit : 0;
}

void StoreDefaultChoices(fnd::UserDefaults& defaults, const char* sortKey, const char* filterKey)
{
    defaults.setInteger(sortKey, 0);
    defaults.setBool(filterKey, false);
    defaults.synchronize();
}

void TakeSearchText(std::string& kept, const QString& typed)
{
    const QString trimmed = typed.trimmed();
    const QString current = QString::fromStdString(kept);
    // A change of case alone leaves the kept text as it was: with "Mars" kept, typing "mars "
    // trims to four equal letters and "Mars" stays.
    if (trimmed.size() != current.size() || trimmed.compare(current, Qt::CaseInsensitive) != 0)
        kept = trimmed.toStdString();
}

void LayOutSearchableRows(QBoxLayout* layout, QLineEdit* field, const QString& placeholder, QListView* table,
                          QAbstractItemModel* model, kit::KVTableViewCellDelegate* delegate,
                          std::function<void(const QString&)> typed, std::function<void(int)> picked,
                          std::function<void(int)> removed)
{
    field->setObjectName("searchField");
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(true);
    QObject::connect(field, &QLineEdit::textChanged, field, std::move(typed));
    layout->addWidget(field);
    table->setObjectName("mainTable");
    table->setModel(model);
    delegate->setSubtitleStyle(true);
    table->setItemDelegate(delegate);
    info::SetUpRowList(table, [picked = std::move(picked)](const QModelIndex& index) { picked(index.row()); });
    auto* remove = new QAction(table);
    remove->setShortcut(QKeySequence::Delete);
    // The shortcut works only while the table itself has the focus, so Delete pressed in the
    // search field still edits the text.
    remove->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(remove, &QAction::triggered, table, [table, removed = std::move(removed)] {
        // An empty list, or one without a current row, has no valid index, and the key then does
        // nothing.
        if (table->currentIndex().isValid()) removed(table->currentIndex().row());
    });
    table->addAction(remove);
    ColorScrollBars(table);
    layout->addWidget(table, 1);
}

}  // namespace sessions
