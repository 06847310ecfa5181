/*
 * Answers a view's questions about rows straight from a shared vector of presets, which the model
 * replaces as a whole and does not alter. A row number is an index into that vector, and the
 * number equal to its size belongs to the button. Icons are drawn on demand inside data() and
 * cached by row number, so a change of presets or theme has to empty the cache before the view is
 * told.
 */
#include "PresetListModel.h"

#include "EquipmentSettingsEditViewController.h"

#include <KVTableViewCell.h>
#include <KVTableViewCellDelegate.h>

namespace app {

PresetListModel::PresetListModel(QObject* parent) : QAbstractListModel(parent) {}

void PresetListModel::setPresets(std::vector<Preset> presets, std::function<bool(const Preset&)> inUse)
{
    setPresets(std::make_shared<const std::vector<Preset>>(std::move(presets)), std::move(inUse));
}

void PresetListModel::setPresets(std::shared_ptr<const std::vector<Preset>> presets,
                                 std::function<bool(const Preset&)> inUse)
{
    beginResetModel();
    // A null list becomes an empty one, so the other methods can dereference presets_ without a
    // check.
    presets_ = presets ? std::move(presets) : std::make_shared<const std::vector<Preset>>();
    inUse_ = std::move(inUse);
    icons_.clear();
    endResetModel();
}

void PresetListModel::themeChanged()
{
    // With no presets, the range below would end at row -1.
    if (presets_->empty()) return;
    icons_.clear();
    emit dataChanged(index(0), index(int(presets_->size()) - 1), {Qt::DecorationRole});
}

int PresetListModel::rowCount(const QModelIndex& parent) const
{
    // Three presets give four rows; a valid parent gives none, since the list has no children.
    return parent.isValid() ? 0 : int(presets_->size()) + 1;
}

QVariant PresetListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid()) return {};
    const size_t row = size_t(index.row());
    // The button row ends here, so it has no data in any role.
    if (row >= presets_->size()) return {};
    const Preset& preset = (*presets_)[row];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(preset->titleString());
    case kit::KVTableViewCellDelegate::kDetailRole: return QString::fromStdString(preset->commDescriptionString());
    case kit::KVTableViewCellDelegate::kAccessoryRole:
        return int(inUse_ && inUse_(preset) ? kit::KVTableViewCell::kCheckmark : kit::KVTableViewCell::kAccessoryNone);
    case Qt::DecorationRole:
        if (auto it = icons_.constFind(index.row()); it != icons_.cend()) return *it;
        // The icon follows night vision.
        return icons_
            .insert(index.row(),
                    QPixmap::fromImage(
                        EquipmentSettingsEditViewController::equipmentSettings_imageWithSize(preset.get(), 32)))
            .value();
    case kDataAvailableRole: return preset->isDataAvailable();
    default: return {};
    }
}

Qt::ItemFlags PresetListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent().isValid()) return Qt::NoItemFlags;
    if (index.row() == buttonRow()) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace app
