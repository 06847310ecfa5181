/*
 * Reads a picture's EXIF block with libexif and turns the entries the library knows into JSON
 * properties and a GPS place. Each value goes through entryOf, which checks format, count and
 * size, before asciiOf, rationalOf or the reader itself decodes the bytes. An entry that is
 * missing or malformed leaves out its own property without stopping the others. The parsed block
 * lives only during the call, so everything returned is copied out of it.
 */
#include "PhotoMetadata.h"

#include "PhotoLibrary.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace device {

namespace {

// The bytes of an entry when it has the format and at least the components asked for, and its
// data holds them all (libexif checks offsets against the block; this checks the entry itself).
const ExifEntry* entryOf(ExifData* data, ExifIfd ifd, int tag, ExifFormat format, unsigned components)
{
    // The entry still belongs to the data and must not be used after it is released. The cast lets
    // tags be asked for by number where libexif has no name for them.
    ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], ExifTag(tag));
    if (!entry || entry->format != format || entry->components < components || !entry->data) return nullptr;
    // The product is taken in size_t so that a huge component count does not wrap in 32 bits.
    // Three rationals, for example, need 24 bytes.
    if (entry->size < size_t(exif_format_get_size(format)) * entry->components) return nullptr;
    return entry;
}

std::optional<std::string> asciiOf(ExifData* data, ExifIfd ifd, int tag)
{
    const ExifEntry* entry = entryOf(data, ifd, tag, EXIF_FORMAT_ASCII, 1);
    if (!entry) return std::nullopt;
    // The entry need not end in a NUL, so the text is built from its size and then cut at the
    // first NUL, if there is one.
    std::string text(reinterpret_cast<const char*>(entry->data), entry->size);
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Asking for index + 1 components makes sure the chosen one exists. A rational takes 8 bytes, so
// index 2 starts at byte 16. A zero denominator gives none instead of an infinity.
std::optional<double> rationalOf(ExifData* data, ExifIfd ifd, int tag, unsigned index = 0)
{
    const ExifEntry* entry = entryOf(data, ifd, tag, EXIF_FORMAT_RATIONAL, index + 1);
    if (!entry) return std::nullopt;
    const ExifRational r = exif_get_rational(entry->data + 8 * index, exif_data_get_byte_order(data));
    if (r.denominator == 0) return std::nullopt;
    return double(r.numerator) / double(r.denominator);
}

bool digits(const std::string& text, size_t from, size_t count)
{
    // A position past the end counts as a non-digit, so callers may ask beyond the text.
    for (size_t k = from; k < from + count; k++)
        if (k >= text.size() || text[k] < '0' || text[k] > '9') return false;
    return true;
}

// "2024:03:01 21:30:00" with the offset "+01:00" as "2024-03-01 21:30:00 +0100"; none for a text
// of another form (blank dates of cameras without a clock among them).
std::optional<std::string> captureTime(const std::string& exif, const std::optional<std::string>& offset)
{
    // The length is tested first, which keeps the single-character accesses after it in range.
    if (exif.size() != 19 || !digits(exif, 0, 4) || exif[4] != ':' || !digits(exif, 5, 2) || exif[7] != ':' ||
        !digits(exif, 8, 2) || exif[10] != ' ' || !digits(exif, 11, 2) || exif[13] != ':' || !digits(exif, 14, 2) ||
        exif[16] != ':' || !digits(exif, 17, 2))
        return std::nullopt;
    std::string zone = "+0000";
    // An offset of another form is treated like a missing one and leaves the time at "+0000"; a
    // good one only loses its colon.
    if (offset && offset->size() == 6 && ((*offset)[0] == '+' || (*offset)[0] == '-') && digits(*offset, 1, 2) &&
        (*offset)[3] == ':' && digits(*offset, 4, 2))
        zone = offset->substr(0, 3) + offset->substr(4, 2);
    std::string text = exif;
    text[4] = text[7] = '-';
    return text + " " + zone;
}

// Combines degrees, minutes and seconds, which must all be present: 48, 30, 36 gives 48 + 0.5 +
// 0.01 = 48.51, or -48.51 when the reference begins with the negative letter. Without a reference
// the value stays positive.
std::optional<double> gpsDegrees(ExifData* data, int valueTag, int refTag, char negative)
{
    const std::optional<double> d = rationalOf(data, EXIF_IFD_GPS, valueTag, 0);
    const std::optional<double> m = rationalOf(data, EXIF_IFD_GPS, valueTag, 1);
    const std::optional<double> s = rationalOf(data, EXIF_IFD_GPS, valueTag, 2);
    if (!d || !m || !s) return std::nullopt;
    double degrees = *d + *m / 60 + *s / 3600;
    const std::optional<std::string> ref = asciiOf(data, EXIF_IFD_GPS, refTag);
    if (ref && !ref->empty() && (*ref)[0] == negative) degrees = -degrees;
    return std::isfinite(degrees) ? std::optional<double>(degrees) : std::nullopt;
}

// Gives back the one reference exif_data_new handed out, which frees the data along with its
// entries.
struct ExifDeleter {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

std::unique_ptr<ExifData, ExifDeleter> loadExif(const std::string& bytes)
{
    std::unique_ptr<ExifData, ExifDeleter> data(exif_data_new());
    if (!data) return nullptr;
    // Entries libexif has no name for (the composite image count, the time offsets) are kept, and
    // nothing is added or "corrected" on loading.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    // Both options steer the loading itself, so they have to be cleared before the load below.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // Callers may pass a whole picture; the cap keeps the search to its head and the length within
    // an unsigned.
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                        unsigned(std::min(bytes.size(), PhotoLibrary::kMetadataHeadBytes)));
    return data;
}

}  // namespace

PhotoMetadata ReadPhotoMetadata(const std::string& bytes)
{
    PhotoMetadata read;
    nlohmann::json& properties = read.properties;
    auto data = loadExif(bytes);
    if (!data) return read;
    ExifData* d = data.get();
    if (std::optional<std::string> original = asciiOf(d, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL))
        if (std::optional<std::string> text = captureTime(*original, asciiOf(d, EXIF_IFD_EXIF, 0x9011)))
            properties[PhotoLibrary::kDateTimeOriginal] = *text;
    if (std::optional<double> exposure = rationalOf(d, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME))
        properties[PhotoLibrary::kExposureTime] = *exposure;
    if (const ExifEntry* count = entryOf(d, EXIF_IFD_EXIF, 0xA461, EXIF_FORMAT_SHORT, 1)) {
        nlohmann::json values = nlohmann::json::array();
        // At most two values are taken, 2 bytes each. An entry with a single component gives an
        // array of one, so readers must check its length.
        for (unsigned k = 0; k < count->components && k < 2; k++)
            values.push_back(exif_get_short(count->data + 2 * k, exif_data_get_byte_order(d)));
        properties[PhotoLibrary::kCompositeImageCount] = values;
    }
    if (std::optional<std::string> make = asciiOf(d, EXIF_IFD_0, EXIF_TAG_MAKE))
        properties[PhotoLibrary::kMake] = *make;
    if (std::optional<std::string> model = asciiOf(d, EXIF_IFD_0, EXIF_TAG_MODEL))
        properties[PhotoLibrary::kModel] = *model;
    // The entry may hold several values; the first alone is kept, still wrapped in an array.
    if (const ExifEntry* iso = entryOf(d, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, EXIF_FORMAT_SHORT, 1))
        properties[PhotoLibrary::kISOSpeed] =
            nlohmann::json::array({exif_get_short(iso->data, exif_data_get_byte_order(d))});
    if (std::optional<double> f = rationalOf(d, EXIF_IFD_EXIF, EXIF_TAG_FNUMBER))
        properties[PhotoLibrary::kFNumber] = *f;
    if (std::optional<double> focal = rationalOf(d, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH))
        properties[PhotoLibrary::kFocalLength] = *focal;
    // The GPS place of the picture, when it has both coordinates.
    read.latitude = gpsDegrees(d, EXIF_TAG_GPS_LATITUDE, EXIF_TAG_GPS_LATITUDE_REF, 'S');
    read.longitude = gpsDegrees(d, EXIF_TAG_GPS_LONGITUDE, EXIF_TAG_GPS_LONGITUDE_REF, 'W');
    // One coordinate alone names no place, so both are dropped together.
    if (!read.latitude || !read.longitude) read.latitude = read.longitude = std::nullopt;
    return read;
}

}  // namespace device
