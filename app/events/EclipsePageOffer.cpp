/*
 * Puts a context menu on an event list and opens the eclipse page from it. A right click or the
 * menu key finds a row, eclipseAt turns the row into a record or null, and the menu appears when
 * there is a record. Choosing the action runs ShowEclipsePage, which builds the page first and
 * then swaps in the record. The kind test and the record maker are there for callers that hold
 * plain SkyEvent data.
 */
#include "EclipsePageOffer.h"

#include "EclipseViewController.h"
#include "EventsFinder.h"
#include "SavedSkyEvent.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

#include <cmath>

namespace events {

bool IsSolarEclipseKind(uint64_t type, uint64_t subType)
{
    // subType is a bit set, so one shared bit with the mask is enough; the type has to match as
    // well.
    return type == kEventEclipse && (subType & kSolarEclipseKinds) != 0;
}

std::shared_ptr<app::StaticSavedSkyEvent> SavedSkyEventForFoundEvent(const SkyEvent& event)
{
    app::StaticSavedSkyEvent::load();
    auto record = app::StaticSavedSkyEvent::create();
    record->setObject("title", std::string(event.description));
    record->setObject("type", event.type);
    record->setObject("subType", event.subType);
    // A time that is infinite or NaN is left out, so the record has no such key instead of an
    // unusable number.
    for (const auto& [key, jd] :
         {std::pair{"jdStart", event.jdStart}, std::pair{"jdMax", event.jdMax}, std::pair{"jdEnd", event.jdEnd}})
        if (std::isfinite(jd)) record->setObject(key, jd);
    return record;
}

EclipseViewController* ShowEclipsePage(app::UserProfile& profile, app::ChartModel* mainChart, QWidget* from,
                                       std::shared_ptr<app::SavedSkyEvent> event)
{
    EclipseViewController* page = EclipseViewController::showEclipse(profile, mainChart, from);
    // With a null event the page keeps the built-in record that its constructor gave it.
    if (event) {
        page->setGeocentricSkyEvent(std::move(event));
        page->updateUIForEvent();
    }
    return page;
}

void OfferEclipsePage(QAbstractItemView* list, QWidget* from, app::UserProfile& profile,
                      std::function<app::ChartModel*()> mainChart,
                      std::function<std::shared_ptr<app::SavedSkyEvent>(int row)> eclipseAt)
{
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The window may be destroyed while the list lives on; the guarded pointer then turns null and
    // the action does nothing.
    QPointer<QWidget> over(from);
    QObject::connect(list, &QWidget::customContextMenuRequested, list,
                     [list, over, &profile, mainChart, eclipseAt](const QPoint& point) {
                         QModelIndex index = list->indexAt(point);
                         // The menu key can report a point that lies on no row, so the current row
                         // stands in.
                         if (!index.isValid()) index = list->currentIndex();
                         std::shared_ptr<app::SavedSkyEvent> event = index.isValid() ? eclipseAt(index.row()) : nullptr;
                         if (!event) return;
                         auto* menu = new QMenu(list);
                         menu->setObjectName("eclipsePageMenu");
                         // A menu is made per request, so it deletes itself on closing; otherwise
                         // they would pile up under the list.
                         menu->setAttribute(Qt::WA_DeleteOnClose);
                         QAction* open =
                             menu->addAction(QCoreApplication::translate("EclipsePageOffer", "Eclipse Page…"));
                         open->setObjectName("eclipsePageAction");
                         QObject::connect(open, &QAction::triggered, list, [over, &profile, mainChart, event] {
                             if (over) ShowEclipsePage(profile, mainChart(), over, event);
                         });
                         menu->popup(list->viewport()->mapToGlobal(point));
                     });
}

}  // namespace events
