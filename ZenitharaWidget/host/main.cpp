// zenithara-widget: the desktop widget of the application. Without --render it shows one family
// in a small window of its own; with --render it draws the entry of the moment into a PNG and
// ends, for tests and reviewers.
#include "Provider.h"
#include "WidgetStorage.h"
#include "WidgetViews.h"
#include "WidgetWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

int Fail(const QString& message)
{
    std::fprintf(stderr, "zenithara-widget: %s\n", qPrintable(message));
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // A picture needs no display: --render draws offscreen unless a platform is named, and so does
    // a start without a display (for --help; a window then says that it cannot open).
    bool rendering = false;
    for (int i = 1; i < argc; ++i) rendering = rendering || std::strcmp(argv[i], "--render") == 0;
    const bool hasDisplay = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    const bool offscreenChosenHere = !qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && (rendering || !hasDisplay);
    if (offscreenChosenHere) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zenithara-widget"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Sun and the Moon of the coming days on the desktop."));
    parser.addHelpOption();
    const QCommandLineOption family(QStringLiteral("family"), QStringLiteral("small, medium or large."),
                                    QStringLiteral("family"), QStringLiteral("medium"));
    const QCommandLineOption render(QStringLiteral("render"),
                                    QStringLiteral("Draw the entry of the moment into a PNG file and end."),
                                    QStringLiteral("file"));
    const QCommandLineOption now(QStringLiteral("now"), QStringLiteral("The moment to show (ISO 8601), with --render."),
                                 QStringLiteral("time"));
    const QCommandLineOption suite(QStringLiteral("suite"),
                                   QStringLiteral("The shared preferences file to read, in place of the user's."),
                                   QStringLiteral("file"));
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("Pixels per point of --render (1 to 4)."),
                                   QStringLiteral("factor"), QStringLiteral("2"));
    parser.addOptions({family, render, now, suite, scale});
    parser.process(application);

    const std::optional<widget::WidgetFamily> chosen = widget::FamilyNamed(parser.value(family).toStdString());
    if (!chosen) return Fail(QStringLiteral("unknown family \"%1\"").arg(parser.value(family)));
    const std::string suitePath =
        parser.isSet(suite) ? parser.value(suite).toStdString() : widget::WidgetStorage::sharedSuitePath();
    const widget::Provider provider([suitePath] { return widget::WidgetStorage(suitePath); });

    if (parser.isSet(render)) {
        QDateTime moment = QDateTime::currentDateTime();
        if (parser.isSet(now)) {
            moment = QDateTime::fromString(parser.value(now), Qt::ISODate);
            if (!moment.isValid()) return Fail(QStringLiteral("--now takes an ISO 8601 time"));
        }
        bool ok = false;
        const double factor = parser.value(scale).toDouble(&ok);
        if (!ok || factor < 1 || factor > 4) return Fail(QStringLiteral("--scale takes a factor from 1 to 4"));
        widget::Timeline timeline;
        provider.getTimeline(widget::ConfigurationIntent{}, [&](widget::Timeline t) { timeline = std::move(t); });
        // A picture of a moment shows that day's times or, when that day is not stored, none.
        const widget::SkyDailyEntry* entry = timeline.entryOfDay(moment, provider.zone());
        if (!entry)
            std::fprintf(stderr, "zenithara-widget: no stored day for %s; the card is drawn empty\n",
                         qPrintable(moment.toTimeZone(provider.zone()).date().toString(Qt::ISODate)));
        const widget::SkyDailyEntry shown = entry ? *entry : provider.placeholder(moment);
        const QString notice = timeline.entries.empty() ? widget::FirstRunNotice() : QString();
        if (!widget::RenderEntry(shown, *chosen, factor, nullptr, notice).save(parser.value(render), "PNG"))
            return Fail(QStringLiteral("cannot write %1").arg(parser.value(render)));
        return 0;
    }

    if (offscreenChosenHere && !rendering)
        return Fail(
            QStringLiteral("no display (neither DISPLAY nor WAYLAND_DISPLAY is set); --render draws a picture"));
    widget::WidgetWindow window(*chosen, provider, suitePath);
    window.show();
    return application.exec();
}
