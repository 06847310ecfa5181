// The tonight lists: tonight's best objects, the visible planets and deep-sky objects and the
// phone-dock highlights, the tonight rows made from them; and the mission texts of spacecraft and
// the radio frequency groups of Earth satellites in the object information.
#include "BuiltInObjectTables.h"
#include "CObjectInfo.h"
#include "CPlanet.h"
#include "CSatellite.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "CSkyObject.h"
#include "EngineStrings.h"
#include "ObjectInfoRows.h"
#include "ObjectSearch.h"
#include "ObserverState.h"
#include "ResolvedSkyObject.h"
#include "RiseSetSearch.h"
#include "SkyConstants.h"
#include "SkyObjects.h"
#include "SpacecraftTrajectory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kCandidateCapacity = 384;  // the builders' local candidate array
// A loose cap on the ID array; the lists themselves cannot return more than kCandidateCapacity.
constexpr int kTonightRowsListSize = 1000;  // the lists the tonight rows are made from
constexpr double kTonightMinimumAltitude = 6.0 * kDegToRad;  // 6°
constexpr double kHighlightLowest = 20.0 * kDegToRad;  // 20°
constexpr double kHighlightHighest = 70.0 * kDegToRad;  // 70°

// Candidate IDs, at most kCandidateCapacity.
struct Candidates {
    // Sized in full from the start, so next() can be written through directly; count says how many
    // entries are valid.
    std::vector<SkyObjectID> ids = std::vector<SkyObjectID>(kCandidateCapacity);
    int count = 0;
    int room() const { return kCandidateCapacity - count; }
    // May be written to only while room() is above zero, and the entry counts only after count has
    // been raised.
    SkyObjectID* next() { return ids.data() + count; }
    // Appends what fits; the number appended.
    int add(const std::vector<SkyObjectID>& found)
    {
        // Whatever exceeds the room is dropped without a sign other than the smaller return value.
        const int n = std::min(static_cast<int>(found.size()), room());
        std::copy(found.begin(), found.begin() + n, next());
        count += n;
        return n;
    }
};

// The bright bodies of the solar-system file's root region (types planet to comet), at most 25:
// magnitude 7 at level 1, else 10.
void AddBrightSolarSystemBodies(CSkyMechanics* sky, CSkyDatabase* database, int level, Candidates& out)
{
    SearchQuery query;
    query.typeMin = kTypePlanet;
    query.typeMax = kTypeComet;
    query.magnitudeMax = level == 1 ? 7.0f : 10.0f;
    query.regionMin = query.regionMax = 0;
    out.add(SearchCatalogFile(*database, query, ObserverState(*sky), kSolarSystemFile, std::min(25, out.room())));
}

// The object a catalogue-number search of a table row finds in the stars file (star types) or the
// deep-sky file (deep-sky types); false when the row has another type or nothing is found.
bool AddTableObject(CSkyDatabase* database, int type, int64_t number, Candidates& out)
{
    if (out.room() <= 0) return false;
    // 0 stands for no file, so rows of other types are turned away before a search is made.
    const int file = IsStarType(type) ? kStarsFile : IsDeepSkyType(type) ? kDeepSkyFile : 0;
    if (!file) return false;
    SearchQuery query;
    query.catalogNumber = number;
    return out.add(database->findObjects(query, file, 1)) > 0;
}

}  // namespace

// The group number is narrowed to eight bits, so it has to stay within -128 to 127.
int8_t CObjectInfo::Viewability(const int64_t* numbers, int count)
{
    return static_cast<int8_t>(LumisightHighlightGroupOf(numbers, count));
}

// An ID that resolves to no object counts as not observable. sky_ is used unchecked, so callers
// test it first, as the list builders do.
bool CObjectInfo::isObservableID(const SkyObjectID* id, double minimumAltitude)
{
    ResolvedSkyObject object(sky_->database(), id);
    return object.get() && isObjectObservable(object.get(), minimumAltitude);
}

bool CObjectInfo::getImagingWindowForID(const SkyObjectID* id, double* best, double* start, double* end,
                                        double minimumAltitude, double duration, double J)
{
    // Set here as well, because getImagingWindow, which also does it, is not reached when the ID
    // does not resolve.
    if (best) *best = INFINITY;
    ResolvedSkyObject object(sky_->database(), id);
    return object.get() && getImagingWindow(object.get(), best, start, end, minimumAltitude, duration, J);
}

// Gives 0 for an ID that does not resolve, and then leaves the buffer as it was.
int CObjectInfo::getObjectSummaryForID(const SkyObjectID* id, char* buffer, size_t size, bool magnitudePrefix,
                                       bool abbreviation, bool riseSetLine)
{
    ResolvedSkyObject object(sky_->database(), id);
    return object.get() ? getObjectSummary(object.get(), buffer, size, magnitudePrefix, abbreviation, riseSetLine) : 0;
}

// An unresolved ID leaves the buffer unchanged and is not reported, so preset the text.
void CObjectInfo::getObjectLabelForID(const SkyObjectID* id, char* buffer, size_t size, int designationFlag) const
{
    ResolvedSkyObject object(sky_->database(), id);
    if (object.get()) getObjectLabel(object.get(), buffer, size, designationFlag);
}

namespace {

// Keeps the candidates that pass the test, in order, at most capacity; how many were kept.
template <typename Test>
int KeepPassing(const Candidates& candidates, SkyObjectID* ids, int capacity, Test&& passes)
{
    int kept = 0;
    // The test is the costly part, with rise and set searches, so the loop stops as soon as the
    // output is full.
    for (int i = 0; i < candidates.count && kept < capacity; i++)
        if (passes(&candidates.ids[i])) ids[kept++] = candidates.ids[i];
    return kept;
}

}  // namespace

// Gathers candidates first and judges them afterwards. The solar-system bodies are added before
// the table rows and the filter keeps the order, so they lead the result and are the last to be
// lost when capacity is small. m is the altitude, in radians, that isObservableID asks for.
int CObjectInfo::getTonightsBestList(int level, SkyObjectID* ids, int capacity, double m)
{
    CSkyDatabase* database = sky_ ? sky_->database() : nullptr;
    if (!database || !ids || capacity <= 0) return 0;
    Candidates candidates;
    AddBrightSolarSystemBodies(sky_, database, level, candidates);
    // The count is tested before a row is added, so a list of 216 can still grow by one.
    for (int i = 0; i < kBestObjectCount && candidates.count <= 216; i++) {
        BestObjectRow row;
        // The row holds data only if the lookup succeeded, so that test has to come first.
        if (BestObjectEntry(i, &row) && row.level <= level) AddTableObject(database, row.type, row.number, candidates);
    }
    // The observer stands on the Earth: it is never one of tonight's objects, whatever its
    // computed magnitude and "rise" and "set" say.
    return KeepPassing(candidates, ids, capacity,
                       [&](const SkyObjectID* id) { return !IsEarthID(database, id) && isObservableID(id, m); });
}

// The candidates are all bright bodies from planet to comet type, not planets alone. It equals
// getTonightsBestList without the table rows.
int CObjectInfo::getVisiblePlanetsList(int level, SkyObjectID* ids, int capacity, double m)
{
    CSkyDatabase* database = sky_ ? sky_->database() : nullptr;
    if (!database || !ids || capacity <= 0) return 0;
    Candidates candidates;
    AddBrightSolarSystemBodies(sky_, database, level, candidates);
    return KeepPassing(candidates, ids, capacity,
                       [&](const SkyObjectID* id) { return !IsEarthID(database, id) && isObservableID(id, m); });
}

// Only deep-sky rows of the table become candidates, so the test for the Earth is not needed here.
// The result follows the order of the table.
int CObjectInfo::getVisibleDeepSkyList(int level, SkyObjectID* ids, int capacity, double m)
{
    CSkyDatabase* database = sky_ ? sky_->database() : nullptr;
    if (!database || !ids || capacity <= 0) return 0;
    Candidates candidates;
    for (int i = 0; i < kBestObjectCount && candidates.count < kBestObjectCount; i++) {
        BestObjectRow row;
        if (BestObjectEntry(i, &row) && row.level <= level && IsDeepSkyType(row.type))
            AddTableObject(database, row.type, row.number, candidates);
    }
    return KeepPassing(candidates, ids, capacity, [&](const SkyObjectID* id) { return isObservableID(id, m); });
}

// Works in three steps: fetch the bright comets if the mask asks for them, turn the table rows
// that share a bit with editionMask into candidates, then filter by altitude. The filter depends
// on whether the Sun is up at the chart's date.
int CObjectInfo::getLumisightHighlightList(int editionMask, SkyObjectID* ids, int capacity)
{
    CSkyDatabase* database = sky_ ? sky_->database() : nullptr;
    if (!database || !ids || capacity <= 0) return 0;
    Candidates comets;
    // Without this bit comets stays empty, and a comet row in the table then adds nothing.
    if (editionMask & 2) {
        SearchQuery query;
        query.typeMin = query.typeMax = kTypeComet;
        query.magnitudeMax = 10.0f;
        query.regionMin = query.regionMax = 0;
        comets.add(SearchCatalogFile(*database, query, ObserverState(*sky_), kSolarSystemFile, 10));
    }
    CPlanet* sun = database->getSun();
    RiseSetSearch search{ObserverState(*sky_)};
    const double rise = sun ? search.find(sun, kEventRise, 0.0) : INFINITY;
    const double set = sun ? search.find(sun, kEventSet, 0.0) : INFINITY;
    const double jd = sky_->julianDate();
    // Without a Sun both times are INFINITY, and the chart's date is then treated as night.
    const bool daytime = std::isfinite(set) && jd > rise && jd < set;

    Candidates candidates;
    for (int i = 0; i < LumisightHighlightCount(); i++) {
        HighlightRow row;
        if (!LumisightHighlightEntry(i, &row) || !(row.mask & editionMask)) continue;
        if (row.type == kTypePlanet || row.type == kTypeMoon) {
            // The ID is written straight into the next free slot, and count goes up only on
            // success; after a failure the next candidate overwrites the slot. The room must be
            // tested first, since at full capacity next() points past the array.
            if (candidates.room() > 0 &&
                database->getPlanetSkyObjectID(static_cast<int>(row.number), candidates.next()))
                candidates.count++;
        } else if (row.type == kTypeComet) {
            // The comet row stands for every bright comet found, the last found first.
            while (comets.count > 0 && candidates.room() > 0) {
                *candidates.next() = comets.ids[--comets.count];
                candidates.count++;
            }
        } else {
            AddTableObject(database, row.type, row.number, candidates);
        }
    }
    return KeepPassing(candidates, ids, capacity, [&](const SkyObjectID* id) {
        // By day the question is whether the object reaches 20° in the night, with no upper limit.
        // At night its present altitude counts and must lie between 20° and 70°, so an object at
        // 75° is left out.
        if (daytime) return isObservableID(id, kHighlightLowest);
        ResolvedSkyObject object(database, id);
        if (!object.get()) return false;
        // The altitude is read from the computed position, so this has to come first.
        sky_->computeObject(object.get());
        const double altitude = sky_->altitude(object.get());
        return altitude >= kHighlightLowest && altitude <= kHighlightHighest;
    });
}

// Row i belongs to ids[i], in the order of getVisiblePlanetsList. The 6° limit is applied by that
// list; the rows are only filled here.
int CObjectInfo::fillPlanetsTonightInfo(int level, BasicObjectInfo* rows, int capacity)
{
    if (!rows || capacity <= 0 || !sky_ || !sky_->database()) return 0;
    // The list keeps its candidates in order and stops once full: a list as long as the rows
    // asked for holds exactly the objects they show, and no further object is judged.
    const int size = std::min(capacity, kTonightRowsListSize);
    std::vector<SkyObjectID> ids(size);
    const int n = getVisiblePlanetsList(level, ids.data(), size, kTonightMinimumAltitude);
    const double jd = sky_->julianDate();
    for (int i = 0; i < n; i++) {
        ResolvedSkyObject object(sky_->database(), &ids[i]);
        CPlanet* body = AsPlanet(object.get());
        if (!body) continue;
        // The span is the day that begins at the chart's date; satellites take their times from
        // it.
        fillSolarSystemBasicInfo(body, &rows[i], jd, jd + 1);
        // This and the following fields must be set after fillSolarSystemBasicInfo, which clears
        // the whole row. The ID replaces the one found there with the ID that was judged.
        rows[i].objectID = ids[i];
        SafeStrCopy(rows[i].type, GetObjectTypeName(ids[i].type), sizeof rows[i].type);
        const int64_t number = body->getNumber();
        rows[i].viewability = Viewability(&number, 1);
    }
    return n;
}

int CObjectInfo::fillDeepSkyTonightInfo(int level, BasicObjectInfo* rows, int capacity)
{
    if (!rows || capacity <= 0 || !sky_ || !sky_->database()) return 0;
    // The list keeps its candidates in order and stops once full: a list as long as the rows
    // asked for holds exactly the objects they show, and no further object is judged.
    const int size = std::min(capacity, kTonightRowsListSize);
    std::vector<SkyObjectID> ids(size);
    const int n = getVisibleDeepSkyList(level, ids.data(), size, kTonightMinimumAltitude);
    for (int i = 0; i < n; i++) {
        ResolvedSkyObject object(sky_->database(), &ids[i]);
        if (!object.get()) continue;
        // fillStarBasicInfo writes only the fields it has values for, so the old contents must go
        // first. The dates then need INFINITY, because a cleared 0 would read as a real Julian
        // date.
        memset(&rows[i], 0, sizeof rows[i]);
        rows[i].riseJD = rows[i].setJD = rows[i].transitJD = rows[i].flareJD = INFINITY;
        rows[i].objectID = ids[i];
        fillStarBasicInfo(object.get(), &rows[i]);
        SafeStrCopy(rows[i].type, GetObjectTypeName(ids[i].type), sizeof rows[i].type);
        int64_t numbers[16];
        // An object may carry several catalogue numbers, and Viewability gets them all, up to 16;
        // the clamp keeps it from reading past the array.
        const int count = std::min(GetObjectCatalogNumbers(object.get(), numbers, 16), 16);
        rows[i].viewability = Viewability(numbers, count);
    }
    return n;
}

// Adds one group per radio record of the satellite, looked up by its number, at most eight. Each
// group opens with a heading, and values that are null or empty get no row. Objects that are not
// satellites add nothing.
void CObjectInfo::radioFrequencyRows(CSkyObject* object, Rows& rows)
{
    CSatellite* satellite = AsSatellite(object);
    if (!satellite) return;
    SatelliteRadioRecord records[8];
    const int count = FindSatelliteRadioRecords(satellite->getNumber(), records, 8);
    char value[kInfoValueSize];
    // Frequencies are kept as text and only get their unit appended, so no digits are lost or
    // added by a conversion.
    auto frequency = [&](const char* label, const char* text) {
        if (!text || !*text) return;
        LocalizedFormat(value, sizeof value, "%s MHz", text);
        rows.add(label, value);
    };
    auto plain = [&](const char* label, const char* text) {
        if (text && *text) rows.add(label, text);
    };
    for (int i = 0; i < count && !rows.full(); i++) {
        rows.heading("Radio Frequency Data");
        frequency("Uplink", records[i].uplink);
        frequency("Downlink", records[i].downlink);
        frequency("Beacon", records[i].beacon);
        plain("Mode", records[i].mode);
        plain("Call Sign", records[i].callSign);
        plain("Status", records[i].status);
    }
}

namespace {

// The cast is not checked at run time, so pass only spacecraft whose model is a
// SpacecraftDescription. Both callers handle a null result.
const SpacecraftDescription* DescriptionOf(CPlanet* spacecraft)
{
    return static_cast<const SpacecraftDescription*>(spacecraft->getModel());
}

}  // namespace

// Lists the events of the description, or, when there are none, just the launch, taken from the
// start of the validity span. Each row also carries its Julian date.
void CObjectInfo::spacecraftEventRows(CPlanet* spacecraft, Rows& rows)
{
    char value[kInfoValueSize];
    const SpacecraftDescription* description = DescriptionOf(spacecraft);
    if (description && description->eventCount > 0) {
        // The description file keeps its events in date order; their names are the file's own.
        const int count = std::min(description->eventCount, SpacecraftDescription::kMaxEvents);
        // The count is limited to the size of the events array before this loop, and a full row
        // list ends it early.
        for (int i = 0; i < count && !rows.full(); i++) {
            const SpacecraftEvent& event = description->events[i];
            // Emptied each time, so that the previous event's date cannot show up under this one.
            value[0] = 0;
            sky_->formatDateAndTime(value, sizeof value, event.jd);
            rows.addRaw(event.text, value, event.jd);
        }
        return;
    }
    // The infinite presets mean an open span; an unlimited start gives no launch row.
    double start = -INFINITY, end = INFINITY;
    spacecraft->getValidity(&start, &end);
    if (std::isfinite(start)) {
        value[0] = 0;
        sky_->formatDateAndTime(value, sizeof value, start);
        rows.add("Mission Launch", value, start);
    }
}

// Handles only the time outside the mission and returns true when it has written the text. During
// the mission it returns false with the buffer untouched, so that the caller can go on with the
// usual summary.
bool CObjectInfo::spacecraftMissionSummary(CPlanet* spacecraft, char* buffer, size_t size, bool riseSetLine)
{
    double start = -INFINITY, end = INFINITY;
    spacecraft->getValidity(&start, &end);
    const SpacecraftDescription* description = DescriptionOf(spacecraft);
    // The validity limits are compared with the dynamical date, not with the julianDate() used for
    // the lists.
    const double t = sky_->dynamicalJulianDate();
    double date;
    CPlanet* standIn;
    const char *onFormat, *alone;
    // The start itself still counts as before the launch, and the end itself as after the mission.
    if (std::isfinite(start) && t <= start) {
        date = start;
        standIn = description ? description->preLaunchBody : nullptr;
        onFormat = "\nMission Launches: %s";
        // An end of validity alone does not end the mission: the description must also say that
        // its lifetime is finite. That test also ensures description is not null where
        // postOrbitBody is read.
        alone = "Mission Launches: %s";
    } else if (std::isfinite(end) && t >= end && description && description->finiteLifetime) {
        date = end;
        standIn = description->postOrbitBody;
        onFormat = "\nMission Ended: %s";
        alone = "Mission Ended: %s";
    } else {
        return false;
    }
    char text[64] = "";
    sky_->formatDateTime(text, sizeof text, "%D", date);
    // With no body to name, the date line is the whole summary. It uses the format without a
    // leading line break and is written whatever riseSetLine says.
    if (!standIn) {
        LocalizedFormat(buffer, size, alone, text);
        return true;
    }
    LocalizedFormat(buffer, size, "On %s", standIn->getNameText());
    // The place is always given; the date goes on a second line, begun by the line break in
    // onFormat, only if the caller wants that line.
    if (riseSetLine) {
        char piece[128];
        LocalizedFormat(piece, sizeof piece, onFormat, text);
        SafeStrCat(buffer, piece, size);
    }
    return true;
}
