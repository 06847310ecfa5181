// Paints the preset list's rows as subtitle cells (icon, title, connection below, a checkmark on
// the preset in use), without a widget per row. While the list is edited, each preset's row also
// shows "▲", "▼" and "Delete" (the kit's editable rows); the "Add Device" row after the presets
// neither has them nor is a place to move to.
#pragma once

#include <KVEditableRowDelegate.h>

namespace app {

class PresetCellDelegate : public kit::KVEditableRowDelegate {
public:
    explicit PresetCellDelegate(QObject* parent = nullptr);

protected:
    int movableRowCount(const QAbstractItemModel& model) const override;
};

}  // namespace app
