// Reads ESRI shapefiles: the shapes of a ".shp" file (points, multipoints, polylines and
// polygons, with their Z and M forms reduced to x and y) and the attribute table of the ".dbf"
// file beside it, whose record i belongs to shape i. Both files are read whole and checked
// before anything is kept: a count or length that points past the end of its file, a part that
// starts outside its points, or a file larger than kMaxFileBytes makes open() fail, so a damaged
// or hostile file is refused rather than read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CShapeFile {
public:
    // Shape type codes of the format.
    enum ShapeType {
        kNullShape = 0,
        kPoint = 1,
        kPolyLine = 3,
        kPolygon = 5,
        kMultiPoint = 8,
        kPointZ = 11,
        kPolyLineZ = 13,
        kPolygonZ = 15,
        kMultiPointZ = 18,
        kPointM = 21,
        kPolyLineM = 23,
        kPolygonM = 25,
        kMultiPointM = 28,
    };
    static constexpr size_t kMaxFileBytes = size_t(256) << 20;

    // One shape: its type (kNullShape for an empty record) and its points in parts; part k holds
    // the points partStart[k] .. partStart[k + 1] - 1 (the last to the end). Points and
    // multipoints have one part.
    struct Shape {
        int type = kNullShape;
        std::vector<uint32_t> partStart;
        std::vector<double> x, y;
        size_t partCount() const { return partStart.size(); }
        size_t partEnd(size_t part) const { return part + 1 < partStart.size() ? partStart[part + 1] : x.size(); }
    };

    // Reads the ".shp" file at path and, when present, the ".dbf" file of the same name (the
    // extension's case follows the ".shp" path's). False with error() set when the shapes cannot
    // be read; a missing attribute table is not an error, a damaged one is.
    bool open(const std::string& path);
    const std::string& error() const { return error_; }

    int shapeType() const { return shapeType_; }
    size_t shapeCount() const { return shapes_.size(); }
    const Shape& shape(size_t index) const { return shapes_[index]; }

    // The attribute table: field names as stored (at most 10 characters), found without regard to
    // case; values are the field's text with surrounding blanks removed. A deleted record's
    // values are empty.
    size_t fieldCount() const { return fields_.size(); }
    const std::string& fieldName(size_t field) const { return fields_[field].name; }
    int fieldIndex(const std::string& name) const;
    size_t recordCount() const { return recordCount_; }
    std::string attribute(size_t record, size_t field) const;

private:
    struct Field {
        std::string name;
        char type = 'C';
        size_t offset = 0;  // from the start of the record, after the deletion flag
        size_t length = 0;
    };
    bool readShapes(const std::vector<uint8_t>& data);
    bool readShape(const uint8_t* content, size_t length, Shape* shape);
    bool readTable(const std::vector<uint8_t>& data);
    bool fail(const std::string& message);

    std::string error_;
    int shapeType_ = kNullShape;
    std::vector<Shape> shapes_;
    std::vector<Field> fields_;
    std::vector<uint8_t> table_;  // the attribute records, each recordLength_ bytes
    size_t recordLength_ = 0;
    size_t recordCount_ = 0;
};
