// A reader of the part of KML that event maps use: placemarks with points, line strings and
// polygons (with holes), shared styles referred to by "#id" and styles of a placemark's own, with
// their line and fill colours and line width. It reads the file in one synchronous pass with expat
// into plain data: coordinates live in arrays of latitude and longitude pairs, so a long path costs
// no object per point. Its shapes are what a map shows: overlays (lines and polygons) and point
// annotations, each with the placemark's name as title; the placemark's style colours the
// renderer of its overlays.
//
// The files come from outside (the bundle today, possibly a download later), so the reader is
// bounded: a document type declaration stops it (no DTD, no entities), and the file's size, the
// depth of elements, the numbers of placemarks, geometries, styles, rings and coordinates and the
// length of any text are all capped. Malformed XML stops the reading; what was read stays. The
// chart's own KML overlay reader, which draws paths on the globe, is a different one.
#pragma once

#include <QColor>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace events {

struct KMLCoordinate {
    double latitude = 0, longitude = 0;
};

// The reader's limits.
struct KMLLimits {
    static constexpr size_t kMaxFileBytes = size_t(64) << 20;
    static constexpr size_t kMaxTextBytes = size_t(32) << 20;
    static constexpr size_t kMaxCoordinates = 4'000'000;
    static constexpr size_t kMaxPlacemarks = 100'000;
    static constexpr size_t kMaxGeometries = 200'000;
    static constexpr size_t kMaxStyles = 10'000;
    static constexpr size_t kMaxInnerRings = 10'000;
    static constexpr int kMaxDepth = 256;
};

// The coordinates of a KML coordinates text: tuples "longitude,latitude[,altitude]" separated by
// white space. A tuple without two numbers, or with a latitude outside -90..90 or a longitude
// outside -180..180, is dropped. At most maxCount are read.
std::vector<KMLCoordinate> ParseKMLCoordinates(const std::string& text, size_t maxCount = KMLLimits::kMaxCoordinates);

// A KML colour (aabbggrr in hexadecimal, after optional white space and "0x"); text without a
// hexadecimal number gives transparent black.
QColor ColorWithKMLString(const std::string& text);

// The text of KML booleans: true when, after leading white space, it begins with Y, y, T, t or a
// digit 1 to 9 (after optional zeros and sign).
bool KMLBoolean(const std::string& text);

class KMLElement {
public:
    explicit KMLElement(std::string identifier) : identifier_(std::move(identifier)) {}
    virtual ~KMLElement() = default;
    const std::string& identifier() const { return identifier_; }
    // Whether text is taken now.
    virtual bool canAddString() const { return false; }
    // Appends while canAddString; false once the text would pass the limit (the text is kept).
    virtual bool addString(const char* text, size_t length);
    void clearString() { accum_.clear(); }
    const std::string& accum() const { return accum_; }

protected:
    std::string accum_;

private:
    std::string identifier_;
};

class KMLStyle : public KMLElement {
public:
    using KMLElement::KMLElement;
    bool canAddString() const override { return inColor || inWidth || inFill || inOutline; }
    QColor strokeColor, fillColor;
    double strokeWidth = 0;
    bool fill = false, stroke = false;
    bool inLineStyle = false, inPolyStyle = false, inColor = false, inWidth = false, inFill = false, inOutline = false;
};

class KMLGeometry : public KMLElement {
public:
    enum class Kind { Point, LineString, Polygon };
    KMLGeometry(std::string identifier, Kind kind) : KMLElement(std::move(identifier)), kind_(kind) {}
    Kind kind() const { return kind_; }
    bool inCoords = false;

private:
    Kind kind_;
};

class KMLPoint : public KMLGeometry {
public:
    explicit KMLPoint(std::string identifier) : KMLGeometry(std::move(identifier), Kind::Point) {}
    bool canAddString() const override { return inCoords; }
    KMLCoordinate point;
};

// A line string reads its coordinates as their text arrives, keeping only an unfinished tuple,
// so that a long path is never held as text.
class KMLLineString : public KMLGeometry {
public:
    explicit KMLLineString(std::string identifier) : KMLGeometry(std::move(identifier), Kind::LineString) {}
    bool canAddString() const override { return inCoords; }
    bool addString(const char* text, size_t length) override;
    // The coordinates element opens: earlier points are dropped; at most room are read.
    void beginCoordinates(size_t room);
    // The coordinates element closes: the last tuple is read. The number of points read.
    size_t endCoordinates();
    std::vector<KMLCoordinate> points;
    size_t length() const { return points.size(); }

private:
    size_t room_ = 0;
};

class KMLPolygon : public KMLGeometry {
public:
    explicit KMLPolygon(std::string identifier) : KMLGeometry(std::move(identifier), Kind::Polygon) {}
    bool canAddString() const override { return inLinearRing && inCoords; }
    std::string outerRing;
    std::vector<std::string> innerRings;
    bool inOuterBoundary = false, inInnerBoundary = false, inLinearRing = false;
};

// One shape of a placemark, as a map shows it: a point annotation, a polyline or a polygon with
// holes. geometry is the element that made it (owned by the placemark).
struct KMLShape {
    KMLGeometry::Kind kind = KMLGeometry::Kind::Point;
    std::string title;
    std::vector<KMLCoordinate> points;
    std::vector<std::vector<KMLCoordinate>> interiors;
    const KMLGeometry* geometry = nullptr;
    bool isOverlay() const { return kind != KMLGeometry::Kind::Point; }
};

// How an overlay is drawn: its placemark's style, or the map's defaults (styled false).
struct KMLRenderer {
    KMLGeometry::Kind kind = KMLGeometry::Kind::LineString;
    bool styled = false;
    QColor strokeColor, fillColor;
    double lineWidth = 0;
};

class KMLPlacemark : public KMLElement {
public:
    using KMLElement::KMLElement;
    bool canAddString() const override { return inName || inDescription || inStyleUrl; }
    std::string name, placemarkDescription, styleUrl;
    std::vector<std::unique_ptr<KMLGeometry>> geometry;
    // The placemark's own style, or a shared one (owned by the parser).
    std::shared_ptr<KMLStyle> style;
    bool inName = false, inDescription = false, inStyle = false, inGeometry = false, inStyleUrl = false;

    // The shapes, built on first request and kept.
    const std::vector<std::shared_ptr<const KMLShape>>& shapes() const;
    std::vector<std::shared_ptr<const KMLShape>> overlays() const;
    std::vector<std::shared_ptr<const KMLShape>> points() const;

private:
    mutable std::vector<std::shared_ptr<const KMLShape>> shapes_;
    mutable bool built_ = false;
};

class KMLParser {
public:
    // Reads the file at path (nothing until parseKML).
    explicit KMLParser(std::string path);
    ~KMLParser();

    // Reads the whole file, then gives placemarks their shared styles. False when the file is
    // missing or could not be read to its end (malformed, over a limit); what was read stays.
    bool parseKML();
    // Parses a document held in memory (the same rules).
    bool parseText(const std::string& text);
    // Why the last parse stopped early; empty when it read everything.
    const std::string& error() const { return error_; }

    const std::vector<std::unique_ptr<KMLPlacemark>>& placemarks() const { return placemarks_; }
    const std::map<std::string, std::shared_ptr<KMLStyle>>& styles() const { return styles_; }
    // Every overlay and point annotation of every placemark, in placemark order.
    std::vector<std::shared_ptr<const KMLShape>> overlays() const;
    std::vector<std::shared_ptr<const KMLShape>> points() const;
    // The renderer of one of its overlays (found by identity); none for shapes it did not make.
    bool rendererForOverlay(const KMLShape* overlay, KMLRenderer* renderer) const;
    // Whether the annotation is one of its points (a pin that drops and shows a callout).
    bool ownsAnnotation(const KMLShape* point) const;

    // Expat's callbacks (public for the C trampolines).
    void startElement(const char* name, const char** attributes);
    void endElement(const char* name);
    void characters(const char* text, int length);
    void stop(const std::string& reason);

private:
    struct Reading;
    bool parseChunks(const std::function<bool(Reading&)>& feed);
    void assignStyles();
    KMLStyle* currentStyle() const;
    void addCharacters(KMLElement* element, const char* text, size_t length);

    std::string path_;
    std::string error_;
    std::map<std::string, std::shared_ptr<KMLStyle>> styles_;
    std::vector<std::unique_ptr<KMLPlacemark>> placemarks_;
    std::unique_ptr<KMLPlacemark> placemark_;
    std::shared_ptr<KMLStyle> sharedStyle_;
    size_t geometries_ = 0;
    size_t coordinates_ = 0;
    int depth_ = 0;
    Reading* reading_ = nullptr;
};

}  // namespace events
