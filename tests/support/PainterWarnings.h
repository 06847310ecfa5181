// Counts the toolkit's painter warnings while it lives ("QPainter::begin: A paint device can only
// be painted by one painter at a time.", "... Painter not active"): a painter started inside
// another's paint. Other messages go on to the handler that was installed before.
#pragma once

#include "QtWarnings.h"

namespace painterwarnings {

class PainterWarnings : public qtwarnings::QtWarnings {
public:
    PainterWarnings() : QtWarnings(&IsPainterWarning, true) {}

private:
    static bool IsPainterWarning(const QString& message)
    {
        return message.contains(QLatin1String("QPainter")) || message.contains(QLatin1String("Painter not active"));
    }
};

}  // namespace painterwarnings
