// The alert a screen shows, as the user reads it: the title (shown in bold, read as plain text)
// and the message of the visible alert, which is then closed; both empty when none is shown.
#pragma once

#include "KVAlertController.h"

#include <QApplication>
#include <QString>
#include <QTextDocumentFragment>

#include <utility>

namespace alerttest {

// The alert on screen that is not being dismissed, or null.
inline kit::KVAlertController* ShownAlert()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* alert = dynamic_cast<kit::KVAlertController*>(widget);
        if (alert && alert->isVisible() && !alert->property("kvDismissing").toBool()) return alert;
    }
    return nullptr;
}

inline std::pair<QString, QString> TakeAlert()
{
    for (QWidget* top : QApplication::allWidgets()) {
        auto* alert = dynamic_cast<kit::KVAlertController*>(top);
        if (!alert || !alert->isVisible()) continue;
        std::pair<QString, QString> shown{QTextDocumentFragment::fromHtml(alert->text()).toPlainText(),
                                          alert->informativeText()};
        alert->close();
        QApplication::processEvents();
        return shown;
    }
    return {};
}

}  // namespace alerttest
