/*
 * Turns a shapefile and its attribute table into shapes and rows held in memory. open() loads the
 * shape file into a buffer, readShapes() checks the header and walks the records, and readShape()
 * decodes each one. Then readTable() does the same for the table, if there is one. Failures after
 * the files are read or refused go through fail(), which empties the results, so a failed open()
 * leaves an error text and no partial data. The counts and offsets checked while reading are what
 * let attribute() index its bytes directly later.
 */
#include "CShapeFile.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kHeaderBytes = 100;
constexpr int32_t kFileCode = 9994;
constexpr int32_t kVersion = 1000;

// The casts come before the shifts because a byte promotes to signed int, which a shift by 24
// could overflow. The bytes 00 00 27 0A give 0x270A = 9994, the file code.
uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t LittleEndian32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
uint16_t LittleEndian16(const uint8_t* p) { return uint16_t(p[1] << 8 | p[0]); }
// Builds the bits from the highest byte down, so the result does not depend on the byte order of
// the machine. memcpy then moves them into the double without an aliasing violation.
double LittleEndianDouble(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int k = 7; k >= 0; k--) bits = bits << 8 | p[k];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

enum class ReadResult { kRead, kMissing, kTooLarge, kFailed };

// Reads a whole file of at most CShapeFile::kMaxFileBytes.
ReadResult ReadWholeFile(const std::string& path, std::vector<uint8_t>* data)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    // Whatever the reason fopen() fails, the result is kMissing. open() treats that as an error
    // for the shapes but as "no table" for the attributes.
    if (!file) return ReadResult::kMissing;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return ReadResult::kFailed;
    const long size = std::ftell(file.get());
    if (size < 0) return ReadResult::kFailed;
    // Tested before the resize, so the size of a file cannot cause an allocation above the limit.
    if (size_t(size) > CShapeFile::kMaxFileBytes) return ReadResult::kTooLarge;
    std::rewind(file.get());
    data->resize(size_t(size));
    // An empty file skips the read and succeeds with an empty buffer; the header checks of the
    // callers then refuse it.
    if (size > 0 && std::fread(data->data(), 1, data->size(), file.get()) != data->size()) return ReadResult::kFailed;
    return ReadResult::kRead;
}

// The base type of a shape type: its Z and M forms read as the plain one.
int BaseType(int type)
{
    switch (type) {
    case CShapeFile::kPointZ:
    case CShapeFile::kPointM: return CShapeFile::kPoint;
    case CShapeFile::kPolyLineZ:
    case CShapeFile::kPolyLineM: return CShapeFile::kPolyLine;
    case CShapeFile::kPolygonZ:
    case CShapeFile::kPolygonM: return CShapeFile::kPolygon;
    case CShapeFile::kMultiPointZ:
    case CShapeFile::kMultiPointM: return CShapeFile::kMultiPoint;
    default: return type;
    }
}

bool KnownType(int type)
{
    const int base = BaseType(type);
    return base == CShapeFile::kNullShape || base == CShapeFile::kPoint || base == CShapeFile::kPolyLine ||
           base == CShapeFile::kPolygon || base == CShapeFile::kMultiPoint;
}

std::string Trimmed(const char* text, size_t length)
{
    size_t start = 0, end = length;
    while (start < end && (text[start] == ' ' || text[start] == '\0')) start++;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\0')) end--;
    return std::string(text + start, end - start);
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    // Unequal lengths are settled first, so the loop can index both strings with k. The casts
    // below are needed because tolower() is undefined for negative char values.
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); k++)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

}  // namespace

// Returns false so that callers can report and leave in one statement. The message is built before
// the call, so it may still use shapeType_ or the shape count that is reset here.
bool CShapeFile::fail(const std::string& message)
{
    error_ = message;
    shapes_.clear();
    fields_.clear();
    table_.clear();
    recordLength_ = recordCount_ = 0;
    shapeType_ = kNullShape;
    return false;
}

bool CShapeFile::open(const std::string& path)
{
    // Used as a plain reset: results and error text of an earlier open() are gone before the new
    // file is looked at.
    fail("");
    std::vector<uint8_t> data;
    switch (ReadWholeFile(path, &data)) {
    case ReadResult::kRead: break;
    case ReadResult::kMissing: return fail("cannot open " + path);
    case ReadResult::kTooLarge: return fail("too large: " + path);
    case ReadResult::kFailed: return fail("cannot read " + path);
    }
    if (!readShapes(data)) return false;

    // The table beside it: the same name with ".dbf" (or ".DBF" beside a ".SHP").
    std::string tablePath = path;
    // Searching for a dot or a slash keeps a dot in a folder name from being taken for an
    // extension: "maps.v2/coast" has the slash last, so nothing is cut and the table is
    // "maps.v2/coast.dbf".
    const size_t dot = tablePath.find_last_of("./");
    if (dot != std::string::npos && tablePath[dot] == '.') tablePath.erase(dot);
    const bool upper = path.size() >= 4 && path.compare(path.size() - 4, 4, ".SHP") == 0;
    tablePath += upper ? ".DBF" : ".dbf";
    std::vector<uint8_t> table;
    switch (ReadWholeFile(tablePath, &table)) {
    case ReadResult::kRead: return readTable(table);
    case ReadResult::kMissing: return true;
    case ReadResult::kTooLarge: return fail("too large: " + tablePath);
    case ReadResult::kFailed: return fail("cannot read " + tablePath);
    }
    return true;
}

bool CShapeFile::readShapes(const std::vector<uint8_t>& data)
{
    if (data.size() < kHeaderBytes) return fail("shorter than the shapefile header");
    if (int32_t(BigEndian32(&data[0])) != kFileCode) return fail("not a shapefile (file code)");
    if (int32_t(LittleEndian32(&data[28])) != kVersion) return fail("unknown shapefile version");
    // The declared length in 16-bit words must fit in the file; a longer file is read to the
    // declared end.
    const uint64_t declared = uint64_t(BigEndian32(&data[24])) * 2;
    // The length was doubled in 64 bits, so a large word count cannot wrap round and pass this
    // test.
    if (declared < kHeaderBytes || declared > data.size()) return fail("declared length past the end of the file");
    shapeType_ = int(LittleEndian32(&data[32]));
    if (!KnownType(shapeType_)) return fail("unknown shape type " + std::to_string(shapeType_));

    size_t at = kHeaderBytes;
    const size_t end = size_t(declared);
    while (at < end) {
        if (end - at < 8) return fail("record header cut short");
        // The length is big-endian, in 16-bit words, and leaves out the 8 header bytes. A plain
        // point record says 10, which is 20 bytes of content, so the walk advances 28 in all. The
        // record number in the first four bytes is not used.
        const uint64_t length = uint64_t(BigEndian32(&data[at + 4])) * 2;
        at += 8;
        // At least 4 bytes are required because readShape() reads the type before it checks
        // anything else.
        if (length < 4 || length > end - at)
            return fail("record " + std::to_string(shapes_.size() + 1) + " runs past the end");
        Shape shape;
        if (!readShape(&data[at], size_t(length), &shape)) return false;
        // Null shapes are kept too; dropping one would shift later shapes against their attribute
        // rows.
        shapes_.push_back(std::move(shape));
        at += size_t(length);
    }
    return true;
}

bool CShapeFile::readShape(const uint8_t* content, size_t length, Shape* shape)
{
    const std::string where = "record " + std::to_string(shapes_.size() + 1);
    const int type = int(LittleEndian32(content));
    if (type == kNullShape) return true;
    // Base types are compared, so a record may differ from the file's type in its Z or M form
    // only.
    if (BaseType(type) != BaseType(shapeType_))
        return fail(where + ": shape type " + std::to_string(type) + " in a file of type " +
                    std::to_string(shapeType_));
    switch (BaseType(type)) {
    case kPoint:
        // 4 bytes of type and two 8-byte coordinates; Z or M values after them are ignored.
        if (length < 20) return fail(where + ": point cut short");
        shape->type = type;
        shape->partStart.push_back(0);
        shape->x.push_back(LittleEndianDouble(content + 4));
        shape->y.push_back(LittleEndianDouble(content + 12));
        return true;
    case kMultiPoint:
    case kPolyLine:
    case kPolygon: {
        const bool multipoint = BaseType(type) == kMultiPoint;
        const size_t fixed = multipoint ? 40 : 44;  // type, box, counts
        if (length < fixed) return fail(where + ": cut short");
        const uint64_t parts = multipoint ? 1 : LittleEndian32(content + 36);
        const uint64_t points = LittleEndian32(content + (multipoint ? 36 : 40));
        // The counts must fit in the record before anything is allocated for them.
        const uint64_t need = fixed + (multipoint ? 0 : 4 * parts) + 16 * points;
        // Computed in 64 bits, so 32-bit counts cannot overflow it. Two parts and five points need
        // 44 + 8 + 80 = 132 bytes. A longer record is accepted, since Z and M data follow the
        // points.
        if (need > length) return fail(where + ": counts past the end of the record");
        if (!multipoint && parts == 0 && points > 0) return fail(where + ": points without parts");
        shape->type = type;
        if (multipoint) {
            if (points > 0) shape->partStart.push_back(0);
        } else {
            shape->partStart.resize(size_t(parts));
            for (size_t k = 0; k < parts; k++) {
                const uint32_t start = LittleEndian32(content + fixed + 4 * k);
                // Starts must begin at 0, never decrease and stay below the point count, so that
                // partEnd() is never before its part's start. Equal starts pass and make an empty
                // part.
                if (start >= points || (k > 0 && start < shape->partStart[k - 1]) || (k == 0 && start != 0))
                    return fail(where + ": part " + std::to_string(k) + " starts outside its points");
                shape->partStart[k] = start;
            }
        }
        const uint8_t* p = content + fixed + (multipoint ? 0 : 4 * parts);
        shape->x.resize(size_t(points));
        shape->y.resize(size_t(points));
        for (size_t k = 0; k < points; k++, p += 16) {
            shape->x[k] = LittleEndianDouble(p);
            shape->y[k] = LittleEndianDouble(p + 8);
        }
        return true;
    }
    default: return fail(where + ": unknown shape type " + std::to_string(type));
    }
}

bool CShapeFile::readTable(const std::vector<uint8_t>& data)
{
    if (data.size() < 32) return fail("attribute table shorter than its header");
    const size_t records = LittleEndian32(&data[4]);
    const size_t headerLength = LittleEndian16(&data[8]);
    const size_t recordLength = LittleEndian16(&data[10]);
    // 33 is the 32-byte fixed header and at least one more byte. This test must precede the next
    // subtraction, which would otherwise wrap.
    if (headerLength < 33 || headerLength > data.size()) return fail("attribute table header past the end of the file");
    if (recordLength < 1) return fail("attribute records without length");
    if (uint64_t(records) * recordLength > data.size() - headerLength)
        return fail("attribute records past the end of the file");

    // Field descriptors of 32 bytes from offset 32 up to the terminator 0x0D.
    size_t offset = 1;  // after the deletion flag
    for (size_t at = 32; at < headerLength && data[at] != 0x0D; at += 32) {
        if (headerLength - at < 32) return fail("field descriptor cut short");
        Field field;
        field.name =
            Trimmed(reinterpret_cast<const char*>(&data[at]), strnlen(reinterpret_cast<const char*>(&data[at]), 11));
        field.type = char(data[at + 11]);
        field.length = data[at + 16];
        // Byte 17 is the high byte of the length here: 44 and 1 give 44 + 256 = 300.
        if (field.type == 'C') field.length |= size_t(data[at + 17]) << 8;  // long character fields
        field.offset = offset;
        // Every field is held inside the record here, which is why attribute() needs no length
        // check of its own.
        if (offset + field.length > recordLength) return fail("field " + field.name + " past the end of its record");
        offset += field.length;
        fields_.push_back(field);
    }
    recordLength_ = recordLength;
    recordCount_ = records;
    table_.assign(data.begin() + ptrdiff_t(headerLength),
                  data.begin() + ptrdiff_t(headerLength + records * recordLength));
    return true;
}

int CShapeFile::fieldIndex(const std::string& name) const
{
    for (size_t k = 0; k < fields_.size(); k++)
        if (SameTextIgnoringCase(fields_[k].name, name)) return int(k);
    // Handed on to attribute(), the -1 converts to a huge size_t and gives an empty string.
    return -1;
}

std::string CShapeFile::attribute(size_t record, size_t field) const
{
    if (record >= recordCount_ || field >= fields_.size()) return {};
    const uint8_t* row = &table_[record * recordLength_];
    // A deleted row keeps its place, so later rows still match their shapes. The caller cannot
    // tell it from a blank value or an index out of range, which also give an empty string.
    if (row[0] == '*') return {};  // deleted
    const Field& f = fields_[field];
    return Trimmed(reinterpret_cast<const char*>(row + f.offset), f.length);
}
