// The desktop widget's window: frameless, kept below other windows, without a taskbar entry,
// moved by dragging. It shows the timeline's entry of the moment, changes it when the next entry's
// date comes, and reads the timeline anew when the application rewrites the shared suite (the
// application's write is the signal to reload). A click on a link area hands its address to the
// application, started with it (a running one takes it over); without the application it says
// so on the card instead of passing the address to the desktop, whose fallback is a web
// browser. Before the application has written anything the card says how to fill it.
#pragma once

#include "Provider.h"
#include "WidgetViews.h"

#include <QFileSystemWatcher>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace widget {

// The entry drawn into an image of the family's size times scale, with what it shows, and the
// notice (when not empty) across it.
QImage RenderEntry(const SkyDailyEntry& entry, WidgetFamily family, double scale, Drawing* drawing = nullptr,
                   const QString& notice = {});
// What the card says before the application has written its days.
QString FirstRunNotice();

class WidgetWindow : public QWidget {
public:
    // Pixels between the card and the screen's edges where it starts.
    static constexpr int kDesktopMargin = 24;
    using Clock = std::function<QDateTime()>;
    using Opener = std::function<void(const std::string& url)>;

    // Watches the suite file (when given) for the application's writes.
    WidgetWindow(WidgetFamily family, Provider provider, std::optional<std::string> suitePath,
                 Clock clock = &QDateTime::currentDateTime);

    // Reads the timeline anew and shows its entry of the moment.
    void reloadTimeline();
    // Shows the entry of the moment and sets the timer for the next one.
    void showCurrentEntry();

    const SkyDailyEntry& shownEntry() const { return shown_; }
    const Timeline& timeline() const { return timeline_; }
    // When the shown entry next changes (or the timeline is read again), or none.
    std::optional<QDateTime> nextChange() const { return nextChange_; }
    int reloadCount() const { return reloads_; }
    int paintCount() const { return paints_; }
    const Drawing& drawing() const { return drawing_; }

    // Where link addresses go: the application (see setProgram) unless set.
    void setOpener(Opener opener) { opener_ = std::move(opener); }
    // The application's executable that link addresses are handed to; empty when it is not
    // installed. By default the one beside the widget's own executable, else the one on the path.
    void setProgram(QString path) { program_ = std::move(path); }
    const QString& program() const { return program_; }
    static QString findProgram();
    // The line the card shows over its entry: why a click opened nothing, or, before the
    // application's first run, how to fill the card; empty when there is none.
    QString notice() const;
    // What a click at the point (in window coordinates) opens.
    std::optional<std::string> linkAt(QPoint point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void watch();
    void openInProgram(const std::string& url);

    WidgetFamily family_;
    Provider provider_;
    std::optional<std::string> suitePath_;
    Clock clock_;
    Opener opener_;
    QString program_;
    QString clickNotice_;
    QTimer clickNoticeTimer_;
    Timeline timeline_;
    SkyDailyEntry shown_;
    Drawing drawing_;
    std::optional<QDateTime> nextChange_;
    QTimer entryTimer_;
    QTimer reloadSoon_;
    QFileSystemWatcher watcher_;
    QPoint pressAt_;
    QPoint windowAtPress_;
    bool dragging_ = false;
    int reloads_ = 0;
    int paints_ = 0;
};

}  // namespace widget
