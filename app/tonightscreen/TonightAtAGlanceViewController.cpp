/*
 * Shows the tonight screen as one table: the sections are flattened into header, item and footer
 * rows, filled from the chart, the events finder and several downloads. New data goes through
 * reloadTable, which takes the old widgets off the rows, rebuilds the model's entries and then
 * attaches headers and cards again. Event, calendar and object rows are painted by a delegate
 * straight from the screen's vectors, while headers and cards are widgets stamped onto their rows.
 * Replies test a shared alive flag before they touch the screen. A tap is mapped from its table
 * row back to an item of the same vectors.
 */
#include "TonightAtAGlanceViewController.h"
#include "ChartModel.h"

#include "ArticlesListViewController.h"
#include "SkyConstants.h"

#include "AppTheme.h"
#include "AstroWeatherClient.h"
#include "AstroWeatherReplyCache.h"
#include "AstroWeatherTableViewCell.h"
#include "CalendarFeed.h"
#include "ChartViewController.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "EventsFinderViewController.h"
#include "FeaturedArticle.h"
#include "InfoScreens.h"
#include "KVAlertController.h"
#include "KVColor.h"
#include "KVNavigationController.h"
#include "KVTableView.h"
#include "KVWidgetStampDelegate.h"
#include "ListMgr.h"
#include "Localized.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "ObjectList.h"
#include "ObjectListViewController.h"
#include "Paths.h"
#include "Query.h"
#include "RemoteConfig.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "TonightColors.h"
#include "TonightFeatured.h"
#include "TonightOrderViewController.h"
#include "URLSession.h"
#include "UserDefaults.h"
#include "Utility.h"
#include "WebBrowserViewController.h"
#include "WidgetData.h"
#include "ZenitharaAppDelegate.h"

#include <QAbstractListModel>
#include <QAction>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace tonightscreen {

using app::Localized;

namespace {

// The tallest the modal panel gets, in pixels, and its height when there is no window to measure.
constexpr int kHeightLimit = 760;

// Rounds to the nearest pixel instead of cutting: 7.5 gives 8.
int Pixels(double points) { return static_cast<int>(std::lround(points)); }

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

// Asked for anew at each use, so a switch of night vision shows at the next paint without any
// stored colour to refresh.
QColor TextColor() { return kit::AppTheme::isNightVision() ? QColor(204, 0, 0) : QColor(Qt::white); }

QColor CaptionColor() { return kit::AppTheme::isNightVision() ? QColor(153, 0, 0) : kit::KVColor::white50(); }

QColor HexColor(const std::string& text)
{
    // "#AARRGGBB" keeps its alpha; "#rrggbb" is opaque.
    if (text.size() == 9) return QColor(QString::fromStdString(text));
    return kit::KVColor::colorFromHexString(text);
}

// A rounded gradient in the rectangle: night vision draws dim red to black whatever is given.
void PaintGradient(QPainter* painter, const QRectF& rect, QColor from, QColor to, bool leftToRight, double radius)
{
    if (kit::AppTheme::isNightVision()) {
        from = NightRed();
        to = Qt::black;
    }
    QLinearGradient gradient(rect.topLeft(), leftToRight ? rect.topRight() : rect.bottomLeft());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter->fillPath(path, gradient);
}

// Drops HTML markup and folds runs of white space into single spaces, so line breaks in a
// description vanish and the word wrap of the painted card alone decides its lines.
QString PlainText(const std::string& text)
{
    return QTextDocumentFragment::fromHtml(QString::fromStdString(text)).toPlainText().simplified();
}

QLabel* MakeLabel(QWidget* parent, int size, QFont::Weight weight)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// The card is null until makeFeaturedCells first needs it, and the view may ask for a row's text
// before that, as soon as the model reset ends.
QString CardTitle(const FeaturedCardCell* card) { return card ? card->title->text() : QString(); }

}  // namespace

// ---- The table model: one row per header, item, spacer and footer of every table section ----

class TonightTableModel : public QAbstractListModel {
public:
    // A spacer has no kind of its own: it is an Item row that isASpacerAtIndexPath picks out, so
    // code handling Item rows must ask that as well.
    enum class Kind { Header, Item, Footer };
    // section says what the row belongs to, while tableSection is that section's present place in
    // the table and changes when the user reorders the sections.
    struct Entry {
        Kind kind;
        Section section;
        int tableSection;
        int row;  // the item's row inside its section
    };
    static constexpr int kKindRole = Qt::UserRole + 10;

    explicit TonightTableModel(TonightAtAGlanceViewController& screen) : QAbstractListModel(&screen), screen_(screen) {}

    // Takes the row counts from the screen's data as it is now. The vectors must therefore be
    // changed and this be called in one go, before the next paint: rows of the old count would
    // index past the end of a shorter vector.
    void rebuild()
    {
        // A full reset makes the view forget its indexes, and pointers handed out by entry() end
        // here as well.
        beginResetModel();
        entries_.clear();
        for (int s = 0; s < screen_.numberOfSections(); ++s) {
            Section section;
            // A place without a section adds no rows, not even a header.
            if (!screen_.sections().sectionAt(s, &section)) continue;
            // Header and footer rows carry -1, so they cannot be taken for an item's row.
            entries_.push_back({Kind::Header, section, s, -1});
            const int rows = screen_.numberOfRowsInSection(s);
            for (int r = 0; r < rows; ++r) entries_.push_back({Kind::Item, section, s, r});
            entries_.push_back({Kind::Footer, section, s, -1});
        }
        endResetModel();
    }

    const std::vector<Entry>& entries() const { return entries_; }
    // Null for an invalid index or one past the end. The pointer reaches into entries_ and holds
    // until the next rebuild, so callers use it at once and do not store it.
    const Entry* entry(const QModelIndex& index) const
    {
        return index.isValid() && index.row() < int(entries_.size()) ? &entries_[size_t(index.row())] : nullptr;
    }

    // A flat list: an entry has no children, so a valid parent reports none.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(entries_.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const Entry* e = entry(index);
        if (!e) return {};
        if (role == kKindRole) return static_cast<int>(e->kind);
        if (role == Qt::SizeHintRole) return QSize(0, height(*e));
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return text(*e);
        return {};
    }

    // Headers, footers and spacers are inert in the table itself; a header's buttons belong to the
    // widget stamped on its row, not to the model.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const Entry* e = entry(index);
        if (!e || e->kind != Kind::Item || screen_.isASpacerAtIndexPath(e->tableSection, e->row))
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    // Header and item heights come from the section rules through the screen, so the order page
    // and the table agree on one source; the footer's is a constant.
    int height(const Entry& e) const
    {
        switch (e.kind) {
        case Kind::Header: return Pixels(screen_.heightForHeaderInSection(e.tableSection));
        case Kind::Footer: return Pixels(TonightSections::kFooterHeight);
        case Kind::Item: return Pixels(screen_.heightForRowAtIndexPath(e.tableSection, e.row));
        }
        return 0;
    }

    // The row's text (its accessible name, and the text the delegate paints first).
    QString text(const Entry& e) const
    {
        if (e.kind == Kind::Header) return Localized(InfoOf(e.section).headerTitle);
        if (e.kind != Kind::Item || screen_.isASpacerAtIndexPath(e.tableSection, e.row)) return {};
        // Content and spacers alternate within a section, so rows 0, 2 and 4 stand for items 0, 1
        // and 2.
        const size_t item = size_t(e.row / 2);
        switch (e.section) {
        case Section::Events:
            // With no events the section still has a placeholder row, so emptiness must be tested
            // before events_ is indexed. The other lists are indexed directly because their row
            // counts come from the same vectors.
            if (screen_.events().empty()) return Localized("No events were found for today.");
            return QString::fromStdString(screen_.events()[item].description);
        case Section::Calendar: return QString::fromStdString(screen_.calendarEvents()[item].title);
        case Section::SolarSystem: return QString::fromStdString(screen_.solarSystemRows()[item].name);
        case Section::DeepSky: return QString::fromStdString(screen_.deepSkyRows()[item].name);
        // A featured card's row reads as its title (the card is drawn, not a widget of its own).
        case Section::FeaturedEvent: return CardTitle(screen_.featuredEventCell());
        case Section::Article: return CardTitle(screen_.articleCell());
        case Section::PictureOfTheDay: return CardTitle(screen_.pictureOfTheDayTableViewCell());
        // The weather card has a title label of its own, and like the other cards it is null until
        // it is first made.
        case Section::AstroWeather:
            return screen_.astroWeatherTableViewCell() ? screen_.astroWeatherTableViewCell()->titleLabel->text()
                                                       : QString();
        case Section::LightPollution: return Localized(InfoOf(e.section).headerTitle);
        default: return {};
        }
    }

private:
    TonightAtAGlanceViewController& screen_;
    std::vector<Entry> entries_;
};

// ---- Painting of the item rows ----

class TonightRowDelegate : public QStyledItemDelegate {
public:
    TonightRowDelegate(TonightAtAGlanceViewController& screen, TonightTableModel& model)
        : QStyledItemDelegate(&screen), screen_(screen), model_(model)
    {}

    // The vertical header sizes rows to their contents and gets its heights here. An index without
    // an entry takes no height.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const TonightTableModel::Entry* e = model_.entry(index);
        return QSize(screen_.width(), e ? model_.height(*e) : 0);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TonightTableModel::Entry* e = model_.entry(index);
        // The black fill comes before the early returns, so headers, footers and spacers are left
        // as plain black bands.
        painter->fillRect(option.rect, Qt::black);
        if (!e || e->kind != TonightTableModel::Kind::Item) return;
        if (screen_.isASpacerAtIndexPath(e->tableSection, e->row)) return;
        // The helpers below change the font and the pen; save and restore keep that from reaching
        // the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Cards stand 8 pixels in from both edges of the table.
        const QRectF rect = QRectF(option.rect).adjusted(8, 0, -8, 0);
        const size_t item = size_t(e->row / 2);
        switch (e->section) {
        case Section::Events: paintEvent(painter, rect, item); break;
        case Section::Calendar: paintCalendar(painter, rect, screen_.calendarEvents()[item]); break;
        case Section::SolarSystem: paintObject(painter, rect, screen_.solarSystemRows()[item]); break;
        case Section::DeepSky: paintObject(painter, rect, screen_.deepSkyRows()[item]); break;
        // Sections shown by widgets have a stamp delegate on their card's row and are not drawn
        // here.
        default: break;
        }
        painter->restore();
    }

private:
    // Draws one line of text in its own size, weight and colour. The painter keeps that font and
    // pen afterwards, so a caller that draws directly must set its own.
    static void text(QPainter* painter, const QRectF& rect, const QString& value, int size, QFont::Weight weight,
                     const QColor& color, int flags = Qt::AlignLeft | Qt::AlignVCenter)
    {
        QFont font = painter->font();
        font.setPixelSize(size);
        font.setWeight(weight);
        painter->setFont(font);
        painter->setPen(color);
        // Measured in the same font it is drawn in, so the ellipsis falls where the line really
        // runs out of room.
        const QString shown = QFontMetrics(font).elidedText(value, Qt::ElideRight, int(rect.width()));
        painter->drawText(rect, flags, shown);
    }

    void paintEvent(QPainter* painter, const QRectF& rect, size_t item) const
    {
        PaintGradient(painter, rect, Rgb(126, 37, 37), Rgb(200, 65, 65), false, 20);
        const QRectF inner = rect.adjusted(16, 8, -16, -8);
        // Two lines of equal height: the event's text above, its date and time below.
        const double half = inner.height() / 2;
        // The placeholder must be drawn and left before events_[item] is formed, because item is 0
        // and the vector is empty.
        if (screen_.events().empty()) {
            text(painter, QRectF(inner.left(), inner.top(), inner.width(), half),
                 Localized("No events were found for today."), 12, QFont::Bold, TextColor());
            text(painter, QRectF(inner.left(), inner.top() + half, inner.width(), half), " - ", 12, QFont::Normal,
                 TextColor());
            return;
        }
        const SkyEvent& event = screen_.events()[item];
        // The 24 pixels left free on the right belong to the arrow drawn last. The title stands in
        // when the description is empty.
        text(painter, QRectF(inner.left(), inner.top(), inner.width() - 24, half),
             QString::fromStdString(event.description.empty() ? event.title : event.description), 12, QFont::Bold,
             TextColor());
        text(painter, QRectF(inner.left(), inner.top() + half, inner.width() - 24, half),
             QString::fromStdString(event.dateStr + "  " + event.timeStr), 12, QFont::Normal, CaptionColor());
        text(painter, inner, QStringLiteral("›"), 20, QFont::Bold, TextColor(), Qt::AlignRight | Qt::AlignVCenter);
    }

    static void paintCalendar(QPainter* painter, const QRectF& rect, const SkyEvent& entry)
    {
        PaintGradient(painter, rect, Rgb(6, 97, 157), Rgb(19, 155, 246), false, 20);
        const QRectF inner = rect.adjusted(16, 10, -16, -10);
        text(painter, QRectF(inner.left(), inner.top(), inner.width(), 20), QString::fromStdString(entry.title), 13,
             QFont::Bold, TextColor());
        // Drawn without the text helper, which cuts to a single line: a description wraps over the
        // rest of the card. The title takes 20 pixels, so the text starts at 22.
        QFont font = painter->font();
        font.setPixelSize(12);
        font.setWeight(QFont::Normal);
        painter->setFont(font);
        painter->setPen(TextColor());
        painter->drawText(QRectF(inner.left(), inner.top() + 22, inner.width(), inner.height() - 22),
                          Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, PlainText(entry.description));
    }

    void paintObject(QPainter* painter, const QRectF& rect, const ObjectRow& row) const
    {
        PaintGradient(painter, rect, HexColor(row.gradient.left), HexColor(row.gradient.right),
                      row.gradient.leftToRight, 20);
        const QRectF inner = rect.adjusted(16, 12, -16, -12);
        // The width is measured from this row's own times, so a long value takes room from the
        // name and not from the time.
        const double column = TonightAtAGlanceViewController::riseSetColumnWidth(
            QString::fromStdString(row.riseValue), QString::fromStdString(row.setValue), inner.width());
        const QRectF left(inner.left(), inner.top(), inner.width() - column, inner.height());
        text(painter, QRectF(left.left(), left.top(), left.width(), left.height() / 2),
             QString::fromStdString(row.name), 12, QFont::Bold, TextColor());
        text(painter, QRectF(left.left(), left.center().y(), left.width(), left.height() / 2),
             QString::fromStdString(row.description), 12, QFont::Normal, TextColor());
        const QRectF right(inner.right() - column, inner.top(), column, inner.height());
        const double line = right.height() / 2;
        // The 40 pixels for the captions match kCaption in riseSetColumnWidth. Change both
        // together, or the times lose the room that was measured for them.
        text(painter, QRectF(right.left(), right.top(), 40, line), Localized("Rises"), 12, QFont::Normal,
             CaptionColor());
        text(painter, QRectF(right.left() + 40, right.top(), column - 40, line), QString::fromStdString(row.riseValue),
             12, QFont::DemiBold, TextColor(), Qt::AlignRight | Qt::AlignVCenter);
        text(painter, QRectF(right.left(), right.top() + line, 40, line), Localized("Sets"), 12, QFont::Normal,
             CaptionColor());
        text(painter, QRectF(right.left() + 40, right.top() + line, column - 40, line),
             QString::fromStdString(row.setValue), 12, QFont::DemiBold, TextColor(), Qt::AlignRight | Qt::AlignVCenter);
    }

    TonightAtAGlanceViewController& screen_;
    TonightTableModel& model_;
};

// ---- The Sun and Moon card ----

TonightSunAndMoonTableViewCell::TonightSunAndMoonTableViewCell(QWidget* parent) : QWidget(parent)
{
    setObjectName("TonightSunAndMoonTableViewCell");
    auto* grid = new QHBoxLayout(this);
    grid->setContentsMargins(20, 14, 20, 14);
    grid->setSpacing(16);
    // Builds one column of the card: a flat title button, then a line with caption and value for
    // each pair. The new widgets are written through the given pointers, so the members are set
    // when it returns, and the box is returned so that the Moon's column can be extended.
    auto column = [this, grid](const char* bodyName, QAbstractButton** button,
                               std::initializer_list<std::pair<const char*, QLabel**>> rows) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        auto* title = new QPushButton(QStringLiteral("%1  ›").arg(Localized(bodyName)), this);
        title->setFlat(true);
        // Made from the untranslated body name, so the object names stay "sunButton" and
        // "moonButton" in each language.
        title->setObjectName(QString::fromUtf8(bodyName).toLower() + "Button");
        title->setCursor(Qt::PointingHandCursor);
        *button = title;
        box->addWidget(title, 0, Qt::AlignLeft);
        for (const auto& [caption, value] : rows) {
            auto* line = new QHBoxLayout;
            QLabel* label = MakeLabel(this, 12, QFont::Normal);
            label->setText(Localized(caption));
            // paintEvent tells captions from values by this property and gives them the dimmer
            // colour.
            label->setProperty("caption", true);
            *value = MakeLabel(this, 12, QFont::DemiBold);
            line->addWidget(label);
            line->addStretch();
            line->addWidget(*value);
            box->addLayout(line);
        }
        // The stretch takes up the spare height, so the shorter column stays at the top.
        box->addStretch();
        grid->addLayout(box, 1);
        return box;
    };
    column("Sun", &sunButton_,
           {{"Sunset:", &sunsetValue},
            {"Astro. Dusk:", &duskValue},
            {"Astro. Dawn:", &dawnValue},
            {"Sunrise:", &sunriseValue}});
    QVBoxLayout* moon = column("Moon", &moonButton_, {{"Rises", &moonriseValue}, {"Sets", &moonsetValue}});
    moonPhaseLabel = MakeLabel(this, 12, QFont::Bold);
    moonIlluminationAgeLabel = MakeLabel(this, 12, QFont::Normal);
    moonIlluminationAgeLabel->setWordWrap(true);
    // Inserted before the closing stretch. The Moon's box holds a title, two lines and the
    // stretch, so its count of 4 puts the phase at index 3, and the grown count then puts the next
    // label at 4.
    moon->insertWidget(moon->count() - 1, moonPhaseLabel);
    moon->insertWidget(moon->count() - 1, moonIlluminationAgeLabel);
}

void TonightSunAndMoonTableViewCell::setCard(const SunAndMoonCard& card)
{
    sunsetValue->setText(QString::fromStdString(card.sunset));
    duskValue->setText(QString::fromStdString(card.dusk));
    dawnValue->setText(QString::fromStdString(card.dawn));
    sunriseValue->setText(QString::fromStdString(card.sunrise));
    moonriseValue->setText(QString::fromStdString(card.moonrise));
    moonsetValue->setText(QString::fromStdString(card.moonset));
    moonPhaseLabel->setText(QString::fromStdString(card.moonPhase));
    moonIlluminationAgeLabel->setText(QString::fromStdString(card.moonIlluminationAge));
    update();
}

void TonightSunAndMoonTableViewCell::paintEvent(QPaintEvent*)
{
    // Standard colours: (74, 24, 0) on the left to (27, 31, 57) on the right; night vision:
    // black to dim red.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::black);
    const bool night = kit::AppTheme::isNightVision();
    QLinearGradient gradient(rect().topLeft(), rect().topRight());
    gradient.setColorAt(0, night ? QColor(Qt::black) : Rgb(74, 24, 0));
    gradient.setColorAt(1, night ? NightRed() : Rgb(27, 31, 57));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(8, 0, -8, 0), 24, 24);
    painter.fillPath(path, gradient);
    // The labels' colours are brought up to date while painting, so a theme change needs no call
    // of its own on this card.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, TextColor());
    colours.setColor(QPalette::ButtonText, TextColor());
    for (QLabel* label : findChildren<QLabel*>()) {
        QPalette p = colours;
        if (label->property("caption").toBool()) p.setColor(QPalette::WindowText, CaptionColor());
        // Set only when it differs: a changed palette asks for another repaint, and doing so on
        // each pass could keep the card painting.
        if (label->palette() != p) label->setPalette(p);
    }
    for (QAbstractButton* button : {sunButton_, moonButton_})
        if (button->palette() != colours) button->setPalette(colours);
}

// ---- The screen ----

CSkyChart* TonightAtAGlanceViewController::mainChart() const { return info::ChartOf(context_.model); }

// Sets up the table, fills it from the chart and starts the downloads. Events are not searched
// here but when the screen is shown.
TonightAtAGlanceViewController::TonightAtAGlanceViewController(const info::InfoContext& context, QWidget* parent)
    : kit::KVViewController(parent),
      sections_(context.defaults),
      context_(context),
      alive_(std::make_shared<bool>(true))
{
    setObjectName("TonightAtAGlanceViewController");
    setHelpFilename(kHelpPage);
    // Loaded before anything else that depends on it: the rows built below and the downloads' own
    // tests ask for the sections' positions.
    sections_.loadTonightSectionPositions();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mainTable_ = new kit::KVTableView(this);
    mainTable_->setObjectName("mainTable");
    mainTable_->horizontalHeader()->hide();
    mainTable_->horizontalHeader()->setStretchLastSection(true);
    mainTable_->verticalHeader()->hide();
    // Without this the style's smallest row height would stretch spacers, footers and hidden
    // headers.
    mainTable_->verticalHeader()->setMinimumSectionSize(0);
    // Row heights follow the delegates' size hints, so a rebuilt model needs no heights set by
    // hand.
    mainTable_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    mainTable_->setShowGrid(false);
    // The rows act on the clicked signal, so a lasting selection would serve nothing.
    mainTable_->setSelectionMode(QAbstractItemView::NoSelection);
    mainTable_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    mainTable_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mainTable_->setFrameShape(QFrame::NoFrame);
    // The table view does not own its model or its delegate; both have the screen as their parent
    // and go with it.
    model_ = new TonightTableModel(*this);
    mainTable_->setModel(model_);
    mainTable_->setItemDelegate(new TonightRowDelegate(*this, *model_));
    layout->addWidget(mainTable_);
    // The model turns the view's row back into a section and a row inside it; headers and footers
    // are dropped here, spacers in the handler.
    connect(mainTable_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const TonightTableModel::Entry* e = model_->entry(index);
        if (e && e->kind == TonightTableModel::Kind::Item) tableView_didSelectRowAtIndexPath(e->tableSection, e->row);
    });
    settings_ = new QAction(Localized("Sections"), this);
    settings_->setObjectName("settingsButton");
    settings_->setToolTip(Localized("Hide and reorder the sections"));
    connect(settings_, &QAction::triggered, this, [this] { settingsTouched(); });
    // The table, the model and the delegate must exist by now, since this rebuilds the rows and
    // stamps widgets on them.
    reloadObjectData();
    applyTheme();
    // The chart moved to another date (a time picker, "View in SkyChart"): the title and the
    // night's rows follow it.
    connect(&context_.model, &app::ChartModel::timeChanged, this, [this] { followChartDate(); });
    connect(&context_.model, &app::ChartModel::placeChanged, this, [this] { followChartDate(); });
    // Everything from outside starts once, here, in this order.
    downloadCalendar();
    downloadArticle();
    downloadPictureOfTheDay();
    downloadFeaturedSkyEvent();
    downloadAstroWeather();
}

// The weak pointers expire once the flag's last owner is gone. Writing false also covers a
// callback that already holds the flag locked while the screen is being taken down.
TonightAtAGlanceViewController::~TonightAtAGlanceViewController() { *alive_ = false; }

void TonightAtAGlanceViewController::followChartDate()
{
    // Only a change of date changes anything: the clock's minutes leave the screen as it is.
    const QString title = titleForChart(mainChart());
    // The title carries the chart's date, so comparing titles is enough to notice a new one.
    // Running the reload at each tick of the clock would rebuild all the header widgets for
    // nothing.
    if (title == windowTitle()) return;
    setWindowTitle(title);
    // The window shows the title of the screen on top; with another page pushed over this one, its
    // title is left alone.
    if (ui::NavigationController* stack = info::NavigationControllerOf(this))
        if (stack->topViewController() == this) stack->window()->setWindowTitle(title);
    reloadObjectData();
}

TonightAtAGlanceViewController* TonightAtAGlanceViewController::showTonightAtAGlancePanel(
    const info::InfoContext& context, QWidget* from)
{
    auto* screen = new TonightAtAGlanceViewController(context);
    screen->setWindowTitle(titleForChart(screen->mainChart()));
    // Inside a navigation stack the screen becomes one more page; otherwise it gets a modal panel
    // with a stack of its own.
    if (ui::NavigationController* stack = info::NavigationControllerOf(from)) {
        stack->pushViewController(screen);
        return screen;
    }
    QWidget* over = from ? from->window() : nullptr;
    // A menu or other popup soon closes and cannot carry the panel, so the search climbs to a
    // window that is none. Qt::Popup includes the bit of a plain window, which is why the whole
    // mask is compared and not just tested for non-zero.
    while (over && (over->windowFlags() & Qt::Popup) == Qt::Popup)
        over = over->parentWidget() ? over->parentWidget()->window() : nullptr;
    // Over a window 600 pixels high the panel gets 600; over one of 1000 it stops at 760.
    const int height = over ? std::min(over->height(), kHeightLimit) : kHeightLimit;
    kit::KVNavigationController::presentModally(
        screen, over, "tonightStack", [screen] { screen->doneTouched(); }, QSize(kPanelWidth, height));
    return screen;
}

// Width of the caption and the wider of the two times, at most half the row. With 300 pixels and
// short times it is 40 + 52 = 92. A time measuring 70 makes it 40 + 72 = 112, which a row of 160
// cuts to 80.
double TonightAtAGlanceViewController::riseSetColumnWidth(const QString& rise, const QString& set, double rowWidth)
{
    constexpr double kCaption = 40, kTime = 52;
    // Must stay the font that paintObject uses for the times, 12 pixels and demi-bold, or the
    // measured widths do not fit what is drawn.
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // Rounded up with 2 pixels to spare, so that the elision in the painting does not cut a time
    // that just fits.
    const double values = std::max(
        {kTime, std::ceil(metrics.horizontalAdvance(rise)) + 2, std::ceil(metrics.horizontalAdvance(set)) + 2});
    return std::min(kCaption + values, rowWidth / 2);
}

QString TonightAtAGlanceViewController::titleForChart(CSkyChart* chart)
{
    // Without a chart the date is simply empty and the word stands alone.
    if (!chart) return Localized("Tonight %1").arg(QString());
    // The chart's date format without its leading weekday field.
    std::string format = chart->mechanics().dateFormat();
    // A test for the beginning only: "%a %d %b" becomes "%d %b", while a weekday field further on
    // stays.
    if (format.rfind("%a ", 0) == 0) format.erase(0, 3);
    char date[128] = "";
    chart->mechanics().formatDateTime(date, sizeof date, format.c_str(), chart->mechanics().julianDate());
    return Localized("Tonight %1").arg(QString::fromUtf8(date).trimmed());
}

void TonightAtAGlanceViewController::loadTonightSectionPositions() { sections_.loadTonightSectionPositions(); }

// Rows hold their section's place in the table, so the new order needs a reload before the next
// tap is mapped.
void TonightAtAGlanceViewController::updateSectionPositionsFromArray(const std::vector<std::string>& identifiers)
{
    sections_.updateSectionPositionsFromArray(identifiers);
    reloadTable();
}

// Gathers what the screen holds now and leaves the counting to the section rules, which know about
// spacers and placeholders. The model's rebuild calls it, so data that has arrived shows up at the
// next reload.
int TonightAtAGlanceViewController::numberOfRowsInSection(int tableSection) const
{
    Section section;
    if (!sections_.sectionAt(tableSection, &section)) return 0;
    TonightSections::Content content;
    content.events = int(events_.size());
    content.calendarEntries = int(calendarEvents_.size());
    content.solarSystemRows = int(solarSystemRows_.size());
    content.deepSkyRows = int(deepSkyRows_.size());
    // For the cards only presence matters, not a count; these turn true when the download has
    // delivered.
    content.featuredEvent = featuredSkyEvent_ != nullptr;
    content.article = !downloadedArticleData_.empty();
    content.lightPollution = mainChart() != nullptr;
    content.pictureOfTheDay = pictureOfTheDayObject_ != nullptr;
    // Counts as present from the start, since the weather card also has a failure to show when no
    // data comes.
    content.astroWeather = true;
    return sections_.numberOfRows(section, content);
}

double TonightAtAGlanceViewController::heightForHeaderInSection(int tableSection) const
{
    Section section;
    return sections_.sectionAt(tableSection, &section) ? sections_.heightForHeader(section)
                                                       : TonightSections::kHiddenHeaderHeight;
}

double TonightAtAGlanceViewController::heightForRowAtIndexPath(int tableSection, int row) const
{
    Section section;
    return sections_.sectionAt(tableSection, &section) ? sections_.heightForRow(section, row) : 0;
}

bool TonightAtAGlanceViewController::isASpacerAtIndexPath(int tableSection, int row) const
{
    Section section;
    return sections_.sectionAt(tableSection, &section) && TonightSections::isASpacer(section, row);
}

// Finds a row of the flat model by searching, because headers and footers shift the numbers. If
// the first section has 3 item rows, it fills model rows 0 to 4, and row 0 of the next section is
// model row 6. Gives -1 when there is no such row.
int TonightAtAGlanceViewController::modelRow(int tableSection, int row) const
{
    const auto& entries = model_->entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].kind == TonightTableModel::Kind::Item && entries[i].tableSection == tableSection &&
            entries[i].row == row)
            return int(i);
    return -1;
}

// The order matters. Stamps are bound to row numbers, so they come off while the old rows still
// stand; headers and cards are then placed by the numbers of the rebuilt model.
void TonightAtAGlanceViewController::reloadTable()
{
    clearStamps();
    model_->rebuild();
    makeHeaderWidgets();
    makeFeaturedCells();
}

// The whole table is reloaded whatever the section, because a changed row count moves the rows of
// the sections below and the stamps on them.
void TonightAtAGlanceViewController::reloadSection(Section) { reloadTable(); }

// Makes a widget the look of one table row through a delegate for that row. Header widgets and the
// Sun and Moon card are thrown away at the next reload; a kept card survives it and loses only its
// stamp.
kit::KVWidgetStampDelegate* TonightAtAGlanceViewController::stampRow(int row, QWidget* picture, bool kept)
{
    // The widget becomes a child of the table's viewport, which owns it from here on, whoever made
    // it.
    picture->setParent(mainTable_->viewport());
    // A kept card's stamp goes with the screen; any other with its picture.
    auto* stamp = new kit::KVWidgetStampDelegate(picture, mainTable_->itemDelegate(),
                                                 kept ? static_cast<QObject*>(this) : picture);
    mainTable_->setItemDelegateForRow(row, stamp);
    // Remembered so that clearStamps can give just these rows back to the common delegate.
    stampedRows_.push_back(row);
    if (kept)
        keptStamps_.emplace_back(stamp);
    else
        rowPictures_.emplace_back(picture);
    return stamp;
}

// Undoes what stampRow did. It must run before the model is rebuilt, while the remembered row
// numbers still name the same rows.
void TonightAtAGlanceViewController::clearStamps()
{
    // The view does not own a row's delegate, so it is taken off before the stamp is deleted and
    // no row is left pointing to it.
    for (int row : stampedRows_) mainTable_->setItemDelegateForRow(row, nullptr);
    stampedRows_.clear();
    // Later: a header's button or a card may be what made the rows anew.
    for (const QPointer<QWidget>& picture : rowPictures_)
        if (picture) picture->deleteLater();
    rowPictures_.clear();
    // For kept cards the stamp alone is deleted; the card stays and gets a new stamp in
    // makeFeaturedCells.
    for (const QPointer<kit::KVWidgetStampDelegate>& stamp : keptStamps_)
        if (stamp) stamp->deleteLater();
    keptStamps_.clear();
    // Emptied now, because a deferred deletion leaves the old stamps alive for a while and
    // redrawFeaturedCell must not reach one of them.
    for (QPointer<kit::KVWidgetStampDelegate>& stamp : featuredStamps_) stamp = nullptr;
}

// Makes the headers and the Sun and Moon card afresh from the model's entries, so translations,
// colours and the night's values are those of this reload.
void TonightAtAGlanceViewController::makeHeaderWidgets()
{
    // The old widgets are already marked for deletion. Clearing the pointers first also makes the
    // accessors return null for a section that gets no header this time.
    for (HeaderButtons& h : headers_) h.title = h.viewAll = nullptr;
    sunAndMoonCell_ = nullptr;
    const auto& entries = model_->entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const TonightTableModel::Entry& e = entries[i];
        const QModelIndex index = model_->index(int(i), 0);
        if (e.kind == TonightTableModel::Kind::Item && e.section == Section::SunAndMoon) {
            auto* cell = new TonightSunAndMoonTableViewCell;
            cell->setCard(sunAndMoonCard());
            connect(cell->sunButton(), &QAbstractButton::clicked, this, [this] { sunCellTapped(); });
            connect(cell->moonButton(), &QAbstractButton::clicked, this, [this] { moonCellTapped(); });
            // Not kept: clearStamps deletes the card with its row, and the next reload makes
            // another with fresh values.
            stampRow(index.row(), cell);
            sunAndMoonCell_ = cell;
            continue;
        }
        if (e.kind != TonightTableModel::Kind::Header) continue;
        const SectionInfo& info = InfoOf(e.section);
        // A section without a title or one that is hidden keeps its header row in the model, but
        // nothing is stamped on it.
        if (!info.headerTitle[0] || !sections_.isVisible(e.section)) continue;
        auto* header = new QWidget;
        header->setObjectName(QString::fromUtf8(info.identifier) + "Header");
        // The widget has to cover its row itself, since the stamp is drawn in place of the common
        // delegate's black fill.
        header->setAutoFillBackground(true);
        QPalette colours = header->palette();
        colours.setColor(QPalette::Window, Qt::black);
        colours.setColor(QPalette::ButtonText, TextColor());
        header->setPalette(colours);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(12, 0, 12, 0);
        auto* title = new QPushButton(Localized(info.headerTitle), header);
        title->setFlat(true);
        QFont font = title->font();
        font.setPixelSize(17);
        font.setWeight(QFont::Bold);
        title->setFont(font);
        title->setCursor(Qt::PointingHandCursor);
        auto* viewAll = new QPushButton(Localized(info.viewAllTitle), header);
        viewAll->setFlat(true);
        viewAll->setCursor(Qt::PointingHandCursor);
        row->addWidget(title);
        row->addStretch();
        row->addWidget(viewAll);
        // The events header's "View All" is hidden: the events finder opens from its rows.
        if (e.section == Section::Events) viewAll->hide();
        // A copy for the two handlers below: e refers into the model's entries, which the next
        // rebuild replaces.
        const Section section = e.section;
        // A header whose page is not in this version says so rather than doing nothing.
        if (!headerOpensAPage(section)) {
            const QString reason = Localized("%1 is not available yet.").arg(Localized(info.headerTitle));
            // Both buttons lead to the same page, so both are disabled and explain why.
            for (QPushButton* button : {title, viewAll}) {
                button->setEnabled(false);
                button->setToolTip(reason);
            }
        }
        connect(title, &QPushButton::clicked, this, [this, section] { viewAllButtonTapped(section); });
        connect(viewAll, &QPushButton::clicked, this, [this, section] { viewAllButtonTapped(section); });
        headers_[int(section)].title = title;
        headers_[int(section)].viewAll = viewAll;
        stampRow(index.row(), header);
    }
}

QAbstractButton* TonightAtAGlanceViewController::headerButton(Section section) const
{
    return headers_[int(section)].title;
}

QAbstractButton* TonightAtAGlanceViewController::viewAllHeaderButton(Section section) const
{
    return headers_[int(section)].viewAll;
}

// Computes the chart's rows anew for its present date. Without a chart the lists are emptied, so
// no rows of an earlier night remain.
void TonightAtAGlanceViewController::reloadObjectData()
{
    CSkyChart* chart = mainChart();
    solarSystemRows_ = chart ? TonightRows::solarSystemRows(*chart) : std::vector<ObjectRow>();
    deepSkyRows_ = chart ? TonightRows::deepSkyRows(*chart) : std::vector<ObjectRow>();
    reloadTable();
    // The widget's document is made again along with the rows, so both follow the same change of
    // date.
    generateDataForWidgets();
}

// The chart is handed over as a function and looked up when the generator asks for it. The model
// and the defaults are captured by reference and must therefore outlive the run, which includes a
// calendar download.
void TonightAtAGlanceViewController::generateDataForWidgetWithBlock(
    const app::ChartModel& model, fnd::UserDefaults& defaults,
    std::function<void(bool success, const nlohmann::json& document)> block)
{
    app::TonightWidgetData::generateDataForWidgetWithBlock(
        [&model] { return info::ChartOf(model); }, defaults,
        [&defaults](const CSkyChart* chart, double minJD, double maxJD, app::TonightWidgetData::CalendarBlock done) {
            // A missing chart is passed on as null mechanics, which the feed answers with false
            // and no entries, so done is still called.
            CalendarFeed::downloadCalendarForMinJD_maxJD_withBlock(defaults, chart ? &chart->mechanics() : nullptr,
                                                                   minJD, maxJD, std::move(done));
        },
        block);
}

void TonightAtAGlanceViewController::generateDataForWidgets()
{
    publishDataForWidgets(context_.model, context_.defaults);
}

void TonightAtAGlanceViewController::publishDataForWidgets(const app::ChartModel& model, fnd::UserDefaults& defaults)
{
    generateDataForWidgetWithBlock(model, defaults, [](bool success, const nlohmann::json& document) {
        // A failure or an empty document publishes nothing and leaves the earlier one in place.
        // The callback holds no screen, so it may finish after the screen has closed.
        if (success && !document.is_null()) app::WidgetDataStorage().publishInWidgetWithData(document);
    });
}

SunAndMoonCard TonightAtAGlanceViewController::sunAndMoonCard() const
{
    CSkyChart* chart = mainChart();
    return chart ? TonightRows::sunAndMoonCard(*chart) : SunAndMoonCard();
}

// Gives the starts of the two one-day windows: sunset for events, sunrise for calendar entries.
// Each falls back to the chart's present time when there is no Sun to ask or the time is not
// finite, as on a polar day. Either pointer may be null when the caller does not need that value.
void TonightAtAGlanceViewController::nightWindows(CSkyChart& chart, double* eventsStart, double* calendarStart)
{
    CSkyDatabase* database = chart.mechanics().database();
    CPlanet* sun = database ? database->getSun() : nullptr;
    const double now = chart.mechanics().julianDate();
    // Without a database the infinity leads to the same fallback as a day without a sunset.
    const double set = sun ? chart.editableMechanics().riseSetTime(sun, kEventSet, 0.0) : INFINITY;
    const double rise = sun ? chart.editableMechanics().riseSetTime(sun, kEventRise, 0.0) : INFINITY;
    if (eventsStart) *eventsStart = std::isfinite(set) ? set : now;
    if (calendarStart) *calendarStart = std::isfinite(rise) ? rise : now;
}

// Replaces the events with those of the day that starts at sunset. The list is emptied first, so
// without a chart the section shows its placeholder and not an older night.
void TonightAtAGlanceViewController::searchEvents()
{
    CSkyChart* chart = mainChart();
    events_.clear();
    if (chart) {
        double start = 0;
        nightWindows(*chart, &start, nullptr);
        // Julian dates count days, so start + 1 is 24 hours later: a sunset at 2451545.25 gives a
        // window to 2451546.25.
        events::EventsFinderViewController::findEvents_forStart_end(&events_, start, start + 1, chart,
                                                                    context_.defaults);
    }
    reloadTable();
}

void TonightAtAGlanceViewController::downloadCalendar()
{
    // Emptied before the request, so a failure leaves the section without entries.
    calendarEvents_.clear();
    CSkyChart* chart = mainChart();
    // A negative position means that the section has no place in the order, and nothing is fetched
    // for it.
    if (!chart || sections_.positionOf(Section::Calendar) < 0) return;
    double start = 0;
    nightWindows(*chart, nullptr, &start);
    std::weak_ptr<bool> alive = alive_;
    // The window is the 24 hours from sunrise, which holds the whole day's entries as well as the
    // evening's.
    CalendarFeed::downloadCalendarForMinJD_maxJD_withBlock(context_.defaults, &chart->mechanics(), start, start + 1,
                                                           [this, alive](bool success, std::vector<SkyEvent> entries) {
                                                               const auto living = alive.lock();
                                                               // The flag is tested before any member is touched:
                                                               // the reply may come after the screen is gone.
                                                               if (!living || !*living || !success) return;
                                                               calendarEvents_ = std::move(entries);
                                                               // Wherever the calendar stands, its rows follow the download.
                                                               reloadSection(Section::Calendar);
                                                           });
}

// ---- Featured content ----

namespace {

// Names the sections whose first row is a kept card. It must list the same sections as
// featuredCellFor; one missing here would never get its card.
bool IsFeaturedCell(Section section)
{
    return section == Section::FeaturedEvent || section == Section::Article || section == Section::PictureOfTheDay ||
           section == Section::LightPollution || section == Section::AstroWeather;
}

// A hook in FeaturedServices takes precedence over the delegate. With neither, the application
// counts as online and requests are sent.
bool IsOffline(const app::ZenitharaAppDelegate* delegate)
{
    if (FeaturedServices::current().isOffline) return FeaturedServices::current().isOffline();
    return delegate && delegate->isOffline();
}

}  // namespace

std::string TonightAtAGlanceViewController::localizedFeaturedArticleURL(const fnd::UserDefaults& defaults)
{
    return tonight::FeaturedArticleURL(FeaturedHosts::articleHost(defaults),
                                       kit::Utility::getPreferredSupportedLocale());
}

std::string TonightAtAGlanceViewController::articleCacheFolder()
{
    return fnd::Paths::join(kit::Utility::cachesDirectory(), "FeaturedArticles");
}

// Takes the article from the kept replies when offline and from its host otherwise; both ways end
// in take. Nothing is fetched without a position for the section or without a host.
void TonightAtAGlanceViewController::downloadArticle()
{
    if (sections_.positionOf(Section::Article) < 0 || FeaturedHosts::articleHost(context_.defaults).empty()) return;
    fetchesStarted_++;
    const std::string url = localizedFeaturedArticleURL(context_.defaults);
    const tonight::AstroWeatherReplyCache cache(articleCacheFolder(), 4, tonight::kMaxArticleBytes);
    std::weak_ptr<bool> alive = alive_;
    // The only step that touches the screen, so the alive test sits here and the code around it
    // may run after the screen has closed.
    const auto take = [this, alive](std::string page, std::string contentType) {
        const auto living = alive.lock();
        if (!living || !*living) return;
        downloadedArticleData_ = std::move(page);
        downloadedArticleContentType_ = std::move(contentType);
        reloadSection(Section::Article);
    };
    // Offline, the kept reply stands in for the page (its content type was kept with it).
    if (IsOffline(context_.delegate)) {
        if (const std::optional<std::string> kept = cache.lookup(url)) {
            // A kept reply is its content type, a newline and the page. For "text/html" the
            // newline is at index 9 and the page starts at 10.
            const size_t split = kept->find('\n');
            // A kept text without a newline is not usable, so the code goes on to the request, as
            // it does when nothing was kept.
            if (split != std::string::npos) {
                // Posted because this runs inside the constructor: the rows are rebuilt only after
                // it has returned.
                fnd::RunLoop::main().post(
                    [take, kept = *kept, split] { take(kept.substr(split + 1), kept.substr(0, split)); });
                return;
            }
        }
    }
    net::HTTPRequest request("GET", url);
    request.timeout = kArticleTimeout;
    request.maxResponseBytes = tonight::kMaxArticleBytes;
    net::URLSession::shared().dataTask(
        std::move(request), [take, url, cache](const net::HTTPResponse& response, const fnd::Error* error) {
            if (error) {
                qInfo("Featured article: %s", error->description().c_str());
                return;
            }
            // A refused status or an empty body changes neither the kept reply nor the card.
            if (!tonight::ArticleReplyAccepted(int(response.statusCode)) || response.body.empty()) return;
            std::string contentType = response.header("Content-Type");
            // One line of content type, then the page.
            contentType.erase(
                std::remove_if(contentType.begin(), contentType.end(), [](char c) { return c == '\n' || c == '\r'; }),
                contentType.end());
            // Stored before take tests the screen, so the page is there for offline use even if
            // the screen closed meanwhile. The line breaks had to leave the content type because
            // lookup splits at the first newline.
            cache.store(url, contentType + "\n" + response.body);
            take(response.body, contentType);
        });
}

// Asks for the newest record and keeps its fields as JSON. The card itself is filled by the reload
// that follows.
void TonightAtAGlanceViewController::downloadPictureOfTheDay()
{
    if (sections_.positionOf(Section::PictureOfTheDay) < 0) return;
    fetchesStarted_++;
    cloud::Query query(kPictureOfTheDayClassName);
    query.setLimit(kPictureQueryLimit);
    // Newest first, which is why the reply below reads only the front object.
    query.orderByDescending("image_of_day_date");
    std::weak_ptr<bool> alive = alive_;
    query.findObjectsInBackground(
        [this, alive](const std::vector<cloud::Object::Ptr>& objects, const fnd::Error* error) {
            const auto living = alive.lock();
            // On an error or an empty reply the object stays null, and the section goes on
            // counting as without content.
            if (!living || !*living || error || objects.empty() || !objects.front()) return;
            // The record's fields, with its identifier.
            nlohmann::json record = objects.front()->estimatedData();
            record["objectId"] = objects.front()->objectId();
            pictureOfTheDayObject_ = std::make_unique<nlohmann::json>(std::move(record));
            reloadSection(Section::PictureOfTheDay);
        });
}

void TonightAtAGlanceViewController::downloadFeaturedSkyEvent()
{
    if (!sections_.isVisible(Section::FeaturedEvent)) return;
    fetchesStarted_++;
    std::weak_ptr<bool> alive = alive_;
    app::RemoteConfig::getFeaturedSkyEventWithBlock(
        context_.profile, [this, alive](const nlohmann::json& record, const fnd::Error*) {
            const auto living = alive.lock();
            if (!living || !*living) return;
            // The defaults are reached through the screen's context, so this too must come after
            // the alive test.
            featuredSkyEvent_ = FeaturedSkyEventFromRecord(record, context_.defaults);
            reloadSection(Section::FeaturedEvent);
        });
}

// Fetches in two steps: the nightly recommendations are asked for only once the hourly data has
// come. The card needs both, so a failure of either ends in a failure text, while the two count as
// one fetch started.
void TonightAtAGlanceViewController::downloadAstroWeather()
{
    if (sections_.positionOf(Section::AstroWeather) < 0) return;
    fetchesStarted_++;
    std::weak_ptr<bool> alive = alive_;
    tonight::AstroWeatherClient::fetchHourlyWeatherWithCompletion(
        [this, alive](const std::optional<nlohmann::json>& hourly, const fnd::Error* error) {
            const auto living = alive.lock();
            if (!living || !*living) return;
            if (error || !hourly) {
                // A reply with no data and no error leaves the text empty, and the card is then
                // neither filled nor marked as unavailable.
                weatherFailure_ = error ? tonight::AstroWeatherTableViewCell::failureText(*error) : QString();
                reloadSection(Section::AstroWeather);
                return;
            }
            hourByHourWeather_ = std::make_unique<nlohmann::json>(*hourly);
            reloadSection(Section::AstroWeather);
            tonight::AstroWeatherClient::fetchObservingRecommendationsWithCompletion(
                [this, alive](const std::optional<nlohmann::json>& nightly, const fnd::Error* error) {
                    // Tested again: the screen may have closed between the first reply and the
                    // second.
                    const auto living = alive.lock();
                    if (!living || !*living) return;
                    if (error || !nightly) {
                        weatherFailure_ = error ? tonight::AstroWeatherTableViewCell::failureText(*error) : QString();
                        reloadSection(Section::AstroWeather);
                        return;
                    }
                    nightlyWeatherSummaries_ = std::make_unique<nlohmann::json>(*nightly);
                    reloadSection(Section::AstroWeather);
                });
        });
}

// Makes a section's card on first use and returns the same one afterwards, so its loaded picture
// or map survives the table's reloads. Null for sections without a card.
QWidget* TonightAtAGlanceViewController::featuredCellFor(Section section)
{
    switch (section) {
    case Section::FeaturedEvent:
        if (!featuredEventCell_) {
            featuredEventCell_ = new FeaturedEventTableViewCell(this);
            featuredEventCell_->onTap = [this](QWidget*) { openFeaturedSkyEvent(); };
            // A picture that arrives later changes the look of the card and not the row count, so
            // the row is redrawn without a reload.
            featuredEventCell_->onPictureChanged = [this] { redrawFeaturedCell(Section::FeaturedEvent); };
        }
        return featuredEventCell_;
    case Section::Article:
        if (!articleCell_) {
            articleCell_ = new ArticleItemTableViewCell(this);
            articleCell_->onTap = [this](QWidget*) { openArticle(); };
            articleCell_->onPictureChanged = [this] { redrawFeaturedCell(Section::Article); };
        }
        return articleCell_;
    case Section::PictureOfTheDay:
        if (!pictureCell_) {
            pictureCell_ = new PictureOfTheDayTableViewCell(context_.model, context_.defaults, this);
            // The handler compares the touched part with this card's members. It is stored in the
            // card itself, so the plain pointer does not outlive it.
            PictureOfTheDayTableViewCell* cell = pictureCell_;
            cell->onTap = [this, cell](QWidget* part) {
                if (part == cell->author)
                    cell->openPictureOfTheDayAuthorPage();
                else if (part == cell->title || part == cell->description)
                    cell->showPictureTitleAndDescription();
                else if (part == cell->dates)
                    cell->openPictureOfTheDayPage();
                else if (part == cell->image)
                    showPictureOfTheDayActionSheet();
                else if (part == cell->copyrightIcon)
                    cell->openAstroBinHomepage();
            };
            cell->onPictureChanged = [this] { redrawFeaturedCell(Section::PictureOfTheDay); };
        }
        return pictureCell_;
    case Section::LightPollution:
        if (!lightPollutionCell_) {
            lightPollutionCell_ = new LightPollutionTableViewCell(context_.defaults, this);
            // Tiles arrive and the map settles after the rows were drawn.
            const auto redraw = [this] { redrawFeaturedCell(Section::LightPollution); };
            connect(lightPollutionCell_->mapView(), &ui::MapView::tileLoaded, this, redraw);
            connect(lightPollutionCell_->mapView(), &ui::MapView::regionDidChange, this, redraw);
            // The chart holds the place in radians and the map takes degrees: 0.5 is handed over
            // as about 28.65.
            if (CSkyChart* chart = mainChart())
                lightPollutionCell_->setMapLocation(
                    {chart->mechanics().latitude() * kRadToDegFull, chart->mechanics().longitude() * kRadToDegFull});
        }
        return lightPollutionCell_;
    case Section::AstroWeather:
        if (!weatherCell_) weatherCell_ = new AstroWeatherTonightCell(this);
        return weatherCell_;
    default: return nullptr;
    }
}

// Brings a card up to date with the screen's data. It runs for each card at each reload, including
// those caused by other sections, so the costlier cards first test whether their data has changed.
void TonightAtAGlanceViewController::fillFeaturedCell(Section section)
{
    switch (section) {
    case Section::FeaturedEvent:
        // The record's address serves as its mark. A new card has no mark and reads as null, which
        // equals the pointer of a missing event, so nothing is filled in until one has arrived.
        if (featuredEventCell_ &&
            featuredEventCell_->property("filledWith").value<void*>() != featuredSkyEvent_.get()) {
            featuredEventCell_->setFieldsFromSavedSkyEvent(featuredSkyEvent_, mainChart());
            featuredEventCell_->setProperty("filledWith", QVariant::fromValue<void*>(featuredSkyEvent_.get()));
        }
        break;
    case Section::Article:
        // The page's hash serves as the mark here, because the text lives in a member whose
        // address does not change when a new page is moved in.
        if (articleCell_ &&
            articleCell_->property("filledWith").toULongLong() != std::hash<std::string>()(downloadedArticleData_)) {
            articleCell_->setFieldsFromHTMLData(downloadedArticleData_, downloadedArticleContentType_);
            articleCell_->setProperty("filledWith", qulonglong(std::hash<std::string>()(downloadedArticleData_)));
        }
        break;
    case Section::PictureOfTheDay:
        // No mark is kept for this card: the record is handed over again at each reload.
        if (pictureCell_ && pictureOfTheDayObject_) pictureCell_->setFieldsFromPFObject(*pictureOfTheDayObject_);
        break;
    case Section::LightPollution:
        // applyTheme on the screen ends in a reload, and this is how the map card hears of the new
        // colours.
        if (lightPollutionCell_) lightPollutionCell_->applyTheme();
        break;
    case Section::AstroWeather:
        // A failure text wins over data, so hourly data without its nightly half shows as
        // unavailable once the second request has failed. Before that the card waits for both
        // documents.
        if (weatherCell_ && !weatherFailure_.isEmpty())
            weatherCell_->showUnavailable(weatherFailure_);
        else if (weatherCell_ && hourByHourWeather_ && nightlyWeatherSummaries_)
            weatherCell_->fillTonight(*hourByHourWeather_, *nightlyWeatherSummaries_);
        break;
    default: break;
    }
}

void TonightAtAGlanceViewController::makeFeaturedCells()
{
    const auto& entries = model_->entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const TonightTableModel::Entry& e = entries[i];
        // The card sits on row 0 of its section; a spacer after it gets no stamp.
        if (e.kind != TonightTableModel::Kind::Item || e.row != 0 || !IsFeaturedCell(e.section)) continue;
        QWidget* cell = featuredCellFor(e.section);
        if (!cell) continue;
        // Filled before it is stamped, so the row's first drawing already has the new contents.
        fillFeaturedCell(e.section);
        kit::KVWidgetStampDelegate* stamp = stampRow(int(i), cell, true);
        stamp->handOnPointer(mainTable_);
        // Filed under the section, so that redrawFeaturedCell finds the row again without a
        // search.
        featuredStamps_[int(e.section)] = stamp;
    }
}

// Does nothing while the section has no stamp, as when its row has left the table but a picture or
// a map tile still arrives for the kept card.
void TonightAtAGlanceViewController::redrawFeaturedCell(Section section)
{
    if (kit::KVWidgetStampDelegate* stamp = featuredStamps_[int(section)]) stamp->stampChanged();
}

void TonightAtAGlanceViewController::openFeaturedSkyEvent()
{
    OpenFeaturedSkyEvent(context_.model, featuredSkyEvent_, info::NavigationControllerOf(this));
}

// Opens the live page at its localized address; the downloaded text serves the card alone.
void TonightAtAGlanceViewController::openArticle()
{
    auto* browser = new tonight::WebBrowserViewController;
    browser->setHome(tonight::ArticleBrowserURL(localizedFeaturedArticleURL(context_.defaults),
                                                kit::AppTheme::isNightVision(), false));
    browser->setShowSettingsFiles(true);
    browser->setHideToolbar(true);
    // On a stack the browser becomes the next page; without one it is presented in a window of its
    // own over this screen.
    if (ui::NavigationController* stack = info::NavigationControllerOf(this))
        stack->pushViewController(browser);
    else
        tonight::WebBrowserViewController::present(browser, this);
}

// Asks what to do with the picture. The answers may come after the screen has gone, so the first
// checks the card through a guarded pointer and the second the screen through its flag.
void TonightAtAGlanceViewController::showPictureOfTheDayActionSheet()
{
    if (!pictureCell_) return;
    kit::KVAlertController* sheet = kit::Utility::makeActionSheetWithTitle_message(Localized("View Image"), QString());
    kit::Utility::addCancelAlertAction_toAlert_handler(Localized("Cancel"), sheet, nullptr);
    QPointer<PictureOfTheDayTableViewCell> cell = pictureCell_;
    kit::Utility::addAlertAction_toAlert_handler(Localized("Open at AstroBin"), sheet, [cell] {
        if (cell) cell->openPictureOfTheDayPage();
    });
    std::weak_ptr<bool> alive = alive_;
    kit::Utility::addAlertAction_toAlert_handler(Localized("Display in %1").arg("Zenithara 7"), sheet, [this, alive] {
        const auto living = alive.lock();
        if (living && *living) displayPictureOfTheDayInChart();
    });
    kit::Utility::showAlert(sheet);
}

// Lays the picture on the chart and closes the screen so that the chart can be seen.
void TonightAtAGlanceViewController::displayPictureOfTheDayInChart()
{
    if (!pictureCell_) return;
    // Tested before closing, so the user reads the reason with the screen still open.
    if (!pictureCell_->canDisplayPictureOfTheDayInChartView()) {
        kit::Utility::showAlertWithMessage(
            Localized("This image cannot be displayed directly in Zenithara because it "
                      "has no position information associated with it."));
        return;
    }
    // The download outlives the screen, which closes now.
    pictureCell_->displayPictureOfTheDayInCharView();
    // Comes last, because the card that starts the download belongs to the screen being closed.
    doneTouched();
}

// Maps a tap to its item by the same halving of the row as the painting. Cards are not handled
// here, since they answer through their own onTap.
void TonightAtAGlanceViewController::tableView_didSelectRowAtIndexPath(int tableSection, int row)
{
    Section section;
    if (!sections_.sectionAt(tableSection, &section) || isASpacerAtIndexPath(tableSection, row)) return;
    const size_t item = size_t(row / 2);
    switch (section) {
    case Section::Calendar:
        // The list is tested again before use, so a tap on a row without an entry does nothing.
        if (item < calendarEvents_.size()) openSettingsForCalendarEvent(calendarEvents_[item]);
        break;
    case Section::Events:
        // The placeholder row (no events tonight) opens the events finder.
        if (item < events_.size()) {
            if (app::ZenitharaAppDelegate* delegate = context_.delegate)
                delegate->showEvent_parent(events_[item], this);
        } else {
            app::ScreenDirectory::shared().open("eventsFinder", this);
        }
        break;
    case Section::SolarSystem:
        // The identifier is passed as a reference into the vector; selectObject copies it before
        // it closes the screen.
        if (item < solarSystemRows_.size()) selectObject(solarSystemRows_[item].info.objectID);
        break;
    case Section::DeepSky:
        if (item < deepSkyRows_.size()) selectObject(deepSkyRows_[item].info.objectID);
        break;
    default: break;
    }
}

// Decides whether a header's buttons are enabled. A section handled in viewAllButtonTapped must be
// answered here too, or its header stays disabled.
bool TonightAtAGlanceViewController::headerOpensAPage(Section section)
{
    switch (section) {
    case Section::Calendar:
    case Section::SolarSystem:
    case Section::DeepSky:
    case Section::Article:
    case Section::PictureOfTheDay: return true;
    // These pages are registered by name in the directory, so the answer depends on what this
    // build of the application offers.
    case Section::Events: return app::ScreenDirectory::shared().isAvailable("eventsFinder");
    case Section::FeaturedEvent: return app::ScreenDirectory::shared().isAvailable("specialEvents");
    case Section::AstroWeather: return app::ScreenDirectory::shared().isAvailable("observingConditions");
    case Section::LightPollution: return app::ScreenDirectory::shared().isAvailable("lightPollution");
    default: return false;
    }
}

// Opens the full page behind a header, for the title and for "View All" alike. The names given to
// the directory must be those that headerOpensAPage asks about.
void TonightAtAGlanceViewController::viewAllButtonTapped(Section section)
{
    switch (section) {
    case Section::Calendar: showCalendarView(); break;
    case Section::SolarSystem:
    case Section::DeepSky: {
        const char* name = section == Section::DeepSky ? "Best Deep Sky Objects" : "Sun & Planets";
        // The list is looked up by its localized name, so the translation used here has to match
        // the list's own name.
        auto* list = new info::ObjectListViewController(context_, ListMgr::getList(Localized(name).toStdString()));
        list->setNeedsDone(false);
        list->setTonightOnly(true);
        // The list is made as a page of this stack. Without a stack nothing would own or show it,
        // so it is deleted.
        if (ui::NavigationController* stack = info::NavigationControllerOf(this))
            stack->pushViewController(list);
        else
            delete list;
        break;
    }
    case Section::Article: {
        // The archive of past articles, on the tonight screen's stack.
        auto* articles = new tonight::ArticlesListViewController(context_.defaults);
        articles->setWantsDone(false);
        // As with the object list, the page is pushed or deleted and does not open a window of its
        // own.
        if (ui::NavigationController* stack = info::NavigationControllerOf(this))
            stack->pushViewController(articles);
        else
            delete articles;
        break;
    }
    case Section::PictureOfTheDay: {
        // The picture site's archive of past pictures, in the in-app browser on this screen's stack.
        auto* browser = new tonight::WebBrowserViewController;
        browser->setHome(tonight::PictureArchiveURL(FeaturedHosts::pictureSite(context_.defaults)));
        browser->setWindowTitle(Localized(InfoOf(section).headerTitle));
        // The browser can stand alone, so here a missing stack leads to a separate window and not
        // to a deletion.
        if (ui::NavigationController* stack = info::NavigationControllerOf(this))
            stack->pushViewController(browser);
        else
            tonight::WebBrowserViewController::present(browser, this);
        break;
    }
    case Section::FeaturedEvent: app::ScreenDirectory::shared().open("specialEvents", this); break;
    case Section::Events: app::ScreenDirectory::shared().open("eventsFinder", this); break;
    case Section::AstroWeather: app::ScreenDirectory::shared().open("observingConditions", this); break;
    case Section::LightPollution: app::ScreenDirectory::shared().open("lightPollution", this); break;
    default: break;
    }
}

void TonightAtAGlanceViewController::settingsTouched()
{
    auto* page = new TonightOrderViewController(context_.defaults);
    // The page starts from the order in use now, so that it shows what the user sees behind it.
    page->setSortedSections(buildSectionSortingArray());
    std::weak_ptr<bool> alive = alive_;
    // The page hands back identifiers in their new order. It may do so after this screen has gone,
    // so the flag is tested before the table is rebuilt.
    page->setSortingStorageDelegate([this, alive](const std::vector<std::string>& identifiers) {
        const auto living = alive.lock();
        if (living && *living) updateSectionPositionsFromArray(identifiers);
    });
    if (ui::NavigationController* stack = info::NavigationControllerOf(this))
        stack->pushViewController(page);
    else
        delete page;
}

// Closes the screen, selects the object on the chart and opens its info screen. What is needed
// after the closing is collected first, since the screen's members cannot be relied on from then
// on.
void TonightAtAGlanceViewController::selectObject(const SkyObjectID& id)
{
    app::ChartViewController* controller = context_.model.controller();
    CSkyChart* chart = controller ? controller->pSkyChart() : nullptr;
    // Without a chart there is nothing to select on, and the screen stays open.
    if (!chart) return;
    // The reference may point into one of the screen's vectors, so the copy must be made before
    // the screen closes.
    const SkyObjectID selected = id;
    // The window behind the panel, found while the panel still has its parent; the info screen is
    // opened over it. Null when the panel stands alone.
    QWidget* chartWindow = window() && window()->parentWidget() ? window()->parentWidget()->window() : nullptr;
    // From here on only local variables are used.
    doneTouched();
    chart->setSelectedObject(&selected);
    app::ScreenDirectory::shared().open("objectInfo", chartWindow);
}

void TonightAtAGlanceViewController::sunCellTapped()
{
    SkyObjectID id;
    selectObject(*MakeSunSkyObjectID(&id));
}

void TonightAtAGlanceViewController::moonCellTapped()
{
    SkyObjectID id;
    selectObject(*MakeMoonSkyObjectID(&id));
}

void TonightAtAGlanceViewController::openSettingsForCalendarEvent(const SkyEvent& entry)
{
    // An entry without any link leads to the calendar's web page, so a tap on it is answered too.
    if (CalendarFeed::linksInText(entry.description).empty()) {
        showCalendarView();
        return;
    }
    // A document whose server cannot be reached shows the calendar page instead.
    std::weak_ptr<bool> alive = alive_;
    // The feed calls this at most once for the entry, however many of its links fail, so the page
    // opens a single time.
    CalendarFeed::openSettingsLinks(entry.title, entry.description, [this, alive] {
        const auto living = alive.lock();
        if (living && *living) showCalendarView();
    });
}

void TonightAtAGlanceViewController::showCalendarView()
{
    auto* browser = new tonight::WebBrowserViewController;
    browser->setHome(CalendarFeed::calendarURLString(context_.defaults));
    browser->setShowSettingsFiles(true);
    browser->setHideToolbar(true);
    browser->setWindowTitle(Localized("Calendar"));
    if (ui::NavigationController* stack = info::NavigationControllerOf(this))
        stack->pushViewController(browser);
    else
        tonight::WebBrowserViewController::present(browser, this);
}

// Closes the whole stack with the pages pushed above this one. Without a stack the screen closes
// itself.
void TonightAtAGlanceViewController::doneTouched()
{
    if (ui::NavigationController* stack = info::NavigationControllerOf(this)) {
        stack->close();
        return;
    }
    close();
}

int TonightAtAGlanceViewController::supportedInterfaceOrientations() const { return kit::kAll; }

// Applies the colours to the table and to the stack around it. Black stays the table's background
// in both themes; the texts and gradients are what change.
void TonightAtAGlanceViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    QPalette colours = mainTable_->palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Window, Qt::black);
    mainTable_->setPalette(colours);
    mainTable_->setStyleSheet("QTableView { background: black; border: none; }");
    // Header widgets take their text colour when they are made, so they have to be made anew for
    // the change to show.
    reloadTable();
    kit::KVNavigationController::colorizeStackOf(this);
}

// Runs each time the screen appears, also on the way back from a page pushed above it, so the
// events are searched afresh each time.
void TonightAtAGlanceViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // The bar is shared by the pages of the stack, so the button is added on showing and taken off
    // in hideEvent; otherwise it would stay over the other pages.
    if (ui::NavigationController* stack = info::NavigationControllerOf(this))
        stack->navigationBar()->addAction(settings_);
    searchEvents();
}

void TonightAtAGlanceViewController::hideEvent(QHideEvent* event)
{
    kit::KVViewController::hideEvent(event);
    if (ui::NavigationController* stack = info::NavigationControllerOf(this))
        stack->navigationBar()->removeAction(settings_);
}

}  // namespace tonightscreen
