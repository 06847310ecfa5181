/*
 * Shows a list of web links that is filled twice: at once from the built-in entries, and again if
 * the links file arrives and is read. The downloaded bytes are decoded to UTF-8 text, cut into
 * title and address pairs, and handed to fillRows, which puts the announcement first. A tap looks
 * the row up in the same entries and opens a browser through ShowScreen.
 */
#include "Links.h"

#include "AnnouncementChecker.h"
#include "HelpNavigation.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTableViewCellDelegate.h"
#include "Localized.h"
#include "URLSession.h"
#include "UserDefaults.h"
#include "WebBrowserViewController.h"
#include "ZenitharaAppDelegate.h"

#include <QPointer>
#include <QStandardItemModel>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace help {

namespace {

// The edition whose links file the news host serves.
constexpr const char* kEdition = "zenithara4lite";

bool IsWeb(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// A function-local static is built on first use and shared by all links screens; an unset or
// cleared source is an empty function, which fillRows tests for.
LinksViewController::AnnouncementSource& TheAnnouncementSource()
{
    static LinksViewController::AnnouncementSource source;
    return source;
}

}  // namespace

std::vector<LinkEntry> ParseLinksFile(const std::string& text)
{
    std::vector<std::string> lines;
    // "A\nB\n" gives three lines, "A", "B" and "", because the text after the last break is kept
    // too.
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::vector<LinkEntry> entries;
    // Pairing goes by position: a pair with a bad address still uses up its two lines, so the
    // pairs after it stay aligned. With three lines only i = 0 is taken, and the third is left
    // over.
    for (size_t i = 0; i + 1 < lines.size(); i += 2)
        if (IsWeb(lines[i + 1])) entries.push_back({lines[i], lines[i + 1]});
    return entries;
}

std::string DecodeLinksFile(const std::string& bytes)
{
    const QByteArray data = QByteArray::fromStdString(bytes);
    // Only a byte-order mark is looked for here; if the text then fails to decode in that
    // encoding, the plain attempts below still get their turn.
    if (std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(data)) {
        QStringDecoder decoder(*bom);
        const QString text = decoder.decode(data);
        if (!decoder.hasError()) return text.toStdString();
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(data);
    if (!utf8.hasError()) return text.toStdString();
    // Latin-1 has a character for each byte value, so this last step cannot fail.
    return QString::fromLatin1(data).toStdString();
}

const std::vector<LinkEntry>& BuiltInLinks()
{
    static const std::vector<LinkEntry> links = {
        {"Sky and Telescope", "https://skyandtelescope.org/"},
        {"Astronomy", "https://www.astronomy.com/"},
        {"Astronomy Technology Today", "https://astronomytechnologytoday.com/"},
        {"Astronomy Picture of the Day", "https://apod.nasa.gov/apod/"},
        {"Universe Today", "https://www.universetoday.com/"},
        {"Bad Astronomy", "https://www.badastronomy.com/"},
        {"Space.com", "https://www.space.com/"},
        {"Vantorel", "https://www.vantorel.example/"},
        {"Corvanta International", "https://www.corvanta.example/"},
        {"Meade Instruments", "https://www.meade.com/"},
        {"Orion Telescopes", "https://www.telescope.com/"},
        {"Planewave Instruments", "https://planewave.com/"},
    };
    return links;
}

std::string LinksFileURL(const fnd::UserDefaults& defaults)
{
    return app::AnnouncementChecker::host(defaults) + "/help/" + kEdition + "/ios/links.txt";
}

void LinksViewController::setAnnouncementSource(AnnouncementSource source)
{
    TheAnnouncementSource() = std::move(source);
}

LinksViewController::LinksViewController(const fnd::UserDefaults& defaults, QWidget* parent)
    : kit::KVViewController(parent), table_(new kit::KVTableView(this)), model_(new QStandardItemModel(this))
{
    setObjectName("LinksView");
    setWindowTitle(app::Localized("Links"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    table_->setModel(model_);
    table_->setItemDelegate(new kit::KVTableViewCellDelegate(table_));
    connect(table_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { selectRow(index.row()); });
    connect(table_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { selectRow(index.row()); });
    // The built-in list shows at once; the file replaces it when it arrives.
    fillRows(nullptr);
    net::HTTPRequest request("GET", LinksFileURL(defaults));
    request.timeout = kRequestTimeout;
    request.maxResponseBytes = kMaxFileBytes;
    // The pointer turns null when the screen is destroyed, so an answer that arrives late is
    // dropped instead of touching a dead object.
    QPointer<LinksViewController> self(this);
    task_ = net::URLSession::shared().dataTask(
        std::move(request), [self](const net::HTTPResponse& response, const fnd::Error* error) {
            if (!self) return;
            self->answered_ = true;
            self->task_.reset();
            // On an error or a status outside 200 to 299 the built-in rows stay in place.
            if (error || response.statusCode < 200 || response.statusCode > 299) return;
            const std::vector<LinkEntry> read = ParseLinksFile(DecodeLinksFile(response.body));
            self->fillRows(&read);
        });
}

LinksViewController::~LinksViewController()
{
    // The task is still set only while no answer has come, as the handler resets it.
    if (task_) task_->cancel();
}

void LinksViewController::fillRows(const std::vector<LinkEntry>* fromFile)
{
    // entries_ and the model are rebuilt together in the same order; selectRow relies on a table
    // row being an index into entries_.
    entries_.clear();
    // The source is asked on each fill, so an announcement that turned up while the file was
    // loading appears in the second fill.
    if (TheAnnouncementSource())
        if (const std::optional<LinkEntry> announcement = TheAnnouncementSource()();
            announcement && IsWeb(announcement->url))
            entries_.push_back(*announcement);
    const std::vector<LinkEntry>& links = fromFile ? *fromFile : BuiltInLinks();
    entries_.insert(entries_.end(), links.begin(), links.end());
    model_->clear();
    for (const LinkEntry& entry : entries_) {
        auto* item = new QStandardItem(QString::fromStdString(entry.title));
        item->setEditable(false);
        item->setData(int(kit::KVTableViewCell::kDisclosureIndicator), kit::KVTableViewCellDelegate::kAccessoryRole);
        model_->appendRow(item);
    }
}

void LinksViewController::selectRow(int row)
{
    // An invalid model index has row -1 and is ignored here.
    if (row < 0 || row >= static_cast<int>(entries_.size())) return;
    auto* browser = new tonight::WebBrowserViewController;
    browser->setHome(entries_[static_cast<size_t>(row)].url);
    browser->setWindowTitle(QString::fromStdString(entries_[static_cast<size_t>(row)].title));
    // This is the same question ShowScreen asks next: on a stack the browser is pushed and goes
    // without its own Done button.
    if (StackOf(this)) browser->setWantsDone(false);
    ShowScreen(this, browser);
}

void LinksViewController::doneTouched() { DismissScreen(this); }

}  // namespace help
