// The object information screen's description page and pronunciation text: the bundle's
// description files found by the object's names (or a satellite's catalogue number), the
// engine's own page for an object without one, and what the page's links may do.
#include "ObjectInfoViewController.h"

#include "AppTheme.h"
#include "CSatellite.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "EngineBridge.h"
#include "SanitisedPage.h"
#include "SkyObjects.h"
#include "Utility.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTextBrowser>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace info {

namespace {

// The one type whose description files are looked up by number as well as by name.
constexpr int kSatelliteType = 35;
// Bytes for the page the engine writes, its closing zero included.
constexpr size_t kPageSize = 8192;

// While empty, bundleDirectory asks the engine. Once set, it moves the description pages, the
// pronunciation table and the folder that links are checked against, all together.
std::string& BundleOverride()
{
    static std::string path;
    return path;
}

// Starts with the desktop's own opener, and setURLOpener puts that back when given an empty
// function, so it can be called without a test.
std::function<bool(const QUrl&)>& URLOpener()
{
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// May be empty, unlike the URL opener, so it is tested before each call.
std::function<void(const QImage&)>& ImageViewer()
{
    static std::function<void(const QImage&)> viewer;
    return viewer;
}

// The description search's name buffers, shared by every screen for the life of the process.
char* DescriptionNameBuffers()
{
    // Allocated once, zero-filled, as kNameCount slots of kNameSize characters. The next search
    // overwrites the names, so findDescription copies each one before using it.
    static char* buffers = new char[ObjectInfoViewController::kNameCount * ObjectInfoViewController::kNameSize]();
    return buffers;
}

std::string Trimmed(const std::string& text)
{
    // Text of nothing but blanks gives an empty string. Past that test the last search cannot
    // fail: for " M 31 " first is 1 and last is 4, so four characters are kept.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A slash cannot be part of a file name, so "D/1993 F2" becomes "D1993 F2", the form that
// CometFileName expects.
std::string WithoutSlashes(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '/'), text.end());
    return text;
}

bool IsRegularFile(const std::filesystem::path& path)
{
    // With the error code overload, a path that is missing or cannot be read counts as no file and
    // does not throw.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The rows of a CSV text as column strings: fields split at commas, a quoted field may hold
// commas, line breaks and doubled quotes.
std::vector<std::vector<std::string>> ReadCSV(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives no rows, and the search goes on without pronunciations.
    if (!in) return rows;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one and the second is skipped, while a
            // single one ends the quoting. So "a ""b"", c",d gives the two fields a "b", c and d.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                i++;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\n' || c == '\r') {
            // A carriage return followed by a line feed is one line break, not two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') i++;
            row.push_back(field);
            field.clear();
            // A blank line arrives as one empty field and is dropped. The clear below is needed
            // because a moved-from row has no certain contents.
            if (!(row.size() == 1 && row[0].empty())) rows.push_back(std::move(row));
            row.clear();
        } else {
            field += c;
        }
    }
    // The last row counts even when the text ends without a line break.
    if (!field.empty() || !row.empty()) {
        row.push_back(field);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The two comets whose fragments share one description: every fragment of D/1993 F2 under the
// comet's designation and proper name, every fragment of 73P under the name without its letter.
std::string CometFileName(const std::string& name)
{
    static const std::string kD1993 = "D1993 F2";
    if (name.rfind(kD1993, 0) == 0) {
        // Keeps the designation and the part in brackets and drops the fragment between them:
        // "D1993 F2-A (Name)" becomes "D1993 F2 (Name)". Without a pair of brackets the bare
        // designation is used.
        const auto open = name.find('(');
        const auto close = name.find(')', open == std::string::npos ? 0 : open);
        if (open != std::string::npos && close != std::string::npos)
            return kD1993 + " " + name.substr(open, close - open + 1);
        return kD1993;
    }
    static const std::string k73P = "73P";
    if (name.rfind(k73P, 0) == 0) {
        // Cuts just after the 3, so "73PName 3-B" becomes "73PName 3". The slash has already gone
        // by now, and a name without " 3" is left as it is.
        const auto number = name.find(" 3", k73P.size());
        if (number != std::string::npos) return name.substr(0, number + 2);
    }
    return name;
}

}  // namespace

std::string ObjectInfoViewController::bundleDirectory()
{
    if (!BundleOverride().empty()) return BundleOverride();
    // Zero-filled, so the result is an empty string if the engine writes nothing.
    char buffer[1024] = {};
    GetAppBundleDirectory(buffer, sizeof buffer);
    return buffer;
}

void ObjectInfoViewController::setBundleDirectory(std::string path) { BundleOverride() = std::move(path); }

void ObjectInfoViewController::setURLOpener(std::function<bool(const QUrl&)> opener)
{
    URLOpener() = opener ? std::move(opener) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void ObjectInfoViewController::setImageViewer(std::function<void(const QImage&)> viewer)
{
    ImageViewer() = std::move(viewer);
}

// Type 32 lies inside the solar system range but has its own folder. A type outside every range
// gives an empty name, and the search then looks in the parent folder itself.
std::string ObjectInfoViewController::descriptionFolderForType(int type)
{
    if (type >= 1 && type <= 9) return "Stars";
    if (type >= 10 && type <= 29) return "DeepSky";
    if (type == 30 || type == 31 || type == 33 || type == 34) return "SolarSystem";
    if (type == 32) return "Spacecraft";
    if (type == kSatelliteType) return "Satellites";
    if (type == 40) return "Constellations";
    if (type == 41) return "Asterisms";
    if (type == 42) return "Meteors";
    return "";
}

// Tries the number's file, then the name's file, then scans the folder for files that list several
// names. The result is the bare file name, which callers join to the folder again.
std::optional<std::string> ObjectInfoViewController::findFilenameForObject_number_inDirectory_parentDirectory_extension(
    const std::string& objectName, int number, const std::string& directory, const std::string& parent,
    const std::string& extension)
{
    const std::string name = CometFileName(WithoutSlashes(objectName));
    std::string numberName;
    if (number >= 1) {
        char buffer[16];
        // Padded to five digits, so 544 becomes "00544". A longer number keeps all its digits, and
        // 16 characters hold any int.
        std::snprintf(buffer, sizeof buffer, "%05d", number);
        numberName = buffer;
    }
    const std::filesystem::path folder = std::filesystem::path(bundleDirectory()) / parent / directory;
    if (!numberName.empty() && IsRegularFile(folder / (numberName + "." + extension)))
        return numberName + "." + extension;
    if (!name.empty() && IsRegularFile(folder / (name + "." + extension))) return name + "." + extension;
    std::error_code error;
    // A missing folder sets the error, which ends the loop with no result. Directory order is
    // unspecified, so each name should appear in one file.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        const std::string stem = it->path().stem().string();
        size_t start = 0;
        // A stem such as "M31, NGC 224" is split into "M31" and "NGC 224". Without a further comma
        // the piece runs to the end of the stem, and start then passes its size, which ends the
        // loop.
        while (start <= stem.size()) {
            const size_t comma = std::min(stem.find(',', start), stem.size());
            const std::string piece = Trimmed(stem.substr(start, comma - start));
            // Empty pieces are skipped because numberName is empty for objects without a number
            // and would match them.
            if (!piece.empty() && (piece == numberName || piece == name)) return file;
            start = comma + 1;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ObjectInfoViewController::bundleFileForDesignation(const std::string& designation,
                                                                              const std::string& directory,
                                                                              const std::string& extension)
{
    const auto file =
        findFilenameForObject_number_inDirectory_parentDirectory_extension(designation, 0, directory, "", extension);
    if (!file) return std::nullopt;
    return (std::filesystem::path(bundleDirectory()) / directory / *file).string();
}

void ObjectInfoViewController::findDescription(CSkyChart* sky, CSkyObject* object)
{
    descriptionPage_ = -1;
    descriptionAddress_.clear();
    descriptionSource_.clear();
    descriptionSheetPath_.clear();
    // Makes any page still being prepared for the previous object out of date, even when this
    // object turns out to have no page of its own.
    descriptionGeneration_++;
    pronunciationText_.clear();
    pronunciationBtn_->setText(QString());
    descriptionWebView_->clear();
    const std::string bundle = bundleDirectory();
    const auto pronunciations = ReadCSV(bundle + "/Pronunciations/Pronunciations.csv");
    const std::string base = "SkyInfo/" + kit::Utility::resourceDirForLocale() + "/";
    const int type = CSkyObject::getType(object);
    const std::string kind = descriptionFolderForType(type);
    // Zero for everything but satellites, and for a satellite that does not convert, which leaves
    // the search to names alone.
    const int number = type == kSatelliteType ? int(AsSatellite(object) ? AsSatellite(object)->getNumber() : 0) : 0;
    char* names = DescriptionNameBuffers();
    // Capped at the number of slots, in case the engine reports more names than the buffers hold.
    const int count =
        std::min(kNameCount, sky->objectInfo().getObjectDesignations(object, names, kNameCount, kNameSize));
    if (count <= 0) return;
    std::string descriptionPath;
    std::string fallbackPage;
    bool pronunciationFound = false;
    // Names are tried in the engine's order, so an earlier name wins. The loop runs on until both
    // the pronunciation and the file are found, or the names run out.
    for (int i = 0; i < count && !(pronunciationFound && !descriptionPath.empty()); i++) {
        const std::string name = WithoutSlashes(names + i * kNameSize);
        if (name.empty()) continue;
        if (!pronunciationFound) {
            for (const auto& row : pronunciations) {
                // The name need only occur within the first column, so a cell listing several
                // names answers to each of them. The first matching row wins.
                if (row.size() < 2 || row[0].find(name) == std::string::npos) continue;
                pronunciationText_ = QString::fromStdString(row[1]);
                pronunciationBtn_->setText(QStringLiteral("( %1 )").arg(pronunciationText_));
                QFont font = pronunciationBtn_->font();
                font.setUnderline(pronunciationBtn_->isEnabled());
                pronunciationBtn_->setFont(font);
                pronunciationFound = true;
                break;
            }
        }
        if (!descriptionPath.empty()) continue;
        const auto file =
            findFilenameForObject_number_inDirectory_parentDirectory_extension(name, number, kind, base, "html");
        if (file) {
            const std::filesystem::path path = std::filesystem::path(bundle) / base / kind / *file;
            if (IsRegularFile(path)) descriptionPath = path.string();
        } else {
            std::vector<char> page(kPageSize, 0);
            // The engine's page is kept as a spare and is used when no name leads to a file.
            if (sky->objectInfo().buildObjectInfoHTML(object, page.data(), page.size(),
                                                      kit::AppTheme::isNightVision()) != 0)
                fallbackPage.assign(page.data());
        }
    }
    const QString skyInfo = QString::fromStdString(bundle + "/SkyInfo");
    descriptionWebView_->setSearchPaths({skyInfo});
    if (!descriptionPath.empty()) {
        // The description takes a page number only when there is something to show. Otherwise
        // descriptionPage_ stays at -1.
        descriptionPage_ = numPages_++;
        const QString sheet = kit::AppTheme::isNightVision() ? "NightVision" : "Onyx";
        const QString sheetPath = skyInfo + "/" + sheet + ".css";
        // The folder is percent-encoded with its slashes kept, so "/My Sky/SkyInfo" is written as
        // "/My%20Sky/SkyInfo" in the query.
        descriptionAddress_ = QUrl::fromLocalFile(QString::fromStdString(descriptionPath)).toString() +
                              "?cssfile=" + QString::fromUtf8(QUrl::toPercentEncoding(skyInfo, "/")) + "/" + sheet +
                              ".css";
        // The page's style sheet is the theme's sheet of the description folder.
        descriptionSheetPath_ = sheetPath;
        showDescription(QString::fromStdString(descriptionPath), {});
    } else if (!fallbackPage.empty()) {
        descriptionPage_ = numPages_++;
        showDescription({}, std::move(fallbackPage));
    }
}

void ObjectInfoViewController::showDescription(const QString& path, std::string html, const QString& fragment)
{
    // Each request takes a new number and the callback compares it, so of several pages asked for
    // in quick succession only the last is shown.
    const unsigned generation = ++descriptionGeneration_;
    descriptionSource_ = path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
    // The closing slash matters: without it, relative links on the engine's page would resolve
    // against the bundle instead of its SkyInfo folder.
    const QUrl base = path.isEmpty() ? QUrl::fromLocalFile(QString::fromStdString(bundleDirectory() + "/SkyInfo/"))
                                     : descriptionSource_;
    QStringList sheets;
    if (!descriptionSheetPath_.isEmpty()) sheets.push_back(descriptionSheetPath_);
    tonight::SanitiseInBackground(this, {path, std::move(html), sheets},
                                  [this, generation, base, fragment](const tonight::SanitisedPage& page) {
                                      if (generation != descriptionGeneration_) return;
                                      // The style sheet has to be set before setHtml, since a text
                                      // document applies it to HTML set afterwards, not to what it
                                      // already holds. The anchor can be found once the HTML is
                                      // in.
                                      descriptionWebView_->document()->setDefaultStyleSheet(page.sheet);
                                      descriptionWebView_->document()->setBaseUrl(base);
                                      descriptionWebView_->setHtml(page.html);
                                      if (!fragment.isEmpty()) descriptionWebView_->scrollToAnchor(fragment);
                                  });
}

// True means that a page of the description folder was opened here. Everything else gives false,
// including web links passed to the opener and pictures passed to the viewer.
bool ObjectInfoViewController::webView_decidePolicyForNavigationAction(const QUrl& link)
{
    const QUrl base = descriptionSource_.isValid()
                          ? descriptionSource_
                          : QUrl::fromLocalFile(QString::fromStdString(bundleDirectory() + "/SkyInfo/"));
    const QUrl url = link.isRelative() ? base.resolved(link) : link;
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https") {
        URLOpener()(url);
        return false;
    }
    if (!url.isLocalFile()) return false;
    // Only files of the description folder are opened here.
    const QString skyInfo = QFileInfo(QString::fromStdString(bundleDirectory() + "/SkyInfo")).canonicalFilePath();
    // The canonical path resolves symbolic links and "..", and is empty for a file that does not
    // exist.
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // The slash added to the folder keeps a neighbour such as "SkyInfo2" from passing as part of
    // it.
    if (skyInfo.isEmpty() || path.isEmpty() || !path.startsWith(skyInfo + "/")) return false;
    if (QFileInfo(path).suffix().compare("jpg", Qt::CaseInsensitive) == 0) {
        const QImage picture(path);
        if (!picture.isNull() && ImageViewer()) ImageViewer()(picture);
        return false;
    }
    // The linked page becomes the new source, so its own relative links resolve against it, and it
    // keeps the style sheet chosen by findDescription.
    showDescription(path, {}, url.fragment());
    return true;
}

}  // namespace info
