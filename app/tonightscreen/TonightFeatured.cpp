/*
 * Fills and paints the cards that the tonight screen draws into its rows. A shared base card
 * paints the frame and picture and turns a left release into a call naming the part under the
 * pointer. The article and picture cards write their texts from a fetched page or record, then
 * start a second download for the picture, which arrives later through setPicture. Picture
 * downloads hold their owner weakly, so a reply for a destroyed card is dropped. Night vision is
 * looked up at each paint, while the map card also needs applyTheme to pass it to its map.
 */
#include "TonightFeatured.h"

#include "AppTheme.h"
#include "AstroWeatherSingleDayViewController.h"
#include "AstroWeatherTableViewCell.h"
#include "Bitmap.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "FeaturedArticle.h"
#include "ImageFiles.h"
#include "KVColor.h"
#include "LightPollutionViewController.h"
#include "LineChartView.h"
#include "Localized.h"
#include "PictureOnChart.h"
#include "Sizing.h"
#include "TonightColors.h"
#include "URLSession.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace tonightscreen {

using app::Localized;

namespace {

// Looked up at each call, so labels follow a theme switch at the next paint.
QColor LabelColor() { return kit::AppTheme::isNightVision() ? QColor(204, 0, 0) : QColor(Qt::white); }

// Trailing slashes go so that a path starting with a slash can be appended: a stored "host//"
// gives "host".
std::string SettingOr(const fnd::UserDefaults& defaults, const char* key, const char* fallback)
{
    std::string value = defaults.stringForKey(key).value_or("");
    while (!value.empty() && value.back() == '/') value.pop_back();
    // Tested after the trimming, so a stored "/" counts as unset and gives the fallback too.
    return value.empty() ? fallback : value;
}

}  // namespace

// Straight alpha is asked for because Format_RGBA8888 holds colours that are not multiplied by
// alpha. A null bitmap gives a null image.
QImage ImageOfBitmap(const gfx::Bitmap& bitmap)
{
    if (bitmap.isNull()) return {};
    const std::vector<uint8_t> rgba = bitmap.rgba(gfx::Alpha::Straight);
    // This QImage constructor only borrows the vector's bytes, which die on return; copy() gives
    // the result its own pixels.
    return QImage(rgba.data(), bitmap.width(), bitmap.height(), bitmap.width() * 4, QImage::Format_RGBA8888).copy();
}

namespace {

gfx::Bitmap BitmapOfImage(const QImage& image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<uint8_t> rows(size_t(rgba.width()) * rgba.height() * 4);
    // Rows are copied one by one because a QImage's row addresses come from its own stride, while
    // the target is packed at width * 4 bytes.
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(&rows[size_t(y) * rgba.width() * 4], rgba.constScanLine(y), size_t(rgba.width()) * 4);
    return gfx::Bitmap::fromRGBA(rgba.width(), rgba.height(), rows.data(), gfx::Alpha::Straight);
}

// The labels of a cell in white, or red in night vision.
void ColourLabels(QWidget* cell)
{
    // Runs inside paint events, and setting a palette asks for another repaint. The comparison
    // ends that cycle: once the colour matches, nothing is set. The search is recursive, so labels
    // in nested widgets are reached too.
    for (QLabel* label : cell->findChildren<QLabel*>()) {
        QPalette p = label->palette();
        if (p.color(QPalette::WindowText) != LabelColor()) {
            p.setColor(QPalette::WindowText, LabelColor());
            label->setPalette(p);
        }
    }
}

// Sets no colour despite its name; ColourLabels does that when the owning cell paints.
QLabel* WhiteLabel(QWidget* parent, int size, QFont::Weight weight, bool wrap)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setWeight(weight);
    label->setFont(font);
    label->setWordWrap(wrap);
    // Fetched titles and descriptions may hold markup characters; plain text shows them literally
    // where Qt's automatic detection could render them as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void OpenPage(const std::optional<std::string>& url)
{
    if (!url || url->empty()) return;
    const QUrl address(QString::fromStdString(*url));
    // A hook set in the services takes the address in place of the desktop's opener.
    if (FeaturedServices::current().openExternally)
        FeaturedServices::current().openExternally(address);
    else
        QDesktopServices::openUrl(address);
}

// A record that is no object, a missing key and a value that is not a string all give nullopt, so
// callers need no type checks; get<std::string>() would throw on a null or a number.
std::optional<std::string> TextOf(const nlohmann::json& record, const char* key)
{
    if (!record.is_object()) return std::nullopt;
    const auto found = record.find(key);
    if (found == record.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

// There is no default host here: an unset host comes back as an empty string, which the caller has
// to handle.
std::string FeaturedHosts::articleHost(const fnd::UserDefaults& defaults)
{
    return SettingOr(defaults, kArticleHostKey, "");
}

std::string FeaturedHosts::pictureSite(const fnd::UserDefaults& defaults)
{
    return SettingOr(defaults, kPictureSiteKey, kDefaultPictureSite);
}

FeaturedServices& FeaturedServices::current()
{
    // Made at the first call and handed out by reference, so a hook set by one caller is seen by
    // all later ones.
    static FeaturedServices services;
    return services;
}

// Calls done only with a decoded picture. A refused link, an error, an empty body, unreadable
// bytes or a guard that has gone all end without a call, so a caller must not wait on done to
// finish its own state.
void DownloadFeaturedPicture(const std::string& url, QObject* guard, std::function<void(const QImage& picture)> done)
{
    if (!tonight::PageLinkAllowed(url) || !done) return;
    net::HTTPRequest request("GET", url);
    request.timeout = 20;
    request.maxResponseBytes = kMaxFeaturedPictureBytes;
    // The callers' callbacks hold bare pointers such as this; they may do so because the guard is
    // the same object and is checked before done runs.
    QPointer<QObject> alive(guard);
    // The session's thread fetches; the completion runs on the main loop, where the bytes are
    // decoded by the bounded readers.
    net::URLSession::shared().dataTask(
        std::move(request),
        [alive, done = std::move(done)](const net::HTTPResponse& response, const fnd::Error* error) {
            if (error || !alive || response.body.empty()) return;
            const auto* bytes = reinterpret_cast<const uint8_t*>(response.body.data());
            const gfx::Bitmap bitmap = gfx::decodeImage({bytes, response.body.size()});
            if (!bitmap.isNull()) done(ImageOfBitmap(bitmap));
        });
}

// ---- The card ----

FeaturedCardCell::FeaturedCardCell(QColor from, QColor to, QColor border, QWidget* parent)
    : QWidget(parent), from_(from), to_(to), border_(border)
{
    // The picture across the top, the texts below it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 14, 22, 14);
    column->setSpacing(4);
    image = new QLabel(this);
    image->setObjectName("image");
    // The label never receives a pixmap. Its fixed height reserves the place where paintEvent
    // draws the picture, so the texts do not move when the picture arrives.
    image->setFixedHeight(kPictureHeight);
    image->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(image);
    column->addSpacing(6);
    dates = WhiteLabel(this, 12, QFont::Normal, false);
    dates->setObjectName("dates");
    title = WhiteLabel(this, 15, QFont::Bold, true);
    title->setObjectName("title");
    description = WhiteLabel(this, 12, QFont::Normal, true);
    description->setObjectName("description");
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(dates);
    column->addWidget(title);
    // The stretch gives the description all height left over, keeping the date and the title
    // together under the picture.
    column->addWidget(description, 1);
}

// Accepting the press keeps the release coming to this widget; an ignored press would be passed on
// to the parent.
void FeaturedCardCell::mousePressEvent(QMouseEvent* event) { event->accept(); }

void FeaturedCardCell::mouseReleaseEvent(QMouseEvent* event)
{
    // Leaving the card before letting go cancels the tap.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    QWidget* child = childAt(event->position().toPoint());
    // The picture is painted over the image label's place.
    if (!child && image->geometry().contains(event->position().toPoint())) child = image;
    // The receiver gets the label that was hit, or the card itself for the bare background, and
    // can tell the parts apart by comparing pointers.
    if (onTap) onTap(child ? child : this);
}

void FeaturedCardCell::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
    // update() repaints nothing while the card is a hidden widget pictured in a table row, so the
    // owner is told to redraw that row.
    if (onPictureChanged) onPictureChanged();
}

void FeaturedCardCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fills the whole row first, because the rounded card leaves its corners and margins
    // uncovered.
    painter.fillRect(rect(), Qt::black);
    const bool night = kit::AppTheme::isNightVision();
    // A row of 400 by 300 gives a card of 380 by 296 starting at (10, 2).
    const QRectF card = QRectF(rect()).adjusted(10, 2, -10, -2);
    QLinearGradient gradient(card.topLeft(), card.bottomLeft());
    gradient.setColorAt(0, night ? NightRed() : from_);
    gradient.setColorAt(1, night ? QColor(Qt::black) : to_);
    QPainterPath path;
    path.addRoundedRect(card, 16, 16);
    painter.fillPath(path, gradient);
    // The pen is centred on the outline, so 2 of its 4 pixels fall outside the card, which just
    // fills the 2-pixel inset at the top and bottom.
    painter.setPen(QPen(night ? NightRed() : border_, 4));
    painter.drawPath(path);
    // Qt paints child widgets after their parent, so the labels already show the new colour in
    // this pass.
    ColourLabels(this);
    if (!picture_.isNull()) {
        // The tint is made from the untouched picture_ at each paint, so the true colours return
        // when night vision ends.
        const QImage shown = night ? kit::Sizing::tintedOpaqueImageUsingColor(picture_, QColor(255, 0, 0)) : picture_;
        const QRect place = image->geometry();
        // Keeps the proportions and centres the result: a picture of 800 by 600 in a place of 336
        // by 180 becomes 240 by 180, with about 48 pixels free on each side.
        const QImage fitted = shown.scaled(place.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(QPoint(place.center().x() - fitted.width() / 2, place.center().y() - fitted.height() / 2),
                          fitted);
    }
}

// ---- Featured story ----

ArticleItemTableViewCell::ArticleItemTableViewCell(QWidget* parent)
    : FeaturedCardCell(kit::KVColor::gray800(), kit::KVColor::gray800(), kit::KVColor::gray800(), parent)
{
    setObjectName("ArticleItemTableViewCell");
}

// An empty page, an empty content type or a page without readable metadata leaves the card as it
// was. Otherwise all three texts are replaced, a missing title or description by an empty one.
void ArticleItemTableViewCell::setFieldsFromHTMLData(const std::string& page, const std::string& contentType)
{
    if (page.empty() || contentType.empty()) return;
    const std::optional<tonight::ArticleMeta> meta = tonight::ReadArticleMeta(page, contentType);
    if (!meta) return;
    const QDate date = tonight::ArticleDate(*meta, QDate::currentDate());
    // A medium date: the day, the month's short name and the year, in the locale's words.
    dates->setText(QLocale().toString(date, QStringLiteral("d MMM yyyy")));
    title->setText(QString::fromStdString(meta->title.value_or("")));
    description->setText(QString::fromStdString(meta->description.value_or("")));
    // The texts show at once; the picture follows when its own download ends, and without an image
    // in the metadata the current picture stays.
    if (meta->image)
        DownloadFeaturedPicture(*meta->image, this, [this](const QImage& picture) { setPicture(picture); });
}

// ---- Picture of the day ----

PictureOfTheDayTableViewCell::PictureOfTheDayTableViewCell(app::ChartModel& model, const fnd::UserDefaults& defaults,
                                                           QWidget* parent)
    : FeaturedCardCell(QColor(0xe0, 0x6c, 0x1c), QColor(0xf3, 0x9c, 0x34), QColor(0xf3, 0x9c, 0x34), parent),
      model_(model),
      defaults_(defaults)
{
    setObjectName("PictureOfTheDayTableViewCell");
    author = WhiteLabel(this, 12, QFont::DemiBold, false);
    author->setObjectName("author");
    copyrightIcon = WhiteLabel(this, 10, QFont::Bold, false);
    copyrightIcon->setObjectName("copyrightIcon");
    // The author and the licence between the date and the title.
    if (auto* column = qobject_cast<QVBoxLayout*>(layout())) {
        auto* line = new QHBoxLayout;
        line->addWidget(author, 1);
        line->addWidget(copyrightIcon);
        // The column holds the image, the spacing and then the date at index 2, so the line goes
        // in at 3, before the title.
        column->insertLayout(column->indexOf(dates) + 1, line);
    }
    for (QLabel* label : {author, title, description, dates, image}) label->setCursor(Qt::PointingHandCursor);
}

// The first record given is kept and later ones are ignored until a null record clears it.
// Clearing drops only the record, leaving the texts and the picture in place until the next one
// fills them.
void PictureOfTheDayTableViewCell::setFieldsFromPFObject(const nlohmann::json& record)
{
    if (record.is_null()) {
        record_ = nullptr;
        return;
    }
    if (!record_.is_null() || !record.is_object()) return;
    record_ = record;
    if (const auto url = TextOf(record, "cdn_url_regular"))
        DownloadFeaturedPicture(*url, this, [this](const QImage& picture) { setPicture(picture); });
    if (const auto text = TextOf(record, "title")) title->setText(QString::fromStdString(*text));
    const auto licence = record.find("license_name");
    if (licence != record.end() && !licence->is_null()) {
        licenceIcon_ = tonight::LicenceIconName(record);
        // The icon's name without its folder, in capitals, stands for the licence's badge.
        const std::string badge = licenceIcon_.substr(licenceIcon_.find('/') + 1);
        copyrightIcon->setText(badge == "c" ? QStringLiteral("©") : QString::fromStdString(badge).toUpper());
    }
    if (const std::optional<std::string> name = tonight::PictureAuthor(record))
        author->setText(QString::fromStdString(*name));
    if (const auto html = TextOf(record, "description")) {
        // A text description wins; only without one does the first imaging telescope's name stand
        // in, if it is a string.
        description->setText(QString::fromStdString(tonight::HTMLToPlainText(*html)));
    } else if (const auto telescopes = record.find("imaging_telescopes");
               telescopes != record.end() && telescopes->is_array() && !telescopes->empty() &&
               (*telescopes)[0].is_string()) {
        description->setText(QString::fromStdString((*telescopes)[0].get<std::string>()));
    }
    // Shown exactly as the record writes it, unlike the article's date, which is formatted for the
    // locale.
    if (const auto date = TextOf(record, "image_of_day_date")) dates->setText(QString::fromStdString(*date));
}

// The site is read from the settings at the tap, so a changed setting takes effect without a new
// card. Before a record has arrived the tap does nothing.
void PictureOfTheDayTableViewCell::openPictureOfTheDayAuthorPage()
{
    if (!record_.is_null()) OpenPage(tonight::PictureAuthorPageURL(FeaturedHosts::pictureSite(defaults_), record_));
}

void PictureOfTheDayTableViewCell::openPictureOfTheDayPage()
{
    if (!record_.is_null()) OpenPage(tonight::PicturePageURL(FeaturedHosts::pictureSite(defaults_), record_));
}

// Needs only the configured site, so it works before a record has arrived.
void PictureOfTheDayTableViewCell::openAstroBinHomepage()
{
    OpenPage(tonight::PictureSiteHomeURL(FeaturedHosts::pictureSite(defaults_)));
}

// The title heads the alert, with an empty body if there is no description. Without a title the
// description stands alone, and with neither, as before a record arrives, no alert appears.
void PictureOfTheDayTableViewCell::showPictureTitleAndDescription()
{
    const QString heading = QString::fromStdString(TextOf(record_, "title").value_or(""));
    const auto html = TextOf(record_, "description");
    const QString text = html ? QString::fromStdString(tonight::HTMLToPlainText(*html)) : QString();
    if (!heading.isEmpty())
        kit::Utility::showAlertWithTitle_message(heading, text);
    else if (!text.isEmpty())
        kit::Utility::showAlertWithMessage(text);
}

bool PictureOfTheDayTableViewCell::canDisplayPictureOfTheDayInChartView() const
{
    return !record_.is_null() && tonight::HasPlateSolution(record_);
}

void PictureOfTheDayTableViewCell::displayPictureOfTheDayInCharView()
{
    if (!canDisplayPictureOfTheDayInChartView()) return;
    const auto url = TextOf(record_, "cdn_url_hd");
    // Worked out now and copied into the completion, because the cell and its record may be gone
    // by the time the picture arrives.
    const std::optional<tonight::PicturePlacement> placement = tonight::PlacementOf(record_);
    if (!url || !placement) return;
    // The chart outlives the tonight screen, which closes before the picture arrives: the
    // completion is guarded by the application rather than by this cell.
    DownloadFeaturedPicture(
        *url, QCoreApplication::instance(), [model = &model_, placement = *placement](const QImage& picture) {
            // Asked for only on arrival, since the controller may have changed or gone during the
            // download. The model itself is held by a bare pointer and has to outlive the
            // download.
            app::ChartViewController* controller = model->controller();
            if (!controller) return;
            // The tint is fixed in the pixels handed to the chart, chosen by the mode in force
            // when the picture arrives.
            const QImage shown = kit::AppTheme::isNightVision()
                                     ? kit::Sizing::tintedOpaqueImageUsingColor(picture, QColor(255, 0, 0))
                                     : picture;
            const tonight::PictureOnChartResult result =
                tonight::LayPictureOnChart(*controller, BitmapOfImage(shown), placement);
            if (result.horizonMadeTransparent)
                kit::Utility::showAlertWithTitle_message(
                    Localized("Picture Below Horizon"),
                    Localized("The horizon has been set to transparent so you can view this image."));
        });
}

// ---- Light pollution ----

LightPollutionTableViewCell::LightPollutionTableViewCell(const fnd::UserDefaults& defaults, QWidget* parent)
    : kit::MapTableViewCell(parent)
{
    setObjectName("LightPollutionTableViewCell");
    // The host is read once, here; a setting changed later does not reach an existing cell. An
    // unset host is passed on as an empty string.
    const QString host = QString::fromStdString(
        defaults.stringForKey(settings::LightPollutionViewController::kTileHostKey).value_or(""));
    setTileOverlay(settings::LightPollutionViewController::tileTemplate(host), kOverlayAlpha);
    applyTheme();
}

void LightPollutionTableViewCell::applyTheme()
{
    const bool night = kit::AppTheme::isNightVision();
    mapView()->setNightVisionRendering(night);
    if (night) mapView()->setNightVisionTint(QColor::fromRgbF(0.6, 0, 0, 0.6));
    update();
}

// By day the base class paints the cell; in night vision its painting is skipped and a black fill
// with a pure red frame takes its place.
void LightPollutionTableViewCell::paintEvent(QPaintEvent* event)
{
    if (!kit::AppTheme::isNightVision()) {
        kit::MapTableViewCell::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(QPen(NightRed(), kBorderWidth));
    // The pen is centred on the rectangle's edge, so moving in by half its width keeps the whole
    // line inside the cell: a width of 4 moves it by 2.
    painter.drawRect(
        QRectF(rect()).adjusted(kBorderWidth / 2.0, kBorderWidth / 2.0, -kBorderWidth / 2.0, -kBorderWidth / 2.0));
}

// ---- Observing conditions ----

AstroWeatherTonightCell::AstroWeatherTonightCell(QWidget* parent) : QWidget(parent)
{
    setObjectName("AstroWeatherTableViewCell");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(26, 14, 26, 14);
    column->setSpacing(10);
    titleLabel = WhiteLabel(this, 15, QFont::Bold, false);
    titleLabel->setText(Localized("Sky Quality Index"));
    column->addWidget(titleLabel);
    lineChartView = new kit::LineChartView(this);
    lineChartView->setObjectName("lineChartView");
    lineChartView->setFixedHeight(210);
    // Tapping or dragging over the chart highlights nothing.
    lineChartView->setAttribute(Qt::WA_TransparentForMouseEvents);
    tonight::AstroWeatherTableViewCell::configureSkyQualityChart(lineChartView);
    // Reads baseHour each time a label is made, so new data needs only a new baseHour, not a new
    // formatter. The chart is a child of this cell, which keeps the captured pointer valid for the
    // chart's life.
    lineChartView->setXLabelFormatter(
        [this](double x) { return tonight::AstroWeatherTableViewCell::getHourLabelForHour_andBaseHour(x, baseHour); });
    column->addWidget(lineChartView);
    bestViewingTime = WhiteLabel(this, 12, QFont::Normal, true);
    bestViewingTime->setObjectName("bestViewingTime");
    // The introduction stands until fillTonight or showUnavailable replaces it.
    bestViewingTime->setText(Localized(kIntroduction));
    column->addWidget(bestViewingTime);
}

void AstroWeatherTonightCell::updateChartWithHourlyData(const nlohmann::json& hours)
{
    // The hour is stored before the repaint is requested, so the axis labels and the curve belong
    // to the same data.
    baseHour = tonight::AstroWeatherTableViewCell::updateSkyQualityChart_withHourlyData(lineChartView, hours);
    lineChartView->update();
}

// Tells two failures apart: a reply without a list of summaries is reported as unreadable, an
// empty list as no forecast. Otherwise the first summary decides both the hours charted and the
// text.
void AstroWeatherTonightCell::fillTonight(const nlohmann::json& hourly, const nlohmann::json& nightly)
{
    // A reply that is no object, or lacks the key, yields null here and so fails the array test
    // below.
    const nlohmann::json summaries =
        nightly.is_object() ? nightly.value("nightly_summaries", nlohmann::json()) : nullptr;
    if (!summaries.is_array()) {
        showUnavailable(tonight::AstroWeatherTableViewCell::unreadableReplyText());
        return;
    }
    if (summaries.empty()) {
        showUnavailable(Localized(tonight::AstroWeatherSingleDayViewController::kNoForecastText));
        return;
    }
    const nlohmann::json& summary = summaries[0];
    const nlohmann::json hours =
        tonight::AstroWeatherSingleDayViewController::hourlyEntriesFromAllData_withNightlySummary(
            hourly.is_object() ? hourly.value("hourly", nlohmann::json::array()) : nlohmann::json::array(), summary);
    updateChartWithHourlyData(hours);
    // Only a JSON true counts: a missing key gives null, and neither null nor the number 1 equals
    // true.
    const bool observable = summary.is_object() && summary.value("is_observable", nlohmann::json()) == true;
    const nlohmann::json text = summary.is_object() ? summary.value("observation_text", nlohmann::json()) : nullptr;
    // The forecast's own text appears only when the night is observable and the text is a string;
    // every other case shows the not-possible text.
    bestViewingTime->setText(observable && text.is_string()
                                 ? QString::fromStdString(text.get<std::string>())
                                 : Localized(tonight::AstroWeatherSingleDayViewController::kNotPossibleText));
}

// Sends an empty list of hours through the usual chart update, so the chart and the message change
// together.
void AstroWeatherTonightCell::showUnavailable(const QString& text)
{
    updateChartWithHourlyData(nlohmann::json::array());
    bestViewingTime->setText(text);
}

void AstroWeatherTonightCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::black);
    const bool night = kit::AppTheme::isNightVision();
    const QRectF card = QRectF(rect()).adjusted(10, 2, -10, -2);
    QPainterPath path;
    path.addRoundedRect(card, 16, 16);
    // darker(300) divides the brightness by three, so a red of 210 would become 70, still without
    // green or blue.
    painter.fillPath(path, night ? NightRed().darker(300) : kit::KVColor::gray800());
    ColourLabels(this);
}

}  // namespace tonightscreen
