#include "PresetCellDelegate.h"

#include <QAbstractItemModel>
#include <QCoreApplication>

namespace app {

PresetCellDelegate::PresetCellDelegate(QObject* parent) : kit::KVEditableRowDelegate(parent)
{
    setSubtitleStyle(true);
    setDeleteTitle(QCoreApplication::translate("EquipmentSettings", "Delete"));
}

int PresetCellDelegate::movableRowCount(const QAbstractItemModel& model) const
{
    // The last row holds the "Add Device" button.
    return model.rowCount() - 1;
}

}  // namespace app
