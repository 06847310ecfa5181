// Records the toolkit's warnings and errors while it lives, those that the filter keeps (all
// without one). What it keeps goes on to the handler that was installed before unless it was
// made to swallow them; everything else always goes on.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qtwarnings {

class QtWarnings {
public:
    using Filter = std::function<bool(const QString& message)>;
    explicit QtWarnings(Filter keep = {}, bool swallow = false)
    {
        filter() = std::move(keep);
        swallowed() = swallow;
        previous() = qInstallMessageHandler(&QtWarnings::handle);
    }
    ~QtWarnings()
    {
        qInstallMessageHandler(previous());
        filter() = nullptr;
    }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    // The messages kept, and forgetting them.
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
    static Filter& filter()
    {
        static Filter kept;
        return kept;
    }
    static bool& swallowed()
    {
        static bool swallow = false;
        return swallow;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        const bool kept = type != QtDebugMsg && type != QtInfoMsg && (!filter() || filter()(message));
        if (kept) heard().push_back(message.toStdString());
        if (kept && swallowed()) return;
        if (previous()) previous()(type, context, message);
    }
};

// What a screen test looks for: every warning but the offscreen platform's note that it does not
// pass size hints on, which is about the platform, not the program.
inline bool IsProgramWarning(const QString& message) { return !message.contains(QLatin1String("propagateSizeHints")); }

}  // namespace qtwarnings
