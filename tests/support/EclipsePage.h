// The eclipse page as its entries open it: the "Eclipse Page…" action of an event row's context
// menu, and the page once shown, with its countdown's title.
#pragma once

#include "EclipseViewController.h"
#include "EventCountdown.h"
#include "KVLabel.h"
#include "RunLoop.h"
#include "ScreenLookup.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>
#include <QTest>

namespace eclipsepage {

// The row's context menu as the right button opens it; its "Eclipse Page…" action, or null
// when the row offers none.
inline QAction* EclipsePageActionOfRow(QListView* list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    const QPoint point = list->visualRect(index).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, list->viewport()->mapToGlobal(point));
    QApplication::sendEvent(list->viewport(), &event);
    QApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget);
            menu && menu->isVisible() && menu->objectName() == "eclipsePageMenu")
            return menu->findChild<QAction*>("eclipsePageAction");
    return nullptr;
}
// The eclipse page once it is shown; null when none comes.
inline events::EclipseViewController* ShownEclipsePage()
{
    events::EclipseViewController* page = nullptr;
    QTest::qWaitFor(
        [&page] {
            fnd::RunLoop::main().runFor(0.1);
            page = screenlookup::FindScreen<events::EclipseViewController>();
            return page && page->isVisible();
        },
        20000);
    return page && page->isVisible() ? page : nullptr;
}
inline QString CountdownTitle(events::EclipseViewController& page)
{
    return page.countdown()->eventCountDownTitle()->text();
}

}  // namespace eclipsepage
