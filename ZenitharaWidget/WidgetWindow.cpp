#include "WidgetWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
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

// How long the card says why a click opened nothing.
constexpr int kClickNoticeMs = 6000;
// The application's executable name.
constexpr const char* kProgramName = "zenithara";

void Paint(QPainter& painter, const SkyDailyEntry& entry, WidgetFamily family, Drawing* drawing,
           const QString& notice = {})
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath outline;
    const QRectF card(QPointF(0, 0), FamilySize(family));
    outline.addRoundedRect(card, kCornerRadius, kCornerRadius);
    painter.setClipPath(outline);
    Drawing drawn = DrawEntry(entry, family, &painter);
    if (drawing) *drawing = std::move(drawn);
    if (notice.isEmpty()) return;
    // The notice on a dark band across the card's middle, in white.
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    const QRectF text = card.adjusted(14, 0, -14, 0);
    QRectF needed = painter.boundingRect(text, Qt::AlignCenter | Qt::TextWordWrap, notice);
    const QRectF band(card.left(), needed.top() - 8, card.width(), needed.height() + 16);
    painter.fillRect(band, QColor(0, 0, 0, 200));
    painter.setPen(Qt::white);
    painter.drawText(text, Qt::AlignCenter | Qt::TextWordWrap, notice);
}

}  // namespace

QString FirstRunNotice() { return QObject::tr("Start Zenithara once to show the Sun and the Moon here."); }

QImage RenderEntry(const SkyDailyEntry& entry, WidgetFamily family, double scale, Drawing* drawing,
                   const QString& notice)
{
    const QSizeF size = FamilySize(family) * scale;
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    Paint(painter, entry, family, drawing, notice);
    return image;
}

WidgetWindow::WidgetWindow(WidgetFamily family, Provider provider, std::optional<std::string> suitePath, Clock clock)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool),
      family_(family),
      provider_(std::move(provider)),
      suitePath_(std::move(suitePath)),
      clock_(std::move(clock)),
      opener_([this](const std::string& url) { openInProgram(url); }),
      program_(findProgram())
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
    clickNoticeTimer_.setSingleShot(true);
    connect(&clickNoticeTimer_, &QTimer::timeout, this, [this] {
        clickNotice_.clear();
        update();
    });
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

QString WidgetWindow::findProgram()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kProgramName));
    if (QFileInfo(beside).isExecutable()) return beside;
    return QStandardPaths::findExecutable(QLatin1String(kProgramName));
}

QString WidgetWindow::notice() const
{
    if (!clickNotice_.isEmpty()) return clickNotice_;
    return timeline_.entries.empty() ? FirstRunNotice() : QString();
}

void WidgetWindow::openInProgram(const std::string& url)
{
    // Started detached with the address, which a running application takes over; the window
    // waits for nothing.
    if (!program_.isEmpty() && QProcess::startDetached(program_, {QString::fromStdString(url)})) return;
    clickNotice_ = program_.isEmpty() ? tr("Zenithara is not installed: install it to open this.")
                                      : tr("Zenithara could not be started.");
    clickNoticeTimer_.start(kClickNoticeMs);
    update();
}

void WidgetWindow::paintEvent(QPaintEvent*)
{
    ++paints_;
    QPainter painter(this);
    Paint(painter, shown_, family_, &drawing_, notice());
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
