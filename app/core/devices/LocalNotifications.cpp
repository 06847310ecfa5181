/*
 * Schedules notifications for rising objects, satellite flares, sky events and the stages of solar
 * eclipses, and reacts when one is shown or opened. Each request passes fireDateIsOk() first,
 * which drops past dates and quiet hours. A request's userInfo carries what is needed later: the
 * object's fields, whether to show it while the program is active, an eclipse flag and a sound
 * file name. The eclipse flag splits the pending requests in two groups, so that renewing one
 * group leaves the other alone. The notification centre holds the pending requests; no list of
 * them is kept here.
 */
#include "LocalNotifications.h"

#include "CSkyChart.h"
#include "EngineStrings.h"
#include "ObserverSky.h"
#include "ObserverState.h"
#include "Paths.h"
#include "RunLoop.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <QUuid>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace app {

namespace {

// Bits tested in an event's type (the category) and subType (the kinds), so one event can carry
// more than one kind.
constexpr uint64_t kEclipseCategory = 0x01;
constexpr uint64_t kPartialSolar = 0x08, kTotalSolar = 0x10, kAnnularSolar = 0x20, kHybridSolar = 0x40;
// kPlanetRows is also the size of the row buffer shared with the satellites, so kSatelliteRows
// must not exceed it.
constexpr int kPlanetRows = 10, kSatelliteRows = 6;
constexpr int kSpacecraftType = 32, kEarthSatelliteType = 35;
constexpr double kFlareWarningMinutes = 3;
constexpr double kSoonSeconds = 10;
constexpr const char* kEclipseKey = "isASolarEclipseNotification";
constexpr const char* kCustomAudioKey = "customNotificationAudio";

enum class KindLocalNotifications { None, Total, Hybrid, Annular, Partial };

// The eclipse's kind for texts and sounds: total, hybrid, annular, partial in that order.
KindLocalNotifications KindOf(const SkyEvent& event)
{
    if (!(event.type & kEclipseCategory)) return KindLocalNotifications::None;
    // The order decides when several bits are set: subType 0x18 holds the total and the partial
    // bit and counts as Total.
    if (event.subType & kTotalSolar) return KindLocalNotifications::Total;
    if (event.subType & kHybridSolar) return KindLocalNotifications::Hybrid;
    if (event.subType & kAnnularSolar) return KindLocalNotifications::Annular;
    if (event.subType & kPartialSolar) return KindLocalNotifications::Partial;
    return KindLocalNotifications::None;
}

// Stages run from 0 (start) through 2 (maximum) to 4 (end). The callers take an infinite time to
// mean that the event has no such moment.
double StageTime(const SkyEvent& event, int stage)
{
    switch (stage) {
    case 0: return event.jdStart;
    case 1: return event.jdStartTotal;
    case 2: return event.jdMax;
    case 3: return event.jdEndTotal;
    default: return event.jdEnd;
    }
}

// Minutes since local midnight of a date (seconds since 1970) in the system's time zone.
int LocalMinuteOfDay(double date)
{
    // floor() rounds dates before 1970 down to the earlier second, where a plain cast would round
    // towards zero.
    const time_t seconds = static_cast<time_t>(std::floor(date));
    struct tm local {};
    localtime_r(&seconds, &local);
    // 22:30 gives 22 * 60 + 30 = 1350.
    return local.tm_hour * 60 + local.tm_min;
}

std::string NewIdentifier() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

bool IsSatelliteRow(const BasicObjectInfo& row)
{
    return row.objectID.type == kSpacecraftType || row.objectID.type == kEarthSatelliteType;
}

// The format must hold exactly one %s; text beyond 511 characters is cut off.
std::string FormatLocalNotifications(const char* format, const char* a)
{
    char text[512];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

}  // namespace

LocalNotifications::LocalNotifications(dev::UserNotificationCenter& center, fnd::UserDefaults& defaults, Hooks hooks)
    : center_(center), defaults_(defaults), hooks_(std::move(hooks))
{
    // Whether the folder was left empty is remembered before it is filled in, because
    // playCustomAudio() looks files up differently in the program's own bundle.
    ownResources_ = hooks_.resourceFolder.empty();
    if (ownResources_) hooks_.resourceFolder = fnd::Paths::bundleDirectory();
}

LocalNotifications::~LocalNotifications()
{
    // Another object may have become the delegate since; only our own registration is undone.
    if (center_.delegate() == this) center_.setDelegate(nullptr);
}

void LocalNotifications::registerDefaults(fnd::UserDefaults& defaults)
{
    // The quiet hours' defaults: 22:00 and 08:00 on 1 January 2016 in the local time zone.
    auto localTime = [](int hour) {
        struct tm t {};
        t.tm_year = 2016 - 1900;
        t.tm_mday = 1;
        t.tm_hour = hour;
        // A negative value lets mktime work out whether summer time applies on that date. Only the
        // hour and minute of the result matter later, as fireDateIsOk() compares minutes of the
        // day.
        t.tm_isdst = -1;
        return double(mktime(&t));
    };
    defaults.registerDefaults({
        {"ShowPlanetNotiications", false},
        {"ShowSatelliteNotiications", true},
        {"DoNotDisturb", true},
        {"DoNotDisturbStart", localTime(22)},
        {"DoNotDisturbEnd", localTime(8)},
        {"AllowMarketingNotifications", true},
    });
}

// The main run loop's clock is the time base for scheduling and for the check on past dates, so
// both agree on what now is.
double LocalNotifications::now() const { return fnd::RunLoop::main().date(); }

void LocalNotifications::registerForUserNotifications(long long launchCount)
{
    // After a refusal not even the delegate is set. Otherwise the delegate is set from the first
    // launch on, but permission is asked only from the second, when launchCount reaches 2.
    if (center_.authorizationStatus() == dev::UserNotificationCenter::Authorization::Denied) return;
    center_.setDelegate(this);
    if (launchCount < 2) return;
    center_.requestAuthorization([](bool, const fnd::Error* error) {
        if (error)
            std::fprintf(stderr, "Error getting local notifications authorization: %s\n", error->description().c_str());
    });
}

int LocalNotifications::FillRowsFromChart(CSkyChart& chart, bool planets, double julianDate, BasicObjectInfo* rows,
                                          int capacity)
{
    // The rows are computed on a separate sky, built from the chart's observer state moved to
    // julianDate, so a day other than the chart's can be asked for.
    ObserverSky sky(ObserverState(chart.mechanics()).at(julianDate));
    ObjectInfoSettings settings = chart.objectInfoSettings();
    settings.recompute = true;
    CObjectInfo info(&sky.mechanics(), settings);
    return planets ? info.fillNotificationObjectsInfo(rows, capacity) : info.fillSatellitePassInfo(rows, capacity);
}

void LocalNotifications::setUpLocalNotifications()
{
    std::vector<std::string> objectNotifications;
    // A request without the eclipse key counts as false and is collected here. That includes the
    // requests of simple sky events, which carry no such key.
    for (const dev::NotificationRequest& request : center_.pendingNotificationRequests())
        if (request.userInfo.value(kEclipseKey, false) != true) objectNotifications.push_back(request.identifier);
    if (!objectNotifications.empty()) center_.removePendingNotificationRequests(objectNotifications);
    // The old requests are removed before this check and the one on the settings, so they go even
    // when permission was withdrawn or both kinds were switched off.
    if (center_.authorizationStatus() != dev::UserNotificationCenter::Authorization::Authorized) return;

    const bool planets = defaults_.boolForKey("ShowPlanetNotiications");
    const bool satellites = defaults_.boolForKey("ShowSatelliteNotiications");
    if ((!planets && !satellites) || !hooks_.fillRows) return;
    // One buffer serves all three fills; each set of rows is turned into requests before the next
    // fill overwrites it.
    BasicObjectInfo rows[kPlanetRows];
    const double today = kit::Utility::JulianDateFromNSDate(now());
    if (planets) setUpLocalNotificationsFor(rows, hooks_.fillRows(true, today, rows, kPlanetRows));
    if (satellites) setUpLocalNotificationsFor(rows, hooks_.fillRows(false, today, rows, kSatelliteRows));
    // Planets are also scheduled for one day later, so a planet whose rise today has already
    // passed still gets a notice for its next one.
    if (planets) setUpLocalNotificationsFor(rows, hooks_.fillRows(true, today + 1, rows, kPlanetRows));
}

void LocalNotifications::setUpLocalNotificationsFor(const BasicObjectInfo* rows, int count)
{
    // A null rows pointer or a count of zero or less schedules nothing.
    for (int i = 0; rows && i < count; i++) {
        const BasicObjectInfo& row = rows[i];
        const char* name = row.objectID.name;
        const bool satellite = IsSatelliteRow(row);
        // Only the first seven characters are compared, so any satellite whose name begins this
        // way is treated as a flare. It gets no rising notice, even when its flare date is
        // refused.
        if (satellite && std::strncmp(name, "IRIDIUM", 7) == 0) {
            // Julian dates count days of 1440 minutes, so 3 / 1440 moves the notice 180 seconds
            // before the flare.
            const auto date = kit::Utility::NSDateFromJulianDate(row.flareJD - kFlareWarningMinutes / 1440.0);
            char body[512];
            std::snprintf(body, sizeof body, "%s will flare in %.0f minutes at azimuth %s and altitude %s", name,
                          kFlareWarningMinutes, row.flareazm, row.flarealt);
            if (fireDateIsOk(date))
                setUpLocalNotificationForObject(&row.objectID, date,
                                                FormatLocalNotifications("%s About to Flare", name), body, true);
        } else if (row.rise[0] != '\0') {
            // An empty rise text means there is no rise to announce. Satellites are shown even
            // while the program is active, planets are not, hence the last argument.
            const auto date = kit::Utility::NSDateFromJulianDate(row.riseJD);
            if (fireDateIsOk(date))
                setUpLocalNotificationForObject(&row.objectID, date, FormatLocalNotifications("%s Rising", name),
                                                FormatLocalNotifications("%s is currently rising.", name), satellite);
        }
    }
}

void LocalNotifications::setUpLocalNotificationsForEvents(const std::vector<SkyEvent>* events)
{
    if (!events) return;
    for (const SkyEvent& event : *events) setUpLocalNotificationsForEvent(event);
}

void LocalNotifications::setUpLocalNotificationsForEvent(const SkyEvent& event, bool test)
{
    if (isSolarEclipse(event)) {
        // Pending eclipse requests go first, so setting up the same eclipse again leaves no
        // duplicates.
        cancelLocalNotificationsForSolarEclipses();
        setUpLocalNotificationForSolarEclipseEvent(event, test);
    } else {
        setUpLocalNotificationForSimpleObjectEvent(event);
    }
}

void LocalNotifications::setUpLocalNotificationForSimpleObjectEvent(const SkyEvent& event)
{
    // An event without objects has nothing to select when opened: it is not scheduled.
    if (event.skyObjectIds.empty()) return;
    // The maximum is preferred, then the start, then the end. An event with an infinite maximum
    // and a finite start is announced at its start; with all three infinite it is not scheduled.
    double jd = event.jdMax;
    if (std::isinf(jd)) jd = event.jdStart;
    if (std::isinf(jd)) jd = event.jdEnd;
    if (std::isinf(jd)) return;
    const auto date = kit::Utility::NSDateFromJulianDate(jd);
    if (fireDateIsOk(date))
        setUpLocalNotificationForObject(&event.skyObjectIds.front(), date, event.description, event.timeStr, true);
}

// Makes up to ten requests: for each of the five stages one shortly before (type 0) and one at the
// moment itself (type 1). Returns the identifiers of those added, or nothing when every one was
// skipped.
std::optional<std::vector<std::string>> LocalNotifications::setUpLocalNotificationForSolarEclipseEvent(
    const SkyEvent& event, bool test)
{
    std::optional<std::vector<std::string>> added;
    // Read once, so that the test notices keep their fixed spacing however long the loop takes.
    const double callTime = now();
    SkyObjectID sun{};
    MakeSunSkyObjectID(&sun);
    for (int stage = 0; stage <= 4; stage++) {
        const double time = StageTime(event, stage);
        if (std::isinf(time)) continue;
        for (int type = 0; type <= 1; type++) {
            std::optional<double> date;
            // A test replaces the real times with a quick sequence: stage 0 comes 10 and 20
            // seconds after the call, stage 2 after 70 and 80, stage 4 after 130 and 140. Stages
            // with an infinite time are still left out, and quiet hours still apply.
            if (test)
                date = callTime + (type == 0 ? 10 : 20) + 30.0 * stage;
            else if (auto at = kit::Utility::NSDateFromJulianDate(time))
                date = *at - (type == 0 ? kSoonSeconds : 0);
            // When the Julian date could not be converted, date is still empty and is refused
            // here, so it can be dereferenced below.
            if (!fireDateIsOk(date)) continue;
            dev::NotificationRequest request;
            request.identifier = NewIdentifier();
            request.fireDate = *date;
            request.title = (test ? "TEST " : "") + notificationTitleForEvent(event, stage, type);
            request.body = (test ? "TEST " : "") + notificationBodyForEvent(event, stage, type);
            request.timeSensitive = true;
            request.relevanceScore = 1.0;
            const std::string icon = notificationIconForEvent(event, stage, type);
            if (!icon.empty()) request.attachmentPath = fnd::Paths::join(hooks_.resourceFolder, icon);
            // This assigns the whole object, so the flags and the sound name must be added after
            // it. The Sun's fields make the opened notice select the Sun.
            request.userInfo = userInfoForObject(sun);
            request.userInfo["showWhenActive"] = true;
            request.userInfo[kEclipseKey] = true;
            const std::string audio = descriptionSoundFileNameForEvent(event, stage, type);
            if (!audio.empty()) request.userInfo[kCustomAudioKey] = audio;
            request.sound = notificationSoundFileNameForEvent(event, stage, type);
            if (!added) added.emplace();
            // The identifier has to be saved before the request is moved away in the next step.
            added->push_back(request.identifier);
            center_.addNotificationRequest(std::move(request));
        }
    }
    return added;
}

void LocalNotifications::setUpLocalNotificationForObject(const SkyObjectID* object, std::optional<double> fireDate,
                                                         const std::string& title, const std::string& body,
                                                         bool showEvenIfAppIsActive)
{
    if (!fireDate || !object) return;
    dev::NotificationRequest request;
    request.identifier = NewIdentifier();
    request.fireDate = *fireDate;
    request.title = title;
    request.body = body;
    if (hooks_.iconPathFor) {
        const std::string icon = hooks_.iconPathFor(*object);
        // A missing picture only costs the attachment; the notice is still scheduled.
        if (!icon.empty() && std::filesystem::exists(icon)) request.attachmentPath = icon;
    }
    request.userInfo = userInfoForObject(*object);
    request.userInfo["showWhenActive"] = showEvenIfAppIsActive;
    center_.addNotificationRequest(std::move(request));
}

// Accepts a date only if it is later than now and, with DoNotDisturb on, outside the quiet hours.
// The stored limits are full dates, but just their local time of day counts.
bool LocalNotifications::fireDateIsOk(std::optional<double> fireDate) const
{
    if (!fireDate || *fireDate <= now()) return false;
    const fnd::UserDefaults& defaults = defaults_;
    if (!defaults.boolForKey("DoNotDisturb")) return true;
    const int s = LocalMinuteOfDay(defaults.doubleForKey("DoNotDisturbStart"));
    const int e = LocalMinuteOfDay(defaults.doubleForKey("DoNotDisturbEnd"));
    const int f = LocalMinuteOfDay(*fireDate);
    // Quiet hours within one day, such as 13:00 to 15:00 (780 to 900), refuse 14:00 (840). The
    // limits themselves are allowed.
    if (s < e) return !(s < f && f < e);
    // Here the quiet hours run over midnight. With 22:00 to 08:00 (1320 and 480), 23:00 (1380) is
    // refused for being after the start and 02:00 (120) for being before the end, while noon (720)
    // passes.
    return !(f > s || f < e);
}

bool LocalNotifications::isSolarEclipse(const SkyEvent& event)
{
    // Both the category and one of the kinds are needed; an eclipse-category event without any of
    // these bits is scheduled as a simple event instead.
    return (event.type & kEclipseCategory) &&
           (event.subType & (kPartialSolar | kTotalSolar | kAnnularSolar | kHybridSolar));
}

std::string LocalNotifications::notificationTitleForEvent(const SkyEvent& event, int, int)
{
    switch (KindOf(event)) {
    case KindLocalNotifications::Total: return "Total Solar Eclipse";
    case KindLocalNotifications::Hybrid: return "Hybrid Solar Eclipse";
    case KindLocalNotifications::Annular: return "Annular Solar Eclipse";
    case KindLocalNotifications::Partial: return "Partial Solar Eclipse";
    case KindLocalNotifications::None: break;
    }
    return {};
}

std::string LocalNotifications::notificationBodyForEvent(const SkyEvent& event, int stage, int type)
{
    // Indexed by stage, then by type: 0 for soon, 1 for now. The range check below must stay ahead
    // of the lookup.
    static const char* const kBodies[5][2] = {
        {"Partial Eclipse Starting Soon", "Partial Eclipse Starting Now"},
        {"Eclipse Begins Soon", "Eclipse Begins Now"},
        {"Maximum Eclipse Soon", "Maximum Eclipse Now"},
        {"Eclipse Ending Soon", "Eclipse Ending Now."},
        {"Partial Eclipse Ending Soon", "Partial Eclipse Ending Now."},
    };
    if (KindOf(event) == KindLocalNotifications::None || stage < 0 || stage > 4 || type < 0 || type > 1) return {};
    return kBodies[stage][type];
}

std::string LocalNotifications::descriptionSoundFileNameForEvent(const SkyEvent& event, int stage, int type)
{
    // [stage][soon, now] for total, annular and partial eclipses; hybrid ones have none.
    static const char* const kTotal[5][2] = {
        {"1-CountdownToStartOfPartialEclipse.caf", "1-StartOfPartialEclipse.caf"},
        {"2-CountdownToStartOfTotalEclipse.caf", "2-StartOfTotalEclipse.caf"},
        {"3-CountdownToMaximumEclipse.caf", "3-MaximumTotalEclipse.caf"},
        {"4-CountdownToEndOfTotalEclipse.caf", "4-EndOfTotalEclipse.caf"},
        {"5-CountdownToEndOfPartialEclipse.caf", "5-EndOfPartialEclipse.caf"},
    };
    static const char* const kAnnular[5][2] = {
        {"1-CountdownToStartOfPartialEclipse.caf", "1-StartOfPartialEclipse.caf"},
        {"2-CountdownToStartOfAnnularEclipse.caf", "2-StartOfAnnularEclipse.caf"},
        {"3-CountdownToMaximumEclipse.caf", "3-MaximumAnnularEclipse.caf"},
        {"4-CountdownToEndOfAnnularEclipse.caf", "4-EndOfAnnularEclipse.caf"},
        {"5-CountdownToEndOfPartialEclipse.caf", "5-EndOfPartialEclipse.caf"},
    };
    // The null entries are the stages between the outer contacts and the maximum, for which a
    // partial eclipse has no recording.
    static const char* const kPartial[5][2] = {
        {"1-CountdownToStartOfPartialEclipse.caf", "1-StartOfPartialEclipse.caf"},
        {nullptr, nullptr},
        {"Tone.caf", "Tone.caf"},
        {nullptr, nullptr},
        {"5-CountdownToEndOfPartialEclipse.caf", "5-EndOfPartialEclipse.caf"},
    };
    if (stage < 0 || stage > 4 || type < 0 || type > 1) return {};
    const char* name = nullptr;
    switch (KindOf(event)) {
    case KindLocalNotifications::Total: name = kTotal[stage][type]; break;
    case KindLocalNotifications::Annular: name = kAnnular[stage][type]; break;
    case KindLocalNotifications::Partial: name = kPartial[stage][type]; break;
    case KindLocalNotifications::Hybrid:
    case KindLocalNotifications::None: break;
    }
    // A null name must become an empty string here, as a std::string cannot be built from a null
    // pointer. Callers take empty to mean no sound file.
    return name ? name : "";
}

std::string LocalNotifications::notificationSoundFileNameForEvent(const SkyEvent& event, int stage, int type)
{
    const KindLocalNotifications kind = KindOf(event);
    if (kind == KindLocalNotifications::None) return {};
    // At the moment itself the system sound is the short tone, and the spoken file travels
    // separately in userInfo. The notice before it uses the countdown file as its sound; a hybrid
    // eclipse has none, so its early notice gets an empty name.
    if (type == 1) return "Tone.caf";
    return descriptionSoundFileNameForEvent(event, stage, type);
}

std::string LocalNotifications::notificationIconForEvent(const SkyEvent& event, int stage, int)
{
    if (!(event.type & kEclipseCategory) || stage < 0 || stage > 4) return {};
    if (event.subType & kPartialSolar) {
        // A partial eclipse has pictures for the first and last contact only; its other stages go
        // without an attachment.
        if (stage == 0) return "01-Eclipse-FirstContact.png";
        if (stage == 4) return "05-Eclipse-LastContact.png";
        return {};
    }
    static const char* const kPictures[5] = {"01-Eclipse-FirstContact.png", "02-Eclipse-Annular-Starting.png",
                                             "03-Eclipse-Annular-Maximum.png", "04-Eclipse-Annular-Ending.png",
                                             "05-Eclipse-LastContact.png"};
    // The kind is checked again because the category bit alone does not make a solar eclipse.
    return KindOf(event) == KindLocalNotifications::None ? std::string() : kPictures[stage];
}

std::vector<std::string> LocalNotifications::pendingEclipseIdentifiers() const
{
    std::vector<std::string> eclipses;
    // Only a stored true counts; a request without the key falls back to false and is passed over.
    for (const dev::NotificationRequest& request : center_.pendingNotificationRequests())
        if (request.userInfo.value(kEclipseKey, false) == true) eclipses.push_back(request.identifier);
    return eclipses;
}

bool LocalNotifications::hasPendingLocalNotificationsForSolarEclipses() const
{
    return !pendingEclipseIdentifiers().empty();
}

void LocalNotifications::cancelLocalNotificationsForSolarEclipses()
{
    const std::vector<std::string> eclipses = pendingEclipseIdentifiers();
    if (!eclipses.empty()) center_.removePendingNotificationRequests(eclipses);
}

dev::PresentationOptions LocalNotifications::willPresentNotification(const dev::NotificationRequest& request)
{
    dev::PresentationOptions options;
    const auto flag = request.userInfo.find("showWhenActive");
    // A request without the flag is shown; one with the flag is shown only if it is true. The
    // sound below is chosen either way.
    options.banner = options.list = flag == request.userInfo.end() || *flag == true;
    // Custom audio is played here through the hook, so options.sound is not set and the system's
    // sound does not play over it. A request with neither custom audio nor a sound gets the
    // interface sound.
    if (request.userInfo.contains(kCustomAudioKey))
        playCustomAudio(request.userInfo);
    else if (!request.sound.empty())
        options.sound = true;
    else if (hooks_.playInterfaceSound)
        hooks_.playInterfaceSound("LocalNotification.mp3", 1.0f);
    return options;
}

void LocalNotifications::executeLocalNotification(const dev::NotificationRequest& request)
{
    // Selecting needs both a readable object and the hook. The audio that follows depends on
    // neither, so it plays even if the object cannot be restored.
    if (const auto object = objectFromUserInfo(request.userInfo); object && hooks_.selectAndCenterObject)
        hooks_.selectAndCenterObject(*object);
    playCustomAudio(request.userInfo);
}

void LocalNotifications::playCustomAudio(const nlohmann::json& userInfo)
{
    const auto audio = userInfo.find(kCustomAudioKey);
    // A missing or non-string entry is normal for requests without custom audio and ends quietly,
    // before get() could throw on a wrong type.
    if (audio == userInfo.end() || !audio->is_string() || !hooks_.playSoundAtPath) return;
    // Only a file of the bundle's top folder: a name that leads elsewhere is ignored.
    const std::string name = audio->get<std::string>();
    if (!fnd::Paths::isSafeFileName(name)) return;
    // The program's own bundle may have the file from the build (the tone).
    hooks_.playSoundAtPath(
        ownResources_ ? fnd::Paths::bundleFilePath(name) : fnd::Paths::join(hooks_.resourceFolder, name), 1.0f, true);
}

nlohmann::json LocalNotifications::userInfoForObject(const SkyObjectID& object)
{
    // The name may fill its array without a closing zero. The extra zeroed byte guarantees one, so
    // the string below ends in time.
    char name[sizeof object.name + 1] = {};
    std::memcpy(name, object.name, sizeof object.name);
    return {{"file", std::to_string(object.file)},
            {"region", std::to_string(object.region)},
            {"index", std::to_string(object.index)},
            {"catnum", std::to_string(object.catalogNumber)},
            {"name", std::string(name)}};
}

// Reads back what userInfoForObject() wrote. File, region and index are required; without any of
// them there is no object, while a missing catalogue number becomes 0 and a missing name stays
// empty.
std::optional<SkyObjectID> LocalNotifications::objectFromUserInfo(const nlohmann::json& userInfo)
{
    auto number = [&](const char* key) -> std::optional<long long> {
        const auto value = userInfo.find(key);
        if (value == userInfo.end()) return std::nullopt;
        // Plain integers are accepted besides the strings that userInfoForObject() writes.
        if (value->is_number_integer()) return value->get<long long>();
        if (!value->is_string()) return std::nullopt;
        const std::string text = value->get<std::string>();
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an older value would
        // be mistaken for a failure.
        errno = 0;
        const long long parsed = std::strtoll(text.c_str(), &end, 10);
        // The whole text must be a number: "12a" stops at the letter and is refused, as are an
        // empty text and a value out of range.
        if (text.empty() || *end != '\0' || errno == ERANGE) return std::nullopt;
        return parsed;
    };
    const auto file = number("file"), region = number("region"), index = number("index");
    if (!file || !region || !index) return std::nullopt;
    SkyObjectID id{};
    id.file = static_cast<uint16_t>(*file);
    id.region = static_cast<uint32_t>(*region);
    id.index = static_cast<uint16_t>(*index);
    id.catalogNumber = number("catnum").value_or(0);
    const auto name = userInfo.find("name");
    if (name != userInfo.end() && name->is_string())
        SafeStrCopy(id.name, name->get<std::string>().c_str(), sizeof id.name);
    return id;
}

}  // namespace app
