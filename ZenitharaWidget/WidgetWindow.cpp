#include "WidgetWindow.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QUrl>

#include <algorithm>

namespace widget {

namespace {

// The corner radius of the widget's outline.
constexpr double kCornerRadius = 20;
// A press that moves less than this is a click, not a drag.
constexpr int kDragThreshold = 4;
// The longest the timer waits at once (it re-checks then): Qt timers take whole milliseconds
// in an int, and the machine may sleep meanwhile.
constexpr qint64 kLongestWaitMs = 3600 * 1000;

void Paint(QPainter& painter, const SkyDailyEntry& entry, WidgetFamily family, Drawing* drawing)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), FamilySize(family)), kCornerRadius, kCornerRadius);
    painter.setClipPath(outline);
    Drawing drawn = DrawEntry(entry, family, &painter);
    if (drawing) *drawing = std::move(drawn);
}

}  // namespace

QImage RenderEntry(const SkyDailyEntry& entry, WidgetFamily family, double scale, Drawing* drawing)
{
    const QSizeF size = FamilySize(family) * scale;
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    Paint(painter, entry, family, drawing);
    return image;
}

WidgetWindow::WidgetWindow(WidgetFamily family, Provider provider, std::optional<std::string> suitePath, Clock clock)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool),
      family_(family),
      provider_(std::move(provider)),
      suitePath_(std::move(suitePath)),
      clock_(std::move(clock)),
      opener_([](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); })
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Zenithara"));
    setFixedSize(FamilySize(family_).toSize());
    // The card lives on the desktop, below other windows: it starts in the top right corner of
    // the screen, where a program's window covers it least, rather than where the window system
    // would put a new window (over the middle of the screen, under the program's window).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        move(room.right() + 1 - width() - kDesktopMargin, room.top() + kDesktopMargin);
    }
    entryTimer_.setSingleShot(true);
    // Several change notices of one write (the temporary file, the rename) make one reload.
    reloadSoon_.setSingleShot(true);
    reloadSoon_.setInterval(50);
    connect(&reloadSoon_, &QTimer::timeout, this, [this] { reloadTimeline(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { reloadSoon_.start(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { reloadSoon_.start(); });
    watch();
    reloadTimeline();
}

void WidgetWindow::watch()
{
    if (!suitePath_) return;
    // The application replaces the file by renaming a new one over it, which ends a watch on the
    // file itself: the folder is watched for the new file, and the file again once it is there.
    const QString file = QString::fromStdString(*suitePath_);
    const QString folder = QFileInfo(file).absolutePath();
    if (!watcher_.directories().contains(folder) && QFileInfo::exists(folder)) watcher_.addPath(folder);
    if (!watcher_.files().contains(file) && QFileInfo::exists(file)) watcher_.addPath(file);
}

void WidgetWindow::reloadTimeline()
{
    ++reloads_;
    watch();
    provider_.getTimeline(ConfigurationIntent{}, [this](Timeline timeline) { timeline_ = std::move(timeline); });
    showCurrentEntry();
}

void WidgetWindow::showCurrentEntry()
{
    const QDateTime now = clock_();
    const SkyDailyEntry* entry = timeline_.entryAt(now);
    shown_ = entry ? *entry : provider_.placeholder(now);
    nextChange_ = timeline_.nextDateAfter(now);
    // After the last entry's date the timeline is read again; with nothing to come, at the next
    // local midnight (the application rewrites the document at every launch anyway).
    if (!nextChange_) nextChange_ = now.toTimeZone(provider_.zone()).date().addDays(1).startOfDay(provider_.zone());
    const qint64 wait = std::clamp<qint64>(now.msecsTo(*nextChange_) + 1, 0, kLongestWaitMs);
    const bool atEnd = !timeline_.nextDateAfter(now);
    entryTimer_.disconnect();
    connect(&entryTimer_, &QTimer::timeout, this, [this, atEnd] { atEnd ? reloadTimeline() : showCurrentEntry(); });
    entryTimer_.start(int(wait));
    drawing_ = DrawEntry(shown_, family_, nullptr);
    update();
}

std::optional<std::string> WidgetWindow::linkAt(QPoint point) const { return drawing_.linkAt(QPointF(point)); }

void WidgetWindow::paintEvent(QPaintEvent*)
{
    ++paints_;
    QPainter painter(this);
    Paint(painter, shown_, family_, &drawing_);
}

void WidgetWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    pressAt_ = event->globalPosition().toPoint();
    windowAtPress_ = pos();
    dragging_ = false;
}

void WidgetWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint delta = event->globalPosition().toPoint() - pressAt_;
    if (!dragging_ && delta.manhattanLength() < kDragThreshold) return;
    dragging_ = true;
    move(windowAtPress_ + delta);
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    if (dragging_) {
        dragging_ = false;
        return;
    }
    if (const std::optional<std::string> url = linkAt(event->position().toPoint()); url && opener_) opener_(*url);
}

}  // namespace widget
