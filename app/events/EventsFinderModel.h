// The rows of the events finder: the events of the last search, each row's texts made by the event
// row (EventFinderTableViewCell) the first time the row is asked for and kept until the list, the
// chart's formats or the theme change.
#pragma once

#include "EventsFinder.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

class CSkyTime;

namespace events {

class EventFinderTableViewCell;

class EventsFinderModel : public QAbstractListModel {
public:
    enum Role : int { kDateRole = Qt::UserRole + 1, kTimeRole, kBestLocationRole, kClockIconRole };

    explicit EventsFinderModel(QObject* parent = nullptr);
    ~EventsFinderModel() override;

    // Replaces the list.
    void setEvents(std::vector<SkyEvent> events);
    const std::vector<SkyEvent>& events() const { return events_; }
    // The row's event; null outside the list.
    const SkyEvent* eventAt(int row) const;
    // The chart whose formats the rows follow (the main chart when null); forgets the rows' texts.
    void setChart(const CSkyTime* chart);
    // Forgets the rows' texts (the formats or the theme changed) and redraws them.
    void refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const EventFinderTableViewCell& row(int index) const;

    std::vector<SkyEvent> events_;
    const CSkyTime* chart_ = nullptr;
    mutable std::vector<std::optional<EventFinderTableViewCell>> rows_;
};

}  // namespace events
