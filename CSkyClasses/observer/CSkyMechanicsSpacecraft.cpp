// Spacecraft: trajectory tables read once from the files named after the spacecraft, linear
// interpolation in them, and the description file of bodies, models and events.
#include "CSkyMechanics.h"

#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "EngineStrings.h"
#include "SkyObjects.h"
#include "SpacecraftTrajectory.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// A table's data block: this header and count entries in one allocation. entries is declared with
// one element but indexed up to count - 1, so the block has to be sized from offsetof and the
// number of entries, as NewSegment does, and never from sizeof(TablePayload).
struct TablePayload {
    int32_t count;
    int32_t reserved;
    TrajectoryEntry entries[1];
};

constexpr size_t kPathSize = 1024;
constexpr int kLineSize = 512;

TablePayload* Payload(const TrajectorySegment* table)
{
    return table ? static_cast<TablePayload*>(table->payload) : nullptr;
}

// calloc leaves next null, so a new table is a chain of one. n = 0 still gets room for one entry
// but has a count of 0, which spacecraftState keeps as its marker for a spacecraft without files.
// When either allocation fails the result is null and nothing stays allocated.
TrajectorySegment* NewSegment(int n)
{
    auto* segment = static_cast<TrajectorySegment*>(calloc(1, sizeof(TrajectorySegment)));
    if (!segment) return nullptr;
    const size_t bytes = offsetof(TablePayload, entries) + sizeof(TrajectoryEntry) * static_cast<size_t>(n > 0 ? n : 1);
    auto* payload = static_cast<TablePayload*>(calloc(1, bytes));
    if (!payload) {
        free(segment);
        return nullptr;
    }
    payload->count = n;
    segment->payload = payload;
    return segment;
}

// Segment and payload are separate blocks, and next has to be read before its segment is freed.
// Null is accepted.
void FreeTable(TrajectorySegment* table)
{
    while (table) {
        TrajectorySegment* next = table->next;
        free(table->payload);
        free(table);
        table = next;
    }
}

// path = a + b + c + d, bounded.
void JoinPath(char* path, size_t size, const char* a, const char* b, const char* c, const char* d = "")
{
    SafeStrCopy(path, a, size);
    SafeStrCat(path, b, size);
    SafeStrCat(path, c, size);
    SafeStrCat(path, d, size);
}

bool StartsWithNumber(const char* line)
{
    // strtod skips leading blanks and leaves end at the start of the line when it converts
    // nothing: "24 rows" passes, "X = 24" does not.
    char* end;
    strtod(line, &end);
    return end != line;
}

// A key compared over the length of the line's key.
bool KeyIs(const char* key, const char* name) { return strncmp(key, name, strlen(key)) == 0; }

const TrajectoryEntry* LastEntry(const TrajectorySegment* table)
{
    const TablePayload* p = Payload(table);
    return p && p->count > 0 ? &p->entries[p->count - 1] : nullptr;
}

}  // namespace

// Unlike NewSegment this refuses n <= 0, so a reader that counted no usable rows returns null and
// its caller can go on to the next source.
TrajectorySegment* NewTrajectoryTable(int n) { return n > 0 ? NewSegment(n) : nullptr; }

int TrajectoryTableCount(const TrajectorySegment* table)
{
    const TablePayload* p = Payload(table);
    return p ? p->count : 0;
}

// Null for an empty table although its payload has room for one entry, so test the count before
// indexing the result.
TrajectoryEntry* TrajectoryTableEntries(const TrajectorySegment* table)
{
    TablePayload* p = Payload(table);
    return p && p->count > 0 ? p->entries : nullptr;
}

SpacecraftDescription* NewSpacecraftDescription()
{
    // The record is plain memory released with free(), so it must not gain members that need a
    // constructor or destructor. Zeroed fields mean no bodies, models or events; the white colour
    // and the finite lifetime are the defaults that differ from zero.
    auto* d = static_cast<SpacecraftDescription*>(calloc(1, sizeof(SpacecraftDescription)));
    if (!d) return nullptr;
    d->orbitColor[0] = d->orbitColor[1] = d->orbitColor[2] = 1.0f;
    d->finiteLifetime = 1;
    return d;
}

// Splits value at its first comma into a direction or body name and a reference. "forward,geo"
// gives kOrientForwardGeo and leaves body empty; "Moon,up" gives kOrientBodyUp with "Moon" in
// body, cut to size - 1 characters. An unknown reference after a body name counts as none and
// gives kOrientBody.
int SpacecraftOrientationCode(const char* value, char* body, int size)
{
    const char* comma = strchr(value, ',');
    const size_t length = comma ? static_cast<size_t>(comma - value) : strlen(value);
    const char* reference = comma ? comma + 1 : "";
    // The length test makes this a whole-word match: "forwards" has 8 characters against 7 and is
    // taken as a body name.
    auto directionIs = [&](const char* word) { return length == strlen(word) && strncmp(value, word, length) == 0; };
    if (body && size > 0) body[0] = 0;
    if (directionIs("forward")) return strcmp(reference, "geo") == 0 ? kOrientForwardGeo : kOrientForward;
    if (directionIs("backward")) return strcmp(reference, "geo") == 0 ? kOrientBackwardGeo : kOrientBackward;
    if (body && size > 0) {
        const size_t n = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
        memcpy(body, value, n);
        body[n] = 0;
    }
    if (strcmp(reference, "up") == 0) return kOrientBodyUp;
    if (strcmp(reference, "tangent") == 0) return kOrientBodyTangent;
    return kOrientBody;
}

bool IsPlainFileName(const char* name)
{
    return name && name[0] && !strchr(name, '/') && !strchr(name, '\\') && strcmp(name, ".") != 0 &&
           strcmp(name, "..") != 0;
}

// Takes the first match of the whole name among the types from kTypePlanet to kTypeSatellite, or
// null. The database keeps ownership of the body, so whoever stores the pointer must not delete
// it.
CPlanet* CSkyMechanics::findSolarSystemBody(const char* name)
{
    if (!database_ || !name || !name[0]) return nullptr;
    SearchQuery query;
    query.wholeName = true;
    query.typeMin = kTypePlanet;
    query.typeMax = kTypeSatellite;
    query.name = name;
    const std::vector<SkyObjectID> ids = database_->findObjects(query, kSolarSystemFile, 10);
    CPlanet* body = nullptr;
    if (!ids.empty()) {
        bool resident = false;
        CSkyObject* object = database_->getSkyObject(&ids[0], &resident);
        // Only a body the database keeps is held: the record is released with free(), which
        // could not delete an object of its own.
        if (resident)
            body = AsPlanet(object);
        else
            delete object;
    }
    return body;
}

// The first evaluation loads the table and hands it to the spacecraft; later ones go straight to
// the interpolation. The sources are tried in turn until one yields a table: the description file
// in the local directory, the one under jplFolder_, then the .jpl and the .txyz file.
bool CSkyMechanics::spacecraftState(CPlanet* spacecraft, Vector3* pos, Vector3* vel, double t)
{
    TrajectorySegment* table = spacecraft->getTrajectoryData();
    if (!table) {
        // Nothing is stored on this path, so the search is made again at the next evaluation, once
        // a folder may have been set.
        if (!jplFolder_[0]) return false;
        const char* name = spacecraft->getNameText();
        // The name becomes part of a path: one that could leave the folders is not looked for.
        if (IsPlainFileName(name)) {
            char folder[kPathSize], path[kPathSize], local[kPathSize] = "";
            if (database_ && database_->getLocalDirectory(local, sizeof local)[0]) {
                // The parts are joined without a separator, so the local directory and jplFolder_
                // both have to end with one.
                JoinPath(folder, sizeof folder, local, "JPLEph/", name, "/");
                table = readSpacecraftFile(spacecraft, folder);
            }
            if (!table) {
                JoinPath(folder, sizeof folder, jplFolder_, name, "/");
                table = readSpacecraftFile(spacecraft, folder);
            }
            if (!table) {
                JoinPath(path, 256, jplFolder_, name, ".jpl");
                table = readHorizonsVectors(spacecraft, path);
            }
            if (!table) {
                JoinPath(path, 256, jplFolder_, name, ".txyz");
                table = readTrajectoryXYZ(spacecraft, path);
            }
        }
        // Without files an empty table is kept, so that the disk is not searched at every
        // evaluation.
        if (!table) table = NewSegment(0);
        if (!table) return false;
        spacecraft->setTrajectoryData(table);
    }
    return trajectoryInterpolate(spacecraft, table, pos, vel, t);
}

// Reads the file twice, first to count the rows of four numbers and then to fill a table of that
// size; other lines are skipped in both passes. Rows keep the order of the file, and
// trajectoryInterpolate needs them in ascending dates.
TrajectorySegment* CSkyMechanics::readTrajectoryXYZ(CPlanet* spacecraft, const char* path)
{
    FILE* f = fopen(path, "r");
    if (!f) return nullptr;
    char line[kLineSize];
    double jd, x, y, z;
    int count = 0;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "%lf%lf%lf%lf", &jd, &x, &y, &z) == 4) count++;
    TrajectorySegment* table = NewTrajectoryTable(count);
    if (table) {
        rewind(f);
        TrajectoryEntry* e = TrajectoryTableEntries(table);
        // The primary is looked at while reading, so it has to be set beforehand: in a description
        // file coordinateReferencePlanet belongs above the trajectoryFile lines. Rows about the
        // Sun are turned to J2000 here, the others at interpolation.
        const bool ecliptic = !spacecraft || spacecraft->getPrimary() == 0;
        int k = 0;
        while (k < count && fgets(line, sizeof line, f)) {
            if (sscanf(line, "%lf%lf%lf%lf", &jd, &x, &y, &z) != 4) continue;
            // Kilometres to AU: an x of 149597870.7 becomes about 1.
            Vector3 p = {x * kAUPerKm, y * kAUPerKm, z * kAUPerKm};
            if (ecliptic) MatrixTransform(&eclipticJ2000ToJ2000_, &p);
            e[k++] = {p.x, p.y, p.z, jd};
        }
        Payload(table)->count = k;
        if (spacecraft && k > 0) spacecraft->setValidity(e[0].jd, kInfinity);
    }
    fclose(f);
    return table;
}

// The first pass finds the lines holding the $$SOE and $$EOE marks, the second reads the records
// between them. Null when a mark is missing, when they are in the wrong order or when no record
// was complete.
TrajectorySegment* CSkyMechanics::readHorizonsVectors(CPlanet* spacecraft, const char* path)
{
    FILE* f = fopen(path, "r");
    if (!f) return nullptr;
    char line[kLineSize];
    long lineNumber = 0, soe = -1, eoe = -1;
    while (fgets(line, sizeof line, f)) {
        if (soe < 0 && strstr(line, "$$SOE")) soe = lineNumber;
        if (eoe < 0 && strstr(line, "$$EOE")) eoe = lineNumber;
        lineNumber++;
    }
    TrajectorySegment* table = nullptr;
    if (soe >= 0 && eoe > soe) table = NewTrajectoryTable(static_cast<int>((eoe - soe) / 2));
    if (table) {
        rewind(f);
        const int room = TrajectoryTableCount(table);
        TrajectoryEntry* e = TrajectoryTableEntries(table);
        const bool ecliptic = !spacecraft || spacecraft->getPrimary() == 0;
        int k = 0;
        bool dated = false;
        double jd = 0;
        for (long n = 0; fgets(line, sizeof line, f) && n < eoe; n++) {
            if (n <= soe || k >= room) continue;
            const char* text = line + strspn(line, " \t");
            double x, y, z;
            if (strstr(text, "A.D.") && strstr(text, "TDB") && StartsWithNumber(text)) {
                jd = strtod(text, nullptr);
                dated = true;
            } else if (dated && sscanf(text, "%lf %lf %lf", &x, &y, &z) == 3) {
                // Stored without the kilometre conversion of readTrajectoryXYZ, so these
                // coordinates have to be in AU already.
                Vector3 p = {x, y, z};
                if (ecliptic) MatrixTransform(&eclipticJ2000ToJ2000_, &p);
                e[k++] = {p.x, p.y, p.z, jd};
                dated = false;
            }
        }
        Payload(table)->count = k;
        if (k == 0) {
            FreeTable(table);
            table = nullptr;
        } else if (spacecraft) {
            spacecraft->setValidity(e[0].jd, kInfinity);
        }
    }
    fclose(f);
    return table;
}

// Parses key=value lines into a description attached to the spacecraft and returns the chain of
// trajectory tables named in them. Without a readable trajectory it returns null, though the
// description stays attached.
TrajectorySegment* CSkyMechanics::readSpacecraftFile(CPlanet* spacecraft, const char* folder)
{
    char path[kPathSize];
    JoinPath(path, sizeof path, folder, spacecraft->getNameText(), ".txt");
    FILE* f = fopen(path, "r");
    if (!f) return nullptr;
    SpacecraftDescription* d = nullptr;
    TrajectorySegment *first = nullptr, *last = nullptr;
    char line[kLineSize];
    while (fgets(line, sizeof line, f)) {
        if (line[0] == '#') continue;
        char* equals = strchr(line, '=');
        // A line starting with '=' is dropped because KeyIs compares over the key's length, and an
        // empty key would match the first name tested.
        if (!equals || equals == line) continue;
        *equals = 0;
        const char* key = line;
        char* value = equals + 1;
        value[strcspn(value, "\r\n")] = 0;
        if (!value[0]) continue;
        char firstPart[kLineSize];
        SafeStrCopy(firstPart, value, sizeof firstPart);
        firstPart[strcspn(firstPart, ",")] = 0;

        if (!d) {
            d = NewSpacecraftDescription();
            if (!d) break;
            spacecraft->setModel(d);
        }
        const double firstDate = TrajectoryTableCount(first) > 0 ? TrajectoryTableEntries(first)[0].jd : 0.0;
        // KeyIs also accepts a shortened key, so the order of these tests decides: "preLaunch" is
        // taken as preLaunchPlanet, not preLaunchCoords. A blank before the '=' is part of the key
        // and prevents the match.
        if (KeyIs(key, "lifetime")) {
            d->finiteLifetime = strcmp(value, "finite") == 0;
        } else if (KeyIs(key, "coordinateReferencePlanet")) {
            if (firstPart[0] && KeyIs(firstPart, "Earth"))
                spacecraft->setPrimary(3);
            else if (firstPart[0] && KeyIs(firstPart, "Moon"))
                spacecraft->setPrimary(301);
            else if (firstPart[0] && KeyIs(firstPart, "Sun"))
                spacecraft->setPrimary(0);
        } else if (KeyIs(key, "preLaunchPlanet")) {
            d->preLaunchBody = findSolarSystemBody(value);
        } else if (KeyIs(key, "preLaunchCoords")) {
            sscanf(value, "%lf, %lf", &d->preLaunchCoords[0], &d->preLaunchCoords[1]);
        } else if (KeyIs(key, "postOrbitPlanet")) {
            d->postOrbitBody = findSolarSystemBody(value);
        } else if (KeyIs(key, "postOrbitCoords")) {
            sscanf(value, "%lf, %lf", &d->postOrbitCoords[0], &d->postOrbitCoords[1]);
        } else if (KeyIs(key, "orbitColor")) {
            // Recognised; the orbit keeps its colour.
        } else if (KeyIs(key, "event")) {
            SpacecraftEvent event = {};
            if (sscanf(value, "%lf,%159[^\n]", &event.jd, event.text) == 2 && d->eventCount < d->kMaxEvents) {
                // Events stay sorted by date, and of two with the same date the first read is
                // kept. With events at 10 and 30, one at 20 gets at = 1 and moves the later one
                // up; the test against kMaxEvents guarantees the free slot this needs.
                int at = 0;
                while (at < d->eventCount && d->events[at].jd < event.jd) at++;
                if (at == d->eventCount || d->events[at].jd != event.jd) {
                    memmove(&d->events[at + 1], &d->events[at], sizeof event * (d->eventCount - at));
                    d->events[at] = event;
                    d->eventCount++;
                }
            }
        } else if (strncmp(key, "trajectoryFile", 14) == 0) {
            // The value names a file inside this folder; one that could leave it is not read.
            if (!IsPlainFileName(value)) continue;
            char file[kPathSize];
            JoinPath(file, sizeof file, folder, value, "");
            TrajectorySegment* table = readTrajectoryXYZ(spacecraft, file);
            if (!table) continue;
            // The tables are chained in the order of the description, and trajectoryInterpolate
            // walks that chain forwards, so the files have to be listed by date.
            if (!first)
                first = table;
            else
                last->next = table;
            last = table;
        } else {
            static const char* const kModelKeys[] = {"modelName", "modelStartTime", "modelEndTime", "modelOrientation"};
            int which = -1;
            for (int k = 0; k < 4 && which < 0; k++)
                if (strncmp(key, kModelKeys[k], strlen(kModelKeys[k])) == 0) which = k;
            if (which < 0) continue;
            // The number after the key selects the model, counted from 1. modelName1 opens the
            // first record and modelStartTime1 finds it again; the numbers have to rise without
            // gaps for a model's keys to meet in one record.
            const int number = atoi(key + strlen(kModelKeys[which]));
            if (number < 1) continue;
            if (number > d->modelCount) {
                if (d->modelCount >= d->kMaxModels) continue;
                d->models[d->modelCount] = {};
                // Value initialisation leaves the scale at 0, so it is set to 1 separately.
                d->models[d->modelCount].scale = 1.0f;
                d->modelCount++;
            }
            SpacecraftModel& m = d->models[number <= d->modelCount ? number - 1 : d->modelCount - 1];
            switch (which) {
            case 0: SafeStrCopy(m.name, value, sizeof m.name); break;
            case 1: m.start = strcmp(value, "start") == 0 ? firstDate : atof(value); break;
            case 2: m.end = strcmp(value, "end") == 0 ? kInfinity : atof(value); break;
            default: {
                char body[kLineSize];
                m.orientation = SpacecraftOrientationCode(value, body, sizeof body);
                m.target = body[0] ? findSolarSystemBody(body) : nullptr;
            }
            }
        }
    }
    fclose(f);
    // Taken again after the loop, when the first table is known wherever its line stood. A start
    // of 0.0 counts as not given: the first model then begins with the trajectory, a later one
    // where its predecessor ends.
    const double firstDate = TrajectoryTableCount(first) > 0 ? TrajectoryTableEntries(first)[0].jd : 0.0;
    if (d)
        for (int k = 0; k < d->modelCount; k++)
            if (d->models[k].start == 0.0) d->models[k].start = k == 0 ? firstDate : d->models[k - 1].end;
    if (first) {
        // Replaces the validity readTrajectoryXYZ set for each file in turn, which would otherwise
        // begin at the last file's first row.
        const TrajectoryEntry* end = LastEntry(last);
        spacecraft->setValidity(firstDate, d && !d->finiteLifetime ? kInfinity : (end ? end->jd : firstDate));
    }
    return first;
}

// Linear interpolation between the two rows around t; the velocity is the slope of that segment,
// in AU per day. Returns false and leaves pos and vel alone when the table has fewer than two
// rows, as the empty marker has, or when t is outside the validity.
bool CSkyMechanics::trajectoryInterpolate(CPlanet* spacecraft, TrajectorySegment* table, Vector3* pos, Vector3* vel,
                                          double t)
{
    if (!spacecraft || TrajectoryTableCount(table) < 2) return false;
    double from, to;
    spacecraft->getValidity(&from, &to);
    if (t < from || t > to) return false;
    while (table->next && TrajectoryTableCount(table->next) >= 2 && t > LastEntry(table)->jd) table = table->next;
    const TrajectoryEntry* e = TrajectoryTableEntries(table);
    // Halves the range down to two neighbouring rows. For dates 10, 20, 30 and t = 24, mid = 1
    // moves lo to 1, giving the rows 20 and 30 and f = 0.4. Past the last row, which an infinite
    // validity allows, the last pair remains and f exceeds 1, continuing the line.
    int lo = 0, hi = TrajectoryTableCount(table) - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (e[mid].jd < t)
            lo = mid;
        else
            hi = mid;
    }
    // Two rows of the same date give a span of 0: the earlier row is then returned with zero
    // velocity instead of a division by zero.
    const double span = e[hi].jd - e[lo].jd;
    const double f = span != 0.0 ? (t - e[lo].jd) / span : 0.0;
    *pos = {e[lo].x + f * (e[hi].x - e[lo].x), e[lo].y + f * (e[hi].y - e[lo].y), e[lo].z + f * (e[hi].z - e[lo].z)};
    Vector3 v = {0, 0, 0};
    if (span != 0.0) v = {(e[hi].x - e[lo].x) / span, (e[hi].y - e[lo].y) / span, (e[hi].z - e[lo].z) / span};
    // Rows about a body other than the Sun were stored unrotated and are turned here with the
    // matrix for t; those about the Sun were turned when read, and must not be turned twice.
    if (spacecraft->getPrimary() != 0) {
        Matrix3 frame;
        eclipticOfDateToJ2000At(t, &frame);
        MatrixTransform(&frame, pos);
        MatrixTransform(&frame, &v);
    }
    if (vel) *vel = v;
    return true;
}
