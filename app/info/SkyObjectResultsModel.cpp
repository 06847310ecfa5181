/*
 * Serves a borrowed array of object IDs as list rows and computes each row when it is first asked
 * for. data() checks the index and goes through row(), which fills an empty slot of rows_ from the
 * chart and reuses it afterwards. setObjectIDs replaces the array and the slots together, while
 * refresh only empties the slots. Whatever a row depends on, such as time, theme or night setting,
 * therefore needs a refresh to show.
 */
#include "SkyObjectResultsModel.h"

#include "InfoScreens.h"

#include <cmath>
#include <cstdlib>

#include "AppTheme.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "ResolvedSkyObject.h"
#include "Sizing.h"
#include "SkyObjectResultDelegate.h"
#include "Utility.h"

#include <algorithm>

namespace info {

SkyObjectResultsModel::SkyObjectResultsModel(app::ChartModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model)
{}

// The array must stay alive and unchanged while the model shows it. A null array or a negative
// count gives an empty list.
void SkyObjectResultsModel::setObjectIDs(const SkyObjectID* ids, int count)
{
    beginResetModel();
    ids_ = ids;
    count_ = ids ? std::max(0, count) : 0;
    // rows_ has exactly count_ slots, which lets row() index it unchecked.
    rows_.assign(size_t(count_), std::nullopt);
    endResetModel();
}

void SkyObjectResultsModel::refresh()
{
    std::fill(rows_.begin(), rows_.end(), std::nullopt);
    // An empty list has no first or last index to report.
    if (count_ > 0) emit dataChanged(index(0), index(count_ - 1));
}

void SkyObjectResultsModel::setRiseSetForNight(bool on)
{
    riseSetForNight_ = on;
    refresh();
}

QImage SkyObjectResultsModel::iconFor(CSkyChart* chart, const SkyObjectID* id)
{
    QImage icon;
    ResolvedSkyObject object(chart ? chart->mechanics().database() : nullptr, id);
    if (!object.get()) return icon;
    CObjectInfo info = chart->objectInfo();
    if (const auto path = kit::Utility::iconPathForCSkyObject_allowGeneric(info, object.get(), true))
        icon = QImage(QString::fromStdString(*path));
    // The tint goes into the image itself, so rows already computed keep the old look until
    // refresh().
    if (!icon.isNull() && kit::AppTheme::isNightVision())
        icon = kit::Sizing::tintedOpaqueImageUsingColor(icon, kit::AppTheme::defaultTintColor());
    return icon;
}

const SkyObjectID* SkyObjectResultsModel::objectIDAt(int row) const
{
    return row >= 0 && row < count_ ? &ids_[row] : nullptr;
}

int SkyObjectResultsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

// The index must lie within the list; data() sees to that. The reference holds until the next
// refresh() or setObjectIDs(). A row made without a chart is kept as well, with only the ID's
// name.
const SkyObjectResultsModel::Row& SkyObjectResultsModel::row(int index) const
{
    std::optional<Row>& slot = rows_[size_t(index)];
    if (slot) return *slot;
    Row made;
    const SkyObjectID* id = &ids_[index];
    if (CSkyChart* chart = ChartOf(model_)) {
        char text[256] = {};
        chart->objectInfo().getObjectLabelForID(id, text, sizeof text, 0);
        made.name = QString::fromUtf8(text);
        char summary[256] = {};
        // Changed on a local copy, so the chart's own settings keep their value.
        ObjectInfoSettings settings = chart->objectInfoSettings();
        settings.riseSetForNight = riseSetForNight_;
        made.aboveHorizon = CObjectInfo(&chart->editableMechanics(), settings)
                                .getObjectSummaryForID(id, summary, sizeof summary, true, true, true) != 0;
        // The first line becomes the detail, the second the rise and set line, and further ones
        // are dropped: "A\nB\nC" gives "A" and "B". Without a break the whole text is the detail.
        const QString lines = QString::fromUtf8(summary);
        const qsizetype breakAt = lines.indexOf('\n');
        made.detail = breakAt < 0 ? lines : lines.left(breakAt);
        if (breakAt >= 0) made.riseSet = lines.mid(breakAt + 1).section('\n', 0, 0);
        made.icon = iconFor(chart, id);
    }
    // strnlen bounds the read, since a name that fills its array need not end in a zero.
    if (made.name.isEmpty()) made.name = QString::fromUtf8(id->name, int(strnlen(id->name, sizeof id->name)));
    slot = std::move(made);
    return *slot;
}

QVariant SkyObjectResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count_) return {};
    const Row& r = row(index.row());
    switch (role) {
    case Qt::DisplayRole: return r.name;
    case kDetailRole: return r.detail;
    case kRiseSetRole: return r.riseSet;
    case kAboveHorizonRole: return r.aboveHorizon;
    case kIconRole: return r.icon;
    case SkyObjectResultDelegate::kAccessoryRole: return accessory_;
    default: return {};
    }
}

QString SkyObjectResultsModel::storedPlaceText(CSkyChart* chart, const nlohmann::json& dict)
{
    // Takes a JSON number, or the number a text begins with: "1.5 rad" gives 1.5, while "abc", an
    // empty text, "nan" and a JSON null give nothing.
    const auto stored = [&dict](const char* key) -> std::optional<double> {
        const auto it = dict.find(key);
        if (it == dict.end()) return std::nullopt;
        if (it->is_number()) return it->get<double>();
        if (!it->is_string() || it->get<std::string>().empty()) return std::nullopt;
        const std::string text = it->get<std::string>();
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        return end != text.c_str() && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    const std::optional<double> ra = stored("ra"), dec = stored("dec");
    if (!ra || !dec || !chart) return tr("RA/Dec unknown");
    char raText[256] = {}, decText[256] = {};
    chart->mechanics().formatRA(raText, sizeof raText, *ra);
    chart->mechanics().formatDec(decText, sizeof decText, *dec);
    return tr("RA: %1;   Dec: %2").arg(QString::fromUtf8(raText), QString::fromUtf8(decText));
}

}  // namespace info
