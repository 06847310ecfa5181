// The rows of the preset list: one per preset, in the list's order, then the row that holds the
// "Add Device" button. A preset's row gives its title (display), its connection (the kit
// delegate's detail), a checkmark when it is in use (accessory), its icon (decoration, made when
// the row is first shown and kept until the presets or the theme change) and whether its record's
// data is at hand (moving and deleting need it). The button row cannot be picked.
#pragma once

#include "EquipmentSettings.h"

#include <KVEditableRowDelegate.h>
#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>

#include <functional>
#include <memory>
#include <vector>

namespace app {

class PresetListModel : public QAbstractListModel {
public:
    using Preset = EquipmentSettings::Ptr;

    // Whether a row's record has its data (bool): the kit's editable-row role.
    static constexpr int kDataAvailableRole = kit::KVEditableRowDelegate::kEditableRole;

    explicit PresetListModel(QObject* parent = nullptr);

    // The presets listed, and which of them is in use. A list that is not changed afterwards may
    // be shared with the caller rather than copied.
    void setPresets(std::vector<Preset> presets, std::function<bool(const Preset&)> inUse);
    void setPresets(std::shared_ptr<const std::vector<Preset>> presets, std::function<bool(const Preset&)> inUse);
    const std::vector<Preset>& presets() const { return *presets_; }
    // The row of the "Add Device" button (after the last preset).
    int buttonRow() const { return int(presets_->size()); }
    // The icons again, in the theme's look.
    void themeChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::shared_ptr<const std::vector<Preset>> presets_ = std::make_shared<const std::vector<Preset>>();
    std::function<bool(const Preset&)> inUse_;
    // The icons of the rows shown so far, by row.
    mutable QHash<int, QPixmap> icons_;
};

}  // namespace app
