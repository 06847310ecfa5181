/*
 * Fills a list of published sky events from paged background queries and opens the screen of the
 * event the user picks. Whenever the screen is shown, refreshEvents starts a chain of readPage
 * calls that gather records in one shared vector, and finish hands the outcome to the model in a
 * single reset. The model turns events into title, description and picture roles, and the row
 * delegate paints these. Until finish runs, the model keeps the rows it had. A token shared with
 * the query callbacks stops answers that arrive after the screen is gone.
 */
#include "StaticSavedSkyEventsViewController.h"

#include "AppTheme.h"
#include "ChartModel.h"
#include "EclipsePageOffer.h"
#include "EclipseViewController.h"
#include "EventDetailViewController.h"
#include "EventScreens.h"
#include "Localized.h"
#include "SavedSkyEventViewController.h"
#include "Utility.h"

#include <Query.h>
#include <UserProfile.h>

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace events {

namespace {

constexpr int kRowHeight = 96;
constexpr int kPictureSide = 72;

// QImage only wraps the buffer it is given, and the vector is freed on return, so the deep copy is
// what keeps the returned picture's pixels valid.
QImage ImageOf(const gfx::Bitmap& bitmap)
{
    std::vector<uint8_t> rgba = bitmap.rgba(gfx::Alpha::Straight);
    QImage image(rgba.data(), bitmap.width(), bitmap.height(), bitmap.width() * 4, QImage::Format_RGBA8888);
    return image.copy();
}

// Night vision shows pictures in the red of the theme.
QImage Tinted(const QImage& image)
{
    // ARGB32 stores each pixel as one QRgb, which the cast of the scan line below relies on.
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < tinted.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x) {
            const int grey = qGray(line[x]);
            // The brightness goes into red at four fifths and alpha is kept, so a white pixel with
            // grey 255 becomes red 204 and transparent corners stay transparent.
            line[x] = qRgba(int(grey * 0.8), 0, 0, qAlpha(line[x]));
        }
    }
    return tinted;
}

// A row: the rounded picture, the title (shrunk to fit) and up to three lines of description.
class SkyEventRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        PaintRowBackground(painter, option, index);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        // Centred in the row's height: with rows of 96 and a side of 72, 12 pixels stay free above
        // and below.
        const QRect picture(r.left() + 12, r.top() + (r.height() - kPictureSide) / 2, kPictureSide, kPictureSide);
        QPainterPath rounded;
        rounded.addRoundedRect(picture, 20, 20);
        painter->setClipPath(rounded);
        painter->drawImage(picture, index.data(Qt::DecorationRole).value<QImage>());
        // The clip has to be off before the outline is drawn, or the outer half of the pen's
        // stroke would be cut away.
        painter->setClipping(false);
        painter->setPen(QPen(kit::AppTheme::themeLabelColor(), 1));
        painter->drawPath(rounded);
        // Leaves 12 pixels on both sides of the text. In a row 480 wide starting at 0, the picture
        // covers 12 to 83 and the text starts at 95 with a width of 372.
        const QRect text = QRect(picture.right() + 12, r.top() + 8, r.right() - picture.right() - 24, r.height() - 16);
        QFont titleFont = option.font;
        titleFont.setBold(true);
        const QString title = index.data(Qt::DisplayRole).toString();
        // The title shrinks to its width, down to a quarter of its size.
        for (double scale = 1.0; scale >= 0.25; scale -= 0.05) {
            QFont f = titleFont;
            f.setPointSizeF(titleFont.pointSizeF() * scale);
            if (QFontMetrics(f).horizontalAdvance(title) <= text.width() || scale - 0.05 < 0.25) {
                titleFont = f;
                break;
            }
        }
        painter->setFont(titleFont);
        painter->setPen(kit::AppTheme::themeLabelColor());
        const int titleHeight = QFontMetrics(titleFont).height();
        painter->drawText(QRect(text.left(), text.top(), text.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          title);
        painter->setFont(option.font);
        const int lineHeight = QFontMetrics(option.font).lineSpacing();
        painter->drawText(QRect(text.left(), text.top() + titleHeight + 2, text.width(), 3 * lineHeight),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                          index.data(StaticSavedSkyEventsModel::kDetailRole).toString());
        painter->restore();
    }
    // The height is the same for each row, as setUniformItemSizes on the table requires; a row
    // height that depends on the text would break that setting.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
    }
};

}  // namespace

void StaticSavedSkyEventsModel::setEvents(std::vector<std::shared_ptr<app::SavedSkyEvent>> events)
{
    beginResetModel();
    events_ = std::move(events);
    endResetModel();
}

int StaticSavedSkyEventsModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(events_.size());
}

QVariant StaticSavedSkyEventsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::shared_ptr<app::SavedSkyEvent>& event = events_[size_t(index.row())];
    // A record whose data has not arrived still takes up a row, with an empty title and the
    // fetching text as its description.
    const bool available = event && event->isDataAvailable();
    switch (role) {
    case Qt::DisplayRole: return available ? QString::fromStdString(event->title()) : QString();
    case kDetailRole:
        return available ? QString::fromStdString(event->eventDescription()) : app::Localized("Fetching...");
    case Qt::DecorationRole: {
        // A missing event or an unresolved picture falls back to the eclipse icon, made at 144
        // pixels and scaled by the delegate into its 72 pixel square. The tint is applied at each
        // request, so a theme change needs only a repaint.
        std::shared_ptr<const gfx::Bitmap> picture = event ? event->resolvedImage() : nullptr;
        QImage image = picture ? ImageOf(*picture) : EclipseViewController::eclipseIcon(kPictureSide * 2);
        return kit::AppTheme::isNightVision() ? Tinted(image) : image;
    }
    default: return {};
    }
}

void StaticSavedSkyEventsModel::refresh()
{
    // An empty model has no first or last row to name in the signal, so nothing is sent.
    if (!events_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

StaticSavedSkyEventsViewController::StaticSavedSkyEventsViewController(app::UserProfile& profile, QWidget* parent)
    : kit::KVViewController(parent), profile_(profile), alive_(std::make_shared<bool>(true))
{
    setObjectName("StaticSavedSkyEventsViewController");
    setWindowTitle(app::Localized("Special Events"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    model_ = new StaticSavedSkyEventsModel(this);
    table_ = new QListView(this);
    table_->setObjectName("mainTable");
    table_->setModel(model_);
    table_->setItemDelegate(new SkyEventRowDelegate(table_));
    table_->setUniformItemSizes(true);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    layout->addWidget(table_);
    connect(table_, &QListView::clicked, this,
            [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    // A solar eclipse's record also opens the eclipse page, counting down to that eclipse.
    OfferEclipsePage(
        table_, this, profile_, [this] { return mainChart_.data(); },
        [this](int row) -> std::shared_ptr<app::SavedSkyEvent> {
            // The row is checked against the model's present events, because a refresh may have
            // replaced the list. Null tells the offer that the row has no solar eclipse.
            const auto& events = model_->events();
            if (row < 0 || size_t(row) >= events.size() || !events[size_t(row)]) return nullptr;
            const std::shared_ptr<app::SavedSkyEvent>& event = events[size_t(row)];
            return IsSolarEclipseKind(event->type(), event->subType()) ? event : nullptr;
        });
    app::StaticSavedSkyEvent::load();
    applyTheme();
}

StaticSavedSkyEventsViewController::~StaticSavedSkyEventsViewController() { *alive_ = false; }

StaticSavedSkyEventsViewController* StaticSavedSkyEventsViewController::showSpecialEvents(app::UserProfile& profile,
                                                                                          app::ChartModel* mainChart,
                                                                                          QWidget* from)
{
    auto* screen = new StaticSavedSkyEventsViewController(profile);
    screen->setMainChart(mainChart);
    PushOrPresent(screen, from, "specialEventsStack", QSize(480, 720));
    return screen;
}

void StaticSavedSkyEventsViewController::setMainChart(app::ChartModel* model) { mainChart_ = model; }

void StaticSavedSkyEventsViewController::refreshEvents()
{
    // A count and not a flag, because a second refresh may start before the first has finished.
    // Each refresh gathers into its own vector, so overlapping ones do not mix their records, and
    // the one that finishes last decides the list.
    ++refreshing_;
    readPage(0, std::make_shared<std::vector<std::shared_ptr<app::SavedSkyEvent>>>());
}

// The server gives at most kPageSize records a request: the list is read in pages, the latest
// start first, records with equal starts in the order of their identifiers.
void StaticSavedSkyEventsViewController::readPage(
    int skip, std::shared_ptr<std::vector<std::shared_ptr<app::SavedSkyEvent>>> read)
{
    cloud::Query query(app::StaticSavedSkyEvent::kClassName);
    query.orderByDescending("jdStart").addAscendingOrder("objectId");
    // The limit shrinks near the maximum: at skip 0 and at skip 1000 it is 1000, and the two pages
    // reach the 2000 records allowed.
    query.setLimit(std::min(kPageSize, kMaximumEvents - skip));
    query.setSkip(skip);
    // The token is owned by the screen and expires with it. The callback must test it before it
    // touches any member, since this may be dangling by then.
    std::weak_ptr<bool> alive = alive_;
    query.findObjectsInBackground(
        [this, alive, skip, read](const std::vector<cloud::Object::Ptr>& objects, const fnd::Error* error) {
            if (alive.expired()) return;
            if (error) {
                // A failure on a later page also discards the pages already read: finish shows the
                // built-in eclipse and not a partial list.
                finish(*read, true);
                return;
            }
            // Records that do not cast are left out of the list but still count in the next skip,
            // which is a position among the server's records.
            for (const cloud::Object::Ptr& object : objects)
                if (auto event = app::SavedSkyEvent::cast(object)) read->push_back(event);
            const int next = skip + int(objects.size());
            // Only a full page can have more behind it. With 1300 records the second page brings
            // 300 and ends the chain; with exactly 1000 a second, empty page is read first.
            if (int(objects.size()) == std::min(kPageSize, kMaximumEvents - skip) && next < kMaximumEvents)
                readPage(next, read);
            else
                finish(*read, false);
        });
}

void StaticSavedSkyEventsViewController::finish(const std::vector<std::shared_ptr<app::SavedSkyEvent>>& read,
                                                bool failed)
{
    // Balances the increment in refreshEvents. Each chain of pages that runs to its end comes here
    // once, whether it failed or not.
    --refreshing_;
    if (failed || read.empty())
        model_->setEvents({EclipseViewController::createMostRecentEclipseSavedSkyEvent(profile_.defaults())});
    else
        model_->setEvents(read);
}

void StaticSavedSkyEventsViewController::doneClicked() { DismissStackOf(this); }

void StaticSavedSkyEventsViewController::tableView_didSelectRowAtIndexPath(int row)
{
    // Tests the row itself because the method is public and can be called with an index the table
    // did not supply.
    if (row < 0 || row >= model_->rowCount()) return;
    table_->clearSelection();
    std::shared_ptr<app::SavedSkyEvent> event = model_->events()[size_t(row)];
    if (!event) return;
    if (!event->kmlFilePath().empty()) {
        SavedSkyEventViewController::showSavedSkyEvent(mainChart_, event, this);
        return;
    }
    auto* detail = EventDetailViewController::initWithSavedSkyEvent(mainChart_, event);
    PushOrPresent(detail, this, "eventDetailStack");
}

void StaticSavedSkyEventsViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    // The pictures depend on the theme, so the rows are announced as changed. The constructor also
    // calls applyTheme, so the model must be made before that.
    model_->refresh();
}

void StaticSavedSkyEventsViewController::showEvent(QShowEvent* event)
{
    // Showing the screen again queries again, so coming back to the list picks up newly published
    // events.
    kit::KVViewController::showEvent(event);
    refreshEvents();
}

}  // namespace events
