// Colours the tonight screen's cells share.
#pragma once

#include <KVColor.h>

#include <QColor>

namespace tonightscreen {

// The night-vision fill of cells: the red of red700 alone, so that nothing but red reaches the
// dark-adapted eye.
inline QColor NightRed() { return QColor(kit::KVColor::red700().red(), 0, 0); }

}  // namespace tonightscreen
