// The rows of a list of sky objects found by a search or taken from a built-in list: for each
// ID its name, its one-line summary, its rise and set line, its icon and whether it stands above
// the horizon now. The IDs are not copied (they live in the list manager's shared buffer until
// the next search); a row is computed through the chart the first time it is asked for, so a
// new list costs nothing until its rows are drawn.
#pragma once

#include "SkyObjectID.h"

#include <QAbstractListModel>
#include <QImage>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

class CSkyChart;

namespace app {
class ChartModel;
}

namespace info {

class SkyObjectResultsModel : public QAbstractListModel {
public:
    enum Role : int { kDetailRole = Qt::UserRole + 1, kRiseSetRole, kAboveHorizonRole, kIconRole };

    explicit SkyObjectResultsModel(app::ChartModel& model, QObject* parent = nullptr);

    // The list (borrowed) and its length; resets the rows.
    void setObjectIDs(const SkyObjectID* ids, int count);
    // Forgets the computed rows (the chart's time or the theme changed) and redraws them.
    void refresh();
    const SkyObjectID* objectIDs() const { return ids_; }
    int count() const { return count_; }
    const SkyObjectID* objectIDAt(int row) const;
    // The accessory every row shows (SkyObjectResultDelegate::Accessory); none by default.
    void setAccessory(int accessory) { accessory_ = accessory; }
    // Rise and set lines of the night that begins this evening instead of the local calendar day
    // (a search for tonight); off by default. Resets the rows.
    void setRiseSetForNight(bool on);

    // The object's list icon, tinted in night vision; null when the ID does not resolve.
    static QImage iconFor(CSkyChart* chart, const SkyObjectID* id);
    // The place stored with a reference that no longer resolves ("ra" and "dec", numbers or
    // texts, radians), in the chart's formats: "RA: <ra>;   Dec: <dec>", or "RA/Dec unknown"
    // when either is missing or empty (or there is no chart).
    static QString storedPlaceText(CSkyChart* chart, const nlohmann::json& dict);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    app::ChartModel& model_;

    struct Row {
        QString name, detail, riseSet;
        QImage icon;
        bool aboveHorizon = false;
    };
    const Row& row(int index) const;

    const SkyObjectID* ids_ = nullptr;
    int count_ = 0;
    int accessory_ = 0;
    bool riseSetForNight_ = false;
    mutable std::vector<std::optional<Row>> rows_;
};

}  // namespace info
