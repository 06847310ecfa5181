// Counts the toolkit's painter warnings while it lives ("QPainter::begin: A paint device can only
// be painted by one painter at a time.", "... Painter not active"): a painter started inside
// another's paint. Other messages go on to the handler that was installed before.
#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace painterwarnings {

class PainterWarnings {
public:
    PainterWarnings() { previous() = qInstallMessageHandler(&PainterWarnings::handle); }
    ~PainterWarnings() { qInstallMessageHandler(previous()); }
    PainterWarnings(const PainterWarnings&) = delete;
    PainterWarnings& operator=(const PainterWarnings&) = delete;

    // The warnings heard, and forgetting them.
    static std::vector<std::string>& heard()
    {
        static std::vector<std::string> messages;
        return messages;
    }

private:
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.contains(QLatin1String("QPainter")) || message.contains(QLatin1String("Painter not active"))) {
            heard().push_back(message.toStdString());
            return;
        }
        if (previous()) previous()(type, context, message);
    }
};

}  // namespace painterwarnings
