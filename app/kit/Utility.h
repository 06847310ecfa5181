// The class operations every screen shares: recolouring of widget trees, the application's
// folders and small file tasks, the sky-survey image cache, Julian dates and time texts, names and
// numbers, alerts and their actions, the window and screen on top, widget-tree helpers and the
// pictures of catalogue objects.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SkyObjectID.h"

class QAction;
class QWidget;
class CObjectInfo;
class CSkyChart;
class CSkyObject;

namespace fnd {
class UserDefaults;
}

namespace kit {

class KVAlertController;
class KVTableViewCell;

// One file of a folder listing, as the cache flush orders them.
struct FileData {
    std::string filename;
    double fileModificationTime = 0;  // seconds since 1970
    long long fileSize = 0;
    bool compareOldest(const FileData& other) const { return fileModificationTime < other.fileModificationTime; }
    bool compareYoungest(const FileData& other) const { return other.fileModificationTime < fileModificationTime; }
};

class Utility {
public:
    Utility() = delete;

    // --- Recolouring of widget trees (depth first, in child order) ---------------------------
    // Runs colorize on the colours of every themed control below view.
    static void colorizeSubviewsOf(QWidget* view);
    // Labels get the text colour; check boxes (switches) are not entered.
    static void setUILabelsOf_textColor(QWidget* view, const QColor& color);
    // Text fields get the colour as their caret and selection tint; other children go through
    // setUILabelsOf_textColor.
    static void setTextTintColor_tintColor(QWidget* view, const QColor& color);
    // Red, green and blue halved, alpha kept.
    static QColor darkerColor(const QColor& color);

    // --- Folders and files --------------------------------------------------------------------
    static std::string cachesDirectory();
    static std::string documentsDirectoryForLocalStorage();
    static std::string documentsDirectory();
    static std::optional<std::string> localSkyDataDirectory();
    static std::optional<std::string> localSkyImagesDirectory();
    static std::string documentResourcePath(const std::string& name);
    static std::string temporaryFilePath();
    static std::optional<std::string> readStringFromPath(const std::string& path);
    static bool writeString_toPath(const std::string& text, const std::string& path);
    // The path itself when free, else the first free of base-1.ext .. base-999.ext.
    static std::optional<std::string> makePathUnique(const std::string& path);
    static std::string makeNameFileSystemSafe(const std::string& name);
    static bool isNameFileSystemSafe(const std::string& name);
    // Removes ".gif" files of the sky-survey cache folder (DSSCacheDirectory, nothing else in
    // Caches), oldest (or youngest) first by modification time, until the rest fits in the
    // store's "DSSCacheSize" megabytes; true when the folder was over its limit.
    static bool flushDSSCache(const fnd::UserDefaults& defaults, bool oldestFirst);
    // Moves every file of source into the same place under target (parents before children),
    // replacing what is there; folders are created. With an error slot the merge stops at the
    // first failure and reports it there; without one it goes on past failures.
    static void mergeContentsOfPath_intoPath_setPreventBackupFlag(const std::string& source, const std::string& target,
                                                                  bool preventBackup, std::string* error);
    // Moves Caches/name over local sky data/name when it is cached; false when the move failed.
    static bool moveFromCachesToLocalSkyDataIfNeeded(const std::string& name);
    // Logs "date size path" for each entry of the folder, into subfolders when asked.
    static void listDir_recursively(const std::string& folder, bool recursively);
    static void listCachesDir();
    static void listDocumentsDir();

    // --- Time ---------------------------------------------------------------------------------
    // A date is seconds since 1970-01-01 00:00:00 UTC.
    static double currentTimeInSeconds();
    static std::string timestamp();
    static double JulianDateFromNSDate(double date);
    static std::optional<double> NSDateFromJulianDate(double julianDate);
    static bool isDate_equalToDate_withinTolerance(double date1, double date2, double tolerance);
    // "h:mm AM" on the twelve-hour clock, in local time.
    static std::string formatTime(double date);

    // --- Language, names and numbers ----------------------------------------------------------
    static std::string getPreferredSupportedLocale();
    static std::string getPreferredSupportedLanguageCode();
    static std::string resourceDirForLocale();
    static std::string decodeBayerString(const std::string& text);
    static std::string stringValueWithoutTrailingZeros_maxFractionalDigits(double value, int digits);
    static int findIndexFor_inArray_ofLength(int value, const int* array, int length);
    static bool validateEmail(const std::string& text);
    static bool isValidIPv4Address(const char* text);
    static bool isValidIPv6Address(const char* text);
    static bool isValidIPAddress(const char* text);
    static bool userLoggedIn() { return true; }

    // --- The chart ----------------------------------------------------------------------------
    // What the kit asks of the chart screen, which lies above it: the program sets these once.
    struct ChartHooks {
        std::function<CSkyChart*()> chart;  // the current chart, or null
        std::function<bool()> allowRotation;  // the chart settings' rotation switch
        std::function<int()> lastDeviceOrientation;  // 1 portrait, 2 upside down, 3 and 4 landscape
        bool tablet = true;  // a desktop window is a large screen
        // The names of the hooks left empty.
        std::vector<std::string> unset() const;
    };
    static void setChartHooks(ChartHooks hooks);
    // The hooks set now, and the names of those left empty.
    static ChartHooks installedChartHooks();
    // An object's designation and name joined by style: 1 "D - N", 2 "N - D", 3 D, 4 N.
    static std::string nameForObject_style(SkyObjectID object, int style);
    // The next rise or set (by flag) of the planet or moon of that number for the chart's
    // observer, or the crossing of a given altitude in degrees; none when it does not happen.
    static std::optional<double> riseSetFor_rtsFlag_alt(int32_t body, int16_t flag, double altitude);
    // The place and time zone of an observing site: degrees east and north, hours east of UTC.
    struct SiteClock {
        double longitude = 0, latitude = 0, timeZone = 0;
    };
    // The date and time of the chart's formats, at the chart's place or at the site's.
    static std::string formatLocalDateTime_forSite(double julianDate, const std::optional<SiteClock>& site);
    // All orientations when the chart allows rotation, else the chart's last device orientation.
    static int supportedInterfaceOrientations();

    // --- Network, device and credentials ------------------------------------------------------
    // Starts a query of the joined Wi-Fi network and returns the name remembered from the last
    // completed one (none at first, and when not joined).
    static std::optional<std::string> currentNetworkSSID();
    // The query behind currentNetworkSSID: it calls its completion, on any thread, with the name
    // or none. The default knows no network; the program asks NetworkManager.
    using SSIDQuery = std::function<void(std::function<void(std::optional<std::string>)>)>;
    static void setNetworkSSIDQuery(SSIDQuery query);
    // An identifier of this installation: made once, kept in the preferences, or given by the seam.
    static std::string deviceInstallUUID();
    static void setDeviceInstallUUIDProvider(std::function<std::string()> provider);
    // The user name goes to the defaults, the password to the secret store (never in clear).
    static void storeUsername_password(fnd::UserDefaults& defaults, const std::string& username,
                                       const std::string& password);
    static std::optional<std::string> storedPassword();
    // Wi-Fi passphrases in the secret store, one item per network.
    static bool savePassphrase_forSSID(const std::optional<std::string>& passphrase,
                                       const std::optional<std::string>& ssid);
    static std::optional<std::string> passphraseForSSID(const std::string& ssid);
    static void deletePassphraseForSSID(const std::string& ssid);

    // --- Alerts and actions -------------------------------------------------------------------
    static KVAlertController* makeAlertWithTitle_message(const QString& title, const QString& message);
    static KVAlertController* makeActionSheetWithTitle_message(const QString& title, const QString& message);
    using AlertHandler = std::function<void()>;
    static void addAlertAction_toAlert_handler(const QString& title, KVAlertController* alert, AlertHandler handler);
    static void addCancelAlertAction_toAlert_handler(const QString& title, KVAlertController* alert,
                                                     AlertHandler handler);
    static void addDestructiveAlertAction_toAlert_handler(const QString& title, KVAlertController* alert,
                                                          AlertHandler handler);
    // Shows the alert (window-modal) over the controller on top; null does nothing.
    static void showAlert(KVAlertController* alert);
    // An alert with one "OK" button, shown on the next pass of the main run loop; callable from
    // any thread.
    static void showAlertWithTitle_message(const QString& title, const QString& message);
    static void showAlertWithMessage(const QString& message);
    static void showAlertWithTitle_message_handler(const QString& title, const QString& message, AlertHandler handler);
    static void showUnrecognizedAlert();
    // The bar's close action: red in night vision, the default tint otherwise.
    static QAction* tintedDoneButtonWithTarget_action(QObject* target, std::function<void()> action);

    // --- Windows and controllers --------------------------------------------------------------
    static QWidget* activeWindow();
    // The controller on top of controller: presented dialogs first, then a navigation stack's
    // top screen, a tab's current page, a split container's detail column, or the first visible
    // child screen; the controller itself when nothing lies over it.
    static QWidget* topControllerFrom(QWidget* controller);
    // From any thread: off the main thread the lookup runs on the main run loop and waits.
    static QWidget* topMostController();
    static double screenScale();
    // The on-screen keyboard's window: a desktop has none, so none.
    static QWidget* keyboardWindow() { return nullptr; }
    // A menu action with the bundle image of that name as its icon (red in night vision); in
    // night vision the action is drawn red like a destructive one.
    static QAction* actionWithTitle_imageName_identifier_handler(const QString& title, const QString& imageName,
                                                                 const QString& identifier,
                                                                 std::function<void()> handler);

    // --- Widget-tree helpers ------------------------------------------------------------------
    static void setView_enabled(QWidget* view, bool enabled);
    static void setSubviewsOf_enabled(QWidget* view, bool enabled);
    // A row: the selection highlight only when enabled with a disclosure accessory (1 or 2),
    // the flag over its widgets, then the row's own setEnabled (its controls).
    static void setCell_enabled(KVTableViewCell* cell, bool enabled);
    // Text fields lose both input and their enabled state; other widgets pass it to their
    // children.
    static void setView_userInteractionEnabled(QWidget* view, bool enabled);
    static void setSubviewsOf_userInteractionEnabled(QWidget* view, bool enabled);
    // The kit's text-field look for every text field below view (check boxes are not entered).
    static void setUITextFieldsStyleOf(QWidget* view);
    // The dark (or light) keyboard look for every text field below view: its input palette.
    enum class KeyboardAppearance { kDefault = 0, kDark = 1, kLight = 2 };
    static void setUITextFieldsOf_keyboardAppearance(QWidget* view, KeyboardAppearance appearance);
    // Segmented controls' buttons below view get centred bold 14-point text.
    static void changeUISegmentFont(QWidget* view);
    static QWidget* findTextFirstResponder(QWidget* view);

    // --- Pictures of catalogue objects --------------------------------------------------------
    // The category folder of a type code ("Stars", "DeepSky", ...; empty: the parent itself).
    static std::string categoryFolderForType(int type);
    // The generic picture of a type code, or empty when the type has none.
    static std::string genericImageForType(int type);
    // The picture lookup from an object's names: the first existing bundle/parent/category/
    // name.jpg, then the Moon's phase picture, then the generic picture when allowed.
    static std::optional<std::string> imagePathForNames(const std::vector<std::string>& names, int type, bool isMoon,
                                                        const std::string& moonPhaseName, const std::string& parent,
                                                        bool allowGeneric);
    static std::optional<std::string> imagePathForCSkyObject_inParentFolder_allowGeneric(CObjectInfo& info,
                                                                                         CSkyObject* object,
                                                                                         const std::string& parent,
                                                                                         bool allowGeneric);
    static std::optional<std::string> iconPathForCSkyObject_allowGeneric(CObjectInfo& info, CSkyObject* object,
                                                                         bool allowGeneric);
    static std::optional<std::string> objectInfoImagePathForCSkyObject_allowGeneric(CObjectInfo& info,
                                                                                    CSkyObject* object,
                                                                                    bool allowGeneric);
    // The same bitmap with the scale that fits it into the widget's frame (by its relatively
    // longer side).
    static QImage getScaledImage_insideButton(const QImage& image, const QWidget& button);
    // A copy redrawn at scale 1 in the image's point size; the orientation changes nothing.
    static QImage rotate_andOrientation(const QImage& image, long long orientation);
    // A dark grey disc with the text over it, 256 points square; made once per text.
    static QImage makeGenericImage(const QString& text);
};

}  // namespace kit
