/*
 * Serves a list of events to Qt views, with a cache of row texts beside it. events_ and rows_ run
 * in parallel: setEvents sizes both, row fills a slot when data first needs it, and refresh
 * empties the slots but keeps their number. row does no range check of its own, so data checks the
 * index first.
 */
#include "EventsFinderModel.h"

#include "EventFinderTableViewCell.h"

namespace events {

EventsFinderModel::EventsFinderModel(QObject* parent) : QAbstractListModel(parent) {}

EventsFinderModel::~EventsFinderModel() = default;

void EventsFinderModel::setEvents(std::vector<SkyEvent> events)
{
    beginResetModel();
    events_ = std::move(events);
    rows_.clear();
    rows_.resize(events_.size());
    endResetModel();
}

const SkyEvent* EventsFinderModel::eventAt(int row) const
{
    return row >= 0 && size_t(row) < events_.size() ? &events_[size_t(row)] : nullptr;
}

void EventsFinderModel::setChart(const CSkyTime* chart)
{
    chart_ = chart;
    refresh();
}

void EventsFinderModel::refresh()
{
    for (auto& cached : rows_) cached.reset();
    // An empty list is skipped, since its last row would be -1.
    if (!events_.empty()) emit dataChanged(index(0), index(int(events_.size()) - 1));
}

// The list is flat: a valid parent is a row, and rows have no children.
int EventsFinderModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(events_.size()); }

const EventFinderTableViewCell& EventsFinderModel::row(int index) const
{
    std::optional<EventFinderTableViewCell>& cached = rows_[size_t(index)];
    if (!cached) {
        cached.emplace(chart_);
        cached->setEvent(events_[size_t(index)]);
    }
    return *cached;
}

QVariant EventsFinderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const EventFinderTableViewCell& cell = row(index.row());
    switch (role) {
    case Qt::DisplayRole: return cell.eventName();
    case kDateRole: return cell.dateText();
    case kTimeRole: return cell.timeText();
    case kBestLocationRole: return cell.bestLocationText();
    case kClockIconRole: return cell.clockIconShown();
    default: return {};
    }
}

}  // namespace events
