// The desktop widget's window: frameless, kept below other windows, without a taskbar entry,
// moved by dragging. It shows the timeline's entry of the moment, changes it when the next entry's
// date comes, and reads the timeline anew when the application rewrites the shared suite (the
// application's write is the signal to reload). A click on a link area opens its address through
// the desktop.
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

// The entry drawn into an image of the family's size times scale, with what it shows.
QImage RenderEntry(const SkyDailyEntry& entry, WidgetFamily family, double scale, Drawing* drawing = nullptr);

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

    // Where link addresses go: the desktop's URL opener unless set.
    void setOpener(Opener opener) { opener_ = std::move(opener); }
    // What a click at the point (in window coordinates) opens.
    std::optional<std::string> linkAt(QPoint point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void watch();

    WidgetFamily family_;
    Provider provider_;
    std::optional<std::string> suitePath_;
    Clock clock_;
    Opener opener_;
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
