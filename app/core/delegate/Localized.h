// Texts the chart screen shows, looked up by their English form. The application's main string
// table has no translations yet, so the English key is the text.
#pragma once

#include <QString>

namespace app {

inline QString Localized(const char* key) { return QString::fromUtf8(key); }

}  // namespace app
