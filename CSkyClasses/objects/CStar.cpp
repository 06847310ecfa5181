/*
 * Holds a star's catalogue data and moves it between a variable-length record, a compact
 * fixed-length record and a settings list. Numbers, names and spectral type are owned heap copies,
 * replaced as a whole by their setters. Colour, absolute magnitude, temperature, luminosity and
 * radius are worked out from the stored fields on request, with infinity as the answer when an
 * input is missing. The flux is the exception: it is cached, so updateFlux has to follow a change
 * of the magnitudes.
 */
#include "CStar.h"

#include "CatalogNumbers.h"
#include "CSettings.h"
#include "CSkyObjectWithName.h"
#include "EngineBridge.h"
#include "MKClassification.h"
#include "ObjectSettingsFields.h"
#include "Photometry.h"
#include "RecordVectors.h"
#include "SkyMath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Results go into these buffers when the caller passes none. They are shared by all stars, so the
// next such call overwrites the text or vector, and it must be copied if it is needed longer.
char gStarNameBuffer[256];
double gCatalogPositionBuffer[3];
double gMotionBuffer[3];

constexpr int kSettingsNameCountCStar = 4;
// Absolute visual and blue magnitudes of the Sun.
constexpr double kSunAbsoluteV = 4.82;
constexpr double kSunAbsoluteB = 5.44;
constexpr double kSunTemperature = 5800.0;

// Keeps counts within the fixed local arrays of kMaxEntries. Record counts are signed bytes, so
// 0xFF arrives as -1 and becomes 0.
int ClampEntries(int count) { return count < 0 ? 0 : count > CStar::kMaxEntries ? CStar::kMaxEntries : count; }

double* CopyVectorCStar(const float* v, double* out, double* buffer)
{
    if (!out) out = buffer;
    for (int i = 0; i < 3; i++) out[i] = v[i];
    return out;
}

bool IsFiniteVectorCStar(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

// Fields hold hundredths of a magnitude: 145 is 1.45 and -146 is -1.46. The marker for unknown has
// to be tested before dividing, or it would come out as an ordinary number.
float MagnitudeFromField(int16_t field) { return field == CStar::kUnknownMagnitude ? INFINITY : field / 100.0f; }

CStar::CStar(int type)
    : CGAIAStar(type),
      catalogPosition_{INFINITY, INFINITY, INFINITY},
      motion_{INFINITY, INFINITY, INFINITY},
      flux_(INFINITY),
      starDistance_(INFINITY),
      radialVelocity_(INFINITY)
{}

CStar::~CStar()
{
    // An empty list makes setNames free both the texts and the array that holds them.
    setNames(nullptr, 0);
    free(catalogNumbers_);
    free(spectralType_);
    free(localizedName_);
}

// Replaces the whole list of names with this one; null clears it.
void CStar::setName(const char* text)
{
    if (text)
        setNames(&text, 1);
    else
        setNames(nullptr, 0);
}

void CStar::updateFlux() { flux_ = static_cast<float>(MagnitudeToFluxRatio(getStarMagnitude(), 0)); }

// One field list serves both reading and writing, so the two cannot drift apart. The order is the
// record format. The spectral type goes through its setter because it is an owned string.
template <typename Io>
void CStar::starFields(Io& io)
{
    io.field(catalogPosition_);
    io.field(motion_);
    io.field(vMagnitude_);
    io.field(bMagnitude_);
    io.field(starDistance_);
    io.field(radialVelocity_);
    io.text(this, &CStar::setSpectralType, spectralType_);
}

size_t CStar::readStarPart(const uint8_t* bytes, size_t length, bool swap)
{
    RecordReader r(bytes, length, swap);
    type_ = r.read<uint8_t>(type_);

    int count = ClampEntries(r.read<int8_t>(0));
    int64_t numbers[kMaxEntries] = {};
    int numberCount = 0;
    // A list cut off by the record's end keeps the numbers read whole; the position moves to the end.
    while (numberCount < count && r.remaining() >= sizeof(int64_t)) numbers[numberCount++] = r.read<int64_t>(0);
    // With a count of 3 and 20 bytes left, two numbers take 16 bytes and this read runs over the
    // end. Without it the name count would be taken from the 4 leftover bytes.
    if (numberCount < count) r.read<int64_t>(0);
    setCatalogNumbers(numbers, numberCount);

    int nameCount = ClampEntries(r.read<int8_t>(0));
    const char* names[kMaxEntries];
    for (int i = 0; i < nameCount; i++) names[i] = r.readString();
    // setNames makes its own copies, so the collected pointers need to stay valid only up to this
    // call.
    setNames(names, nameCount);

    RecordFieldReader io(r);
    starFields(io);
    // Must come after starFields, which brings in the magnitudes that the flux depends on.
    updateFlux();
    return r.position();
}

size_t CStar::writeStarPart(uint8_t* bytes, size_t length, bool swap)
{
    RecordWriter w(bytes, length, swap);
    w.write<uint8_t>(type_);
    w.write<int8_t>(static_cast<int8_t>(catalogNumberCount_));
    for (int i = 0; i < catalogNumberCount_; i++) w.write<int64_t>(catalogNumbers_[i]);
    w.write<int8_t>(static_cast<int8_t>(nameCount_));
    for (int i = 0; i < nameCount_; i++) w.writeString(names_[i]);
    RecordFieldWriter io(w);
    starFields(io);
    return w.position();
}

size_t CStar::readRecord(const uint8_t* bytes, size_t length, bool swap) { return readStarPart(bytes, length, swap); }

size_t CStar::writeRecord(uint8_t* bytes, size_t length, bool swap) { return writeStarPart(bytes, length, swap); }

// The record length alone tells the formats apart. The compact form has just a catalogue number,
// two angles and a visual magnitude; motion, blue magnitude, names and spectral type keep what the
// object held before.
size_t CStar::readFixedLengthRecord(const uint8_t* bytes, size_t recordLength, bool swap)
{
    if (recordLength != kCompactRecordLength) return readRecord(bytes, recordLength, swap);

    RecordReader r(bytes, recordLength, swap);
    type_ = kTypeStar;
    int64_t number = r.read<int64_t>(0);
    setCatalogNumbers(&number, 1);
    double ra = r.read<float>(0), dec = r.read<float>(0);
    Vector3 direction;
    SphericalToCartesian(&direction, ra, dec, 1.0);
    position_[0] = direction.x;
    position_[1] = direction.y;
    position_[2] = direction.z;
    // The computed place and the catalogue position start out equal. The second is what
    // writeStarSettings saves.
    for (int i = 0; i < 3; i++) catalogPosition_[i] = static_cast<float>(position_[i]);
    distance_ = INFINITY;
    vMagnitude_ = r.read<int16_t>(kUnknownMagnitude);
    magnitude_ = MagnitudeFromField(vMagnitude_);
    updateFlux();
    return kCompactRecordLength;
}

bool CStar::readStarSettings(const CSettings* list)
{
    if (!list) return false;
    setName(CSettings::getString(list, "CommonName", 0, ""));
    const char* names[kSettingsNameCountCStar];
    int nameCount = 0;
    // Empty entries are skipped instead of ending the search, so a name behind a gap is still
    // found, up to the limit of four.
    for (int i = 0; i < kMaxEntries && nameCount < kSettingsNameCountCStar; i++) {
        const char* name = CSettings::getValue(list, "CommonName", i);
        if (name && *name) names[nameCount++] = name;
    }
    setNames(names, nameCount);

    // Both coordinates are required. The names have been replaced by this point even when the call
    // returns false.
    if (!CSettings::getValue(list, "RA", 0) || !CSettings::getValue(list, "Dec", 0)) return false;
    double ra = CSettings::getDouble(list, "RA", 0, 0), dec = CSettings::getDouble(list, "Dec", 0, 0);

    // The case rule is a global setting. It is forced on for parsing and put back after the loop,
    // so no return may be added in between.
    bool caseSensitive = IsDesignationCaseSensitive();
    SetDesignationCaseSensitive(true);
    int64_t numbers[kMaxEntries];
    int numberCount = 0;
    for (int i = 0; i < kMaxEntries; i++) {
        const char* text = CSettings::getValue(list, "CatalogNumber", i);
        if (!text || !*text) continue;
        int64_t number = ParseCatalogNumberText(text);
        // A result whose low 24 bits are all zero is dropped, which includes a plain 0.
        if (number & 0xFFFFFF) numbers[numberCount++] = number;
    }
    SetDesignationCaseSensitive(caseSensitive);
    setCatalogNumbers(numbers, numberCount);

    vMagnitude_ = ReadMagnitudeField(list, "Vmag");
    bMagnitude_ = ReadMagnitudeField(list, "Bmag");
    updateFlux();
    starDistance_ = ReadFloatSetting(list, "Distance", INFINITY);
    radialVelocity_ = ReadFloatSetting(list, "Rv", INFINITY);
    setSpectralType(CSettings::getString(list, "Spectype", 0, ""));

    // The position is a unit vector, so the radial velocity is scaled by the distance as well: 20
    // at distance 10 gives a rate of 2. If either is unknown, 0 keeps infinity out of the motion
    // vector.
    double k = std::isfinite(radialVelocity_) && std::isfinite(starDistance_) ? radialVelocity_ / starDistance_ : 0;
    double p[3], v[3];
    SphericalStateToCartesian(&p[0], &p[1], &p[2], &v[0], &v[1], &v[2], ra, dec, 1.0, 0, 0, k);
    for (int i = 0; i < 3; i++) {
        catalogPosition_[i] = static_cast<float>(p[i]);
        motion_[i] = static_cast<float>(v[i]);
    }
    return true;
}

bool CStar::writeStarSettings(CSettings* list)
{
    if (!CSkyObject::writeToCSettings(list)) return false;
    // The catalogue position, not the apparent direction last computed for the chart: that one
    // carries precession, aberration and refraction and would move the star at every save.
    if (IsFiniteVectorCStar(catalogPosition_)) {
        double ra, dec, radius;
        CartesianToSphericalOut(&ra, &dec, &radius, catalogPosition_[0], catalogPosition_[1], catalogPosition_[2]);
        CSettings::appendDouble(list, "RA", ra);
        CSettings::appendDouble(list, "Dec", dec);
    }
    AppendMagnitudeField(list, "Vmag", vMagnitude_);
    AppendMagnitudeField(list, "Bmag", bMagnitude_);
    AppendFiniteDouble(list, "Distance", starDistance_);
    AppendFiniteDouble(list, "Rv", radialVelocity_);
    AppendNonEmptyText(list, "Spectype", spectralType_);
    return true;
}

bool CStar::readFromCSettings(const CSettings* list) { return readStarSettings(list); }
bool CStar::writeToCSettings(CSettings* list) { return writeStarSettings(list); }

const char* CStar::getName(char* buffer, size_t size)
{
    // A null buffer means the shared one, and the size passed in is then ignored.
    if (!buffer) {
        buffer = gStarNameBuffer;
        size = sizeof gStarNameBuffer;
    }
    return FormatStarNameList(catalogNumbers_, catalogNumberCount_, names_, nameCount_, buffer, size);
}

const char* CStar::getNameText() { return getName(nullptr, 0); }

float CStar::getAbsoluteMagnitude()
{
    float m = getStarMagnitude();
    if (!std::isfinite(m) || !std::isfinite(starDistance_)) return INFINITY;
    return static_cast<float>(AbsoluteMagnitude(m, starDistance_));
}

// The visual magnitude is preferred and the blue one is the fallback. getLuminosity depends on
// this order when it picks the Sun's value.
float CStar::getStarMagnitude()
{
    if (vMagnitude_ != kUnknownMagnitude) return MagnitudeFromField(vMagnitude_);
    return MagnitudeFromField(bMagnitude_);
}

double CStar::getStarDistance() { return starDistance_; }

double* CStar::getCatalogPosition(double* out)
{
    return CopyVectorCStar(catalogPosition_, out, gCatalogPositionBuffer);
}

void CStar::setCatalogNumbers(const int64_t* numbers, int count)
{
    // Passing the star's own array back would otherwise free it before the copy. A pointer further
    // into that array is not recognised and must not be passed.
    if (numbers && numbers == catalogNumbers_) return;
    free(catalogNumbers_);
    catalogNumbers_ = nullptr;
    catalogNumberCount_ = 0;
    count = ClampEntries(count);
    if (!numbers || count == 0) return;
    catalogNumbers_ = static_cast<int64_t*>(malloc(sizeof(int64_t) * count));
    if (!catalogNumbers_) return;
    memcpy(catalogNumbers_, numbers, sizeof(int64_t) * count);
    // The count is set last, so after a failed allocation the list is simply empty.
    catalogNumberCount_ = static_cast<uint8_t>(count);
}

void CStar::setNames(const char* const* texts, int count)
{
    if (texts && texts == names_) return;
    // The new list is built before the old one is released, so a text may come from the old list.
    count = texts ? ClampEntries(count) : 0;
    // The slots must start as null because ReplaceOwnedText frees what it finds in them. An empty
    // text leaves its slot null, which is why readers of the list check for it.
    char** copies = count ? static_cast<char**>(calloc(count, sizeof(char*))) : nullptr;
    if (copies)
        for (int i = 0; i < count; i++) ReplaceOwnedText(&copies[i], texts[i]);
    for (int i = 0; i < nameCount_; i++) free(names_[i]);
    free(names_);
    names_ = copies;
    nameCount_ = copies ? static_cast<uint8_t>(count) : 0;
}

void CStar::setSpectralType(const char* text) { ReplaceOwnedText(&spectralType_, text); }

const char* CStar::getLocalizedName()
{
    // The outcome of the first call is kept, a failed search included, so later calls do no
    // lookup.
    if (localizedNameLookedUp_) return localizedName_;
    localizedNameLookedUp_ = true;
    for (int i = 0; i < nameCount_; i++) {
        if (!names_[i]) continue;
        const char* translation = LocalizeEngineString(names_[i]);
        // A translation equal to the name itself counts as none, and the search goes on with the
        // next name.
        if (translation && strcmp(translation, names_[i]) != 0) {
            ReplaceOwnedText(&localizedName_, translation);
            return localizedName_;
        }
    }
    return nullptr;
}

// Returns the whole packed number, catalogue code included, for the first match, or 0 if there is
// none.
int64_t CStar::getCatalogNumberIn(int code)
{
    for (int i = 0; i < catalogNumberCount_; i++) {
        int held;
        SplitCatalogNumber(catalogNumbers_[i], &held, nullptr);
        if (held == code) return catalogNumbers_[i];
    }
    return 0;
}

// The result is the number held, not the number copied: with 5 held and n = 3, three are copied
// and 5 is returned. A null out just asks for the count.
int CStar::getCatalogNumbers(int64_t* out, int n)
{
    for (int i = 0; out && i < n && i < catalogNumberCount_; i++) out[i] = catalogNumbers_[i];
    return catalogNumberCount_;
}

int CStar::getNames(const char** out, int n)
{
    // A star without names still gets "" in the first slot, although the return value is 0, so a
    // caller may use out[0] directly.
    if (out && n >= 1 && nameCount_ <= 1) out[0] = nameCount_ == 1 && names_[0] ? names_[0] : "";
    for (int i = 0; out && i < n && i < nameCount_; i++) out[i] = names_[i] ? names_[i] : "";
    return nameCount_;
}

float CStar::getVMagnitude() { return MagnitudeFromField(vMagnitude_); }
float CStar::getBMagnitude() { return MagnitudeFromField(bMagnitude_); }

float CStar::getColorIndex()
{
    if (vMagnitude_ == kUnknownMagnitude || bMagnitude_ == kUnknownMagnitude) return INFINITY;
    // The fields are subtracted as integers before scaling: blue 250 and visual 185 give 65, or
    // 0.65.
    return (bMagnitude_ - vMagnitude_) / 100.0f;
}

float CStar::getFlux() { return flux_; }
double* CStar::getMotion(double* out) { return CopyVectorCStar(motion_, out, gMotionBuffer); }
double CStar::getRadialVelocity() { return radialVelocity_; }
const char* CStar::getSpectralType() { return spectralType_ ? spectralType_ : ""; }

float CStar::getTemperature()
{
    if (!IsStarType(type_) || !spectralType_) return INFINITY;
    int spectral, luminosity;
    float temperature;
    if (!ParseSpectralType(spectralType_, &spectral, &luminosity)) return INFINITY;
    if (!GetStellarParameters(spectral, luminosity, nullptr, nullptr, &temperature, nullptr, nullptr)) return INFINITY;
    return temperature;
}

float CStar::getLuminosity()
{
    float absolute = getAbsoluteMagnitude();
    if (std::isinf(absolute)) return INFINITY;
    // The Sun's magnitude must be in the same band as the one getStarMagnitude used. A star of
    // absolute visual magnitude 4.82 then comes out as 1 Sun.
    double sun = vMagnitude_ != kUnknownMagnitude ? kSunAbsoluteV : kSunAbsoluteB;
    return static_cast<float>(MagnitudeToFluxRatio(absolute, sun));
}

float CStar::getRadius()
{
    float temperature = getTemperature(), luminosity = getLuminosity();
    if (std::isinf(temperature) || std::isinf(luminosity)) return INFINITY;
    // Luminosity grows with radius squared times temperature to the fourth power, solved here for
    // the radius in solar units. At 2900 K and luminosity 1 the ratio 0.5 gives 0.0625, and the
    // root of 16 is 4.
    return static_cast<float>(sqrt(luminosity / pow(temperature / kSunTemperature, 4)));
}
