/*
 * Turns a KML document into placemarks, geometries and styles, and those into the shapes a map
 * draws. parseKML and parseText hand their bytes to expat through parseChunks, and expat calls
 * back through the trampolines into startElement, characters and endElement. An opening tag
 * creates an object or raises a flag, text goes to the element whose flags ask for it, and the
 * closing tag turns the gathered text into a value. Finished placemarks move to placemarks_ and
 * shared styles to styles_, and assignStyles joins the two at the end. Shapes are built later, on
 * first request, and are recognised afterwards by their address.
 */
#include "KMLParser.h"

#include <expat.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace events {

namespace {

// Takes negative char values, as UTF-8 bytes can be, and does not depend on the locale, unlike
// isspace.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A decimal number at p (an optional sign, then what from_chars reads); advances p past it.
bool ReadNumber(const char*& p, const char* end, double* value)
{
    const char* start = p;
    bool negative = false;
    // from_chars accepts a minus but no plus sign, so the sign is taken off here and applied after
    // the reading.
    if (start < end && (*start == '+' || *start == '-')) {
        negative = *start == '-';
        ++start;
    }
    auto [next, ec] = std::from_chars(start, end, *value, std::chars_format::general);
    // On failure p stays where it was; it moves only past a number that was really read.
    if (ec != std::errc() || next == start) return false;
    if (negative) *value = -*value;
    p = next;
    return true;
}

// Element names match in any case, so "Name" also finds KML's lower-case name element. Attribute
// names, below, must match exactly.
bool Named(const char* name, const char* wanted) { return strcasecmp(name, wanted) == 0; }

// Expat passes attributes as name, value, name, value, ended by a null, hence the steps of two. A
// missing attribute gives an empty string, the same as an empty one.
std::string Attribute(const char** attributes, const char* wanted)
{
    for (const char** a = attributes; a && a[0]; a += 2)
        if (std::strcmp(a[0], wanted) == 0) return a[1];
    return {};
}

// The state flag that an element of a style section sets while it is open; null for other
// elements or without a style.
bool* StyleFlag(KMLStyle* style, const char* name)
{
    if (!style) return nullptr;
    // A table of member pointers lets startElement and endElement find the same flag by name, one
    // to set it and the other to clear it.
    const std::pair<const char*, bool KMLStyle::*> flags[] = {
        {"LineStyle", &KMLStyle::inLineStyle}, {"PolyStyle", &KMLStyle::inPolyStyle},
        {"color", &KMLStyle::inColor},         {"width", &KMLStyle::inWidth},
        {"fill", &KMLStyle::inFill},           {"outline", &KMLStyle::inOutline}};
    for (const auto& [element, flag] : flags)
        if (Named(name, element)) return &(style->*flag);
    return nullptr;
}

// The same for the boundary elements of a polygon.
bool* PolygonFlag(KMLPolygon* polygon, const char* name)
{
    if (!polygon) return nullptr;
    const std::pair<const char*, bool KMLPolygon::*> flags[] = {{"outerBoundaryIs", &KMLPolygon::inOuterBoundary},
                                                                {"innerBoundaryIs", &KMLPolygon::inInnerBoundary},
                                                                {"LinearRing", &KMLPolygon::inLinearRing}};
    for (const auto& [element, flag] : flags)
        if (Named(name, element)) return &(polygon->*flag);
    return nullptr;
}

}  // namespace

// Appends the coordinates of the text to out while it holds fewer than maxCount.
static void AppendKMLCoordinates(const char* p, const char* end, std::vector<KMLCoordinate>& out, size_t maxCount)
{
    // Each pass takes one piece between white space. "13.4,52.5,34" reads longitude 13.4, passes
    // the comma, reads latitude 52.5 and stores {52.5, 13.4}; the altitude 34 is never read.
    while (p < end && out.size() < maxCount) {
        while (p < end && IsSpace(*p)) ++p;
        const char* pieceEnd = p;
        while (pieceEnd < end && !IsSpace(*pieceEnd)) ++pieceEnd;
        // No piece is left when the text ends in white space.
        if (pieceEnd == p) break;
        const char* q = p;
        double longitude = 0, latitude = 0;
        // Reading stops at pieceEnd, so a short tuple cannot borrow a number from the next one.
        bool read = ReadNumber(q, pieceEnd, &longitude);
        if (read) {
            while (q < pieceEnd && *q == ',') ++q;
            read = ReadNumber(q, pieceEnd, &latitude);
        }
        // KML writes longitude first but KMLCoordinate holds latitude first. from_chars also reads
        // "nan" and "inf"; both fail these comparisons and the tuple is dropped.
        if (read && latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180)
            out.push_back({latitude, longitude});
        // Moving to the end of the piece passes over an altitude as well as the rest of a dropped
        // tuple.
        p = pieceEnd;
    }
}

std::vector<KMLCoordinate> ParseKMLCoordinates(const std::string& text, size_t maxCount)
{
    std::vector<KMLCoordinate> out;
    out.reserve(10);
    AppendKMLCoordinates(text.data(), text.data() + text.size(), out, maxCount);
    return out;
}

// The lowest byte is red and the highest alpha: "ff0000ff" gives red 255, green 0, blue 0 and
// alpha 255, an opaque red.
QColor ColorWithKMLString(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    uint64_t value = 0;
    auto [next, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value, 16);
    // Text without hexadecimal digits counts as 0. Too many digits, whether past 64 bits here or
    // past 32 bits in the next lines, are held at ffffffff, opaque white.
    if (ec != std::errc() && ec != std::errc::result_out_of_range) value = 0;
    if (ec == std::errc::result_out_of_range) value = UINT32_MAX;
    const uint32_t v = static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
    QColor color;
    color.setRgbF(float((v & 0xff) / 255.0), float(((v >> 8) & 0xff) / 255.0), float(((v >> 16) & 0xff) / 255.0),
                  float((v >> 24) / 255.0));
    return color;
}

bool KMLBoolean(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i == text.size()) return false;
    const char c = text[i];
    if (c == 'Y' || c == 'y' || c == 'T' || c == 't') return true;
    // "+01" passes the sign and the zero and ends on 1, so it is true; "0" runs out of text after
    // its zeros and is false.
    if (c == '+' || c == '-') ++i;
    while (i < text.size() && text[i] == '0') ++i;
    return i < text.size() && text[i] >= '1' && text[i] <= '9';
}

// Text that arrives while no flag asks for it is dropped and still counts as success, so false has
// one meaning: the limit was reached.
bool KMLElement::addString(const char* text, size_t length)
{
    if (!canAddString()) return true;
    // Checked before appending, so the text gathered so far is unchanged when this fails.
    if (accum_.size() + length > KMLLimits::kMaxTextBytes) return false;
    accum_.append(text, length);
    return true;
}

// room is what is left of the whole document's allowance of coordinates, not a limit for this line
// alone.
void KMLLineString::beginCoordinates(size_t room)
{
    points.clear();
    points.reserve(10);
    accum_.clear();
    room_ = room;
}

// Expat may cut the text anywhere, even inside a number. With "1,2 3," and then "4 5,6", the first
// call reads 1,2 and keeps "3,"; the second completes it to "3,4 ", reads that and keeps "5,6",
// which endCoordinates reads.
bool KMLLineString::addString(const char* text, size_t length)
{
    if (!canAddString()) return true;
    // Whole tuples (up to the last white space) are read now; the rest waits for more text.
    size_t end = length;
    while (end > 0 && !IsSpace(text[end - 1])) --end;
    // No white space in this chunk means that no tuple has surely ended, so all of it joins the
    // unfinished one.
    if (end == 0) {
        if (accum_.size() + length > KMLLimits::kMaxTextBytes) return false;
        accum_.append(text, length);
        return true;
    }
    // With nothing left over from the last chunk, the tuples are read straight from the caller's
    // buffer without a copy.
    if (accum_.empty()) {
        AppendKMLCoordinates(text, text + end, points, room_);
    } else {
        accum_.append(text, end);
        AppendKMLCoordinates(accum_.data(), accum_.data() + accum_.size(), points, room_);
    }
    // Replaces the text already read with the start of the next tuple; keeping the old text would
    // read its points twice.
    accum_.assign(text + end, length - end);
    return true;
}

// The last tuple often has no white space after it, so addString cannot have read it. The caller
// adds the returned count to the document's total.
size_t KMLLineString::endCoordinates()
{
    AppendKMLCoordinates(accum_.data(), accum_.data() + accum_.size(), points, room_);
    accum_.clear();
    return points.size();
}

// Builds one shape for each geometry, in the same order. It is const but fills a cache, so the
// first call must not run on two threads at once.
const std::vector<std::shared_ptr<const KMLShape>>& KMLPlacemark::shapes() const
{
    if (built_) return shapes_;
    // From here on the shapes are fixed: later changes to the name or the geometry do not reach
    // them. Their addresses stay the same too, which rendererForOverlay and ownsAnnotation rely
    // on.
    built_ = true;
    for (const auto& g : geometry) {
        auto shape = std::make_shared<KMLShape>();
        shape->kind = g->kind();
        shape->title = name;
        // A plain pointer into the placemark, valid only as long as the placemark lives, even
        // though the shape itself is shared and may be held longer.
        shape->geometry = g.get();
        switch (g->kind()) {
        case KMLGeometry::Kind::Point: shape->points = {static_cast<const KMLPoint&>(*g).point}; break;
        case KMLGeometry::Kind::LineString: shape->points = static_cast<const KMLLineString&>(*g).points; break;
        case KMLGeometry::Kind::Polygon: {
            const auto& polygon = static_cast<const KMLPolygon&>(*g);
            // Polygon rings are kept as text during the parse and become coordinates only here,
            // unlike line strings, which are read as they arrive.
            shape->points = ParseKMLCoordinates(polygon.outerRing);
            for (const std::string& ring : polygon.innerRings) shape->interiors.push_back(ParseKMLCoordinates(ring));
            break;
        }
        }
        shapes_.push_back(std::move(shape));
    }
    return shapes_;
}

// Hands out the cached shapes themselves, not copies, so a caller can give one back to be found by
// address.
std::vector<std::shared_ptr<const KMLShape>> KMLPlacemark::overlays() const
{
    std::vector<std::shared_ptr<const KMLShape>> out;
    for (const auto& s : shapes())
        if (s->isOverlay()) out.push_back(s);
    return out;
}

std::vector<std::shared_ptr<const KMLShape>> KMLPlacemark::points() const
{
    std::vector<std::shared_ptr<const KMLShape>> out;
    for (const auto& s : shapes())
        if (!s->isOverlay()) out.push_back(s);
    return out;
}

// The state of one running parse. It lives on the stack of parseChunks, and reading_ points to it
// only while the feed runs.
struct KMLParser::Reading {
    XML_Parser parser = nullptr;
    bool stopped = false;
};

namespace {

// Expat is a C library and calls plain functions; data is the KMLParser that parseChunks set as
// user data.
void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<KMLParser*>(data)->startElement(name, attributes);
}

void XMLCALL End(void* data, const XML_Char* name) { static_cast<KMLParser*>(data)->endElement(name); }

void XMLCALL Characters(void* data, const XML_Char* text, int length)
{
    static_cast<KMLParser*>(data)->characters(text, length);
}

// Stopping at the declaration itself means that no entity of the document gets defined, and so
// none can be expanded into a huge text.
void XMLCALL Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<KMLParser*>(data)->stop("document type declarations are not read");
}

void XMLCALL Entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                    const XML_Char*, const XML_Char*)
{
    static_cast<KMLParser*>(data)->stop("entity declarations are not read");
}

}  // namespace

KMLParser::KMLParser(std::string path) : path_(std::move(path)) {}

KMLParser::~KMLParser() = default;

// The first reason wins: expat may still deliver a callback after it was told to stop, and a
// second call then changes nothing. Outside a running parse it does nothing at all.
void KMLParser::stop(const std::string& reason)
{
    if (!reading_ || reading_->stopped) return;
    reading_->stopped = true;
    error_ = reason;
    // XML_FALSE makes the stop final, and the XML_Parse call in progress returns an error, which
    // is how the feed learns of it.
    XML_StopParser(reading_->parser, XML_FALSE);
}

// Sets up expat, lets feed push the bytes, and then tidies up in the same way for success and
// failure. feed returns false for a failure and may set error_ itself when it knows the reason.
bool KMLParser::parseChunks(const std::function<bool(Reading&)>& feed)
{
    error_.clear();
    Reading reading;
    reading.parser = XML_ParserCreate(nullptr);
    if (!reading.parser) {
        error_ = "out of memory";
        return false;
    }
    XML_SetUserData(reading.parser, this);
    XML_SetElementHandler(reading.parser, Start, End);
    XML_SetCharacterDataHandler(reading.parser, Characters);
    XML_SetStartDoctypeDeclHandler(reading.parser, Doctype);
    XML_SetEntityDeclHandler(reading.parser, Entity);
    XML_SetParamEntityParsing(reading.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    reading_ = &reading;
    const bool ok = feed(reading);
    // A reason already set by stop or by the feed is kept; otherwise expat's own message would
    // replace it with a mere note that parsing was aborted. This must come before the parser is
    // freed, as the message and line are read from it.
    if (!ok && error_.empty()) {
        const XML_Error code = XML_GetErrorCode(reading.parser);
        error_ = code == XML_ERROR_NONE ? "the file could not be read"
                                        : std::string(XML_ErrorString(code)) + " at line " +
                                              std::to_string(XML_GetCurrentLineNumber(reading.parser));
    }
    reading_ = nullptr;
    XML_ParserFree(reading.parser);
    // A placemark still open when the reading stopped keeps what it had.
    if (placemark_ && placemarks_.size() < KMLLimits::kMaxPlacemarks) placemarks_.push_back(std::move(placemark_));
    placemark_.reset();
    // A shared style enters styles_ only at its closing tag, so one that was still open is
    // dropped.
    sharedStyle_.reset();
    // Done at the end because a style may stand after the placemarks that refer to it, and after a
    // failure too, so that the placemarks that were kept get their colours.
    assignStyles();
    return ok;
}

bool KMLParser::parseKML()
{
    FILE* file = std::fopen(path_.c_str(), "rb");
    if (!file) {
        error_ = "no file at " + path_;
        return false;
    }
    const bool ok = parseChunks([&](Reading& reading) {
        std::vector<char> buffer(1 << 16);
        size_t total = 0;
        for (;;) {
            const size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
            total += n;
            // Tested before the chunk is parsed, so no byte of a chunk that passes the limit
            // reaches expat.
            if (total > KMLLimits::kMaxFileBytes) {
                stop("the file is larger than the reader takes");
                return false;
            }
            // A short read marks the end. A file of exactly 131072 bytes gives two full chunks and
            // then an empty one, which expat accepts as the final call.
            const bool last = n < buffer.size();
            if (XML_Parse(reading.parser, buffer.data(), static_cast<int>(n), last) != XML_STATUS_OK) return false;
            // A short read can also come from a disk error; expat then has no error of its own,
            // and parseChunks reports that the file could not be read.
            if (last) return !std::ferror(file);
        }
    });
    std::fclose(file);
    return ok;
}

bool KMLParser::parseText(const std::string& text)
{
    return parseChunks([&](Reading& reading) {
        if (text.size() > KMLLimits::kMaxFileBytes) {
            error_ = "the file is larger than the reader takes";
            return false;
        }
        // The size check above also keeps the length within the range of int.
        return XML_Parse(reading.parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    });
}

// The style that is being filled. The open placemark's style can only be its own here, since
// shared ones are assigned after the parse, so nothing written through it changes another
// placemark.
KMLStyle* KMLParser::currentStyle() const
{
    if (placemark_ && placemark_->style) return placemark_->style.get();
    return sharedStyle_.get();
}

// Elements without a branch are passed over but their children are still handled, so the parts of
// a MultiGeometry land in the placemark's list one by one.
void KMLParser::startElement(const char* name, const char** attributes)
{
    if (++depth_ > KMLLimits::kMaxDepth) {
        stop("elements are nested too deeply");
        return;
    }
    KMLPlacemark* placemark = placemark_.get();
    // The newest geometry is the one being read; coordinates and boundary elements belong to it.
    KMLGeometry* geometry = placemark && !placemark->geometry.empty() ? placemark->geometry.back().get() : nullptr;
    KMLPolygon* polygon =
        geometry && geometry->kind() == KMLGeometry::Kind::Polygon ? static_cast<KMLPolygon*>(geometry) : nullptr;
    KMLStyle* style = currentStyle();
    if (Named(name, "Style")) {
        const std::string id = Attribute(attributes, "id");
        if (placemark) {
            placemark->style = std::make_shared<KMLStyle>(id);
            placemark->inStyle = true;
        } else if (!id.empty()) {
            // A shared style without an id could never be referred to, so none is created and its
            // child elements find no style to set.
            if (styles_.size() >= KMLLimits::kMaxStyles) return stop("too many styles");
            sharedStyle_ = std::make_shared<KMLStyle>(id);
        }
    } else if (bool* flag = StyleFlag(style, name)) {
        *flag = true;
    } else if (Named(name, "Placemark")) {
        if (placemarks_.size() >= KMLLimits::kMaxPlacemarks) return stop("too many placemarks");
        // A placemark that opens inside another one ends the outer one, which keeps what it had.
        if (placemark_) placemarks_.push_back(std::move(placemark_));
        placemark_ = std::make_unique<KMLPlacemark>(Attribute(attributes, "id"));
    } else if (Named(name, "Name")) {
        if (placemark) placemark->inName = true;
    } else if (Named(name, "Description")) {
        if (placemark) placemark->inDescription = true;
    } else if (Named(name, "styleUrl")) {
        if (placemark) placemark->inStyleUrl = true;
    } else if (Named(name, "Point") || Named(name, "LineString") || Named(name, "Polygon")) {
        if (!placemark) return;
        if (++geometries_ > KMLLimits::kMaxGeometries) return stop("too many geometries");
        placemark->inGeometry = true;
        const std::string id = Attribute(attributes, "id");
        if (Named(name, "Point"))
            placemark->geometry.push_back(std::make_unique<KMLPoint>(id));
        else if (Named(name, "LineString"))
            placemark->geometry.push_back(std::make_unique<KMLLineString>(id));
        else
            placemark->geometry.push_back(std::make_unique<KMLPolygon>(id));
    } else if (Named(name, "coordinates")) {
        if (!geometry) return;
        geometry->inCoords = true;
        if (geometry->kind() == KMLGeometry::Kind::LineString) {
            auto& line = *static_cast<KMLLineString*>(geometry);
            // A second coordinates element in the same line replaces the first, so the old points
            // are given back to the allowance before the room is worked out.
            coordinates_ -= line.points.size();
            line.beginCoordinates(KMLLimits::kMaxCoordinates - coordinates_);
        }
    } else if (bool* flag = PolygonFlag(polygon, name)) {
        *flag = true;
    }
}

// Mirrors startElement: it clears the flag that was raised there and stores the text gathered in
// between, then empties it for the next element.
void KMLParser::endElement(const char* name)
{
    --depth_;
    KMLPlacemark* placemark = placemark_.get();
    KMLGeometry* geometry = placemark && !placemark->geometry.empty() ? placemark->geometry.back().get() : nullptr;
    KMLPolygon* polygon =
        geometry && geometry->kind() == KMLGeometry::Kind::Polygon ? static_cast<KMLPolygon*>(geometry) : nullptr;
    KMLStyle* style = currentStyle();
    if (Named(name, "Style")) {
        if (placemark) {
            placemark->inStyle = false;
        } else if (sharedStyle_) {
            // With a repeated id the later style replaces the earlier one.
            styles_[sharedStyle_->identifier()] = sharedStyle_;
            sharedStyle_.reset();
        }
    } else if (bool* flag = StyleFlag(style, name)) {
        *flag = false;
        const std::string& text = style->accum();
        if (Named(name, "color")) {
            // The enclosing section decides which colour is meant. A colour in another section,
            // such as IconStyle, matches neither case and is dropped.
            if (style->inLineStyle)
                style->strokeColor = ColorWithKMLString(text);
            else if (style->inPolyStyle)
                style->fillColor = ColorWithKMLString(text);
        } else if (Named(name, "width")) {
            const char* p = text.data();
            while (*p && IsSpace(*p)) ++p;
            double width = 0;
            // A width that cannot be read becomes 0.
            style->strokeWidth = ReadNumber(p, text.data() + text.size(), &width) ? width : 0;
        } else if (Named(name, "fill")) {
            style->fill = KMLBoolean(text);
        } else if (Named(name, "outline")) {
            style->stroke = KMLBoolean(text);
        }
        // A section's end leaves the text of its values alone (it holds none).
        if (!Named(name, "LineStyle") && !Named(name, "PolyStyle")) style->clearString();
    } else if (Named(name, "Placemark")) {
        if (placemark_) placemarks_.push_back(std::move(placemark_));
    } else if (Named(name, "Name") || Named(name, "Description") || Named(name, "styleUrl")) {
        if (!placemark) return;
        if (Named(name, "Name") && placemark->inName) {
            placemark->inName = false;
            placemark->name = placemark->accum();
        } else if (Named(name, "Description") && placemark->inDescription) {
            placemark->inDescription = false;
            placemark->placemarkDescription = placemark->accum();
        } else if (Named(name, "styleUrl") && placemark->inStyleUrl) {
            placemark->inStyleUrl = false;
            placemark->styleUrl = placemark->accum();
        }
        placemark->clearString();
    } else if (Named(name, "Point") || Named(name, "LineString") || Named(name, "Polygon")) {
        if (placemark) placemark->inGeometry = false;
    } else if (Named(name, "coordinates")) {
        if (!geometry) return;
        geometry->inCoords = false;
        if (geometry->kind() == KMLGeometry::Kind::Point) {
            // Two tuples are enough to tell one from several. Unless there is exactly one, the
            // point keeps its former value, 0,0 at first.
            const std::vector<KMLCoordinate> read = ParseKMLCoordinates(geometry->accum(), 2);
            if (read.size() == 1) static_cast<KMLPoint*>(geometry)->point = read.front();
            geometry->clearString();
        } else if (geometry->kind() == KMLGeometry::Kind::LineString) {
            coordinates_ += static_cast<KMLLineString*>(geometry)->endCoordinates();
            // Reading stops silently when the room is used up, so a line that was cut short ends
            // exactly on the limit; equality must therefore count as too many.
            if (coordinates_ >= KMLLimits::kMaxCoordinates) stop("too many coordinates");
        }
    } else if (bool* flag = PolygonFlag(polygon, name)) {
        *flag = false;
        if (Named(name, "outerBoundaryIs")) {
            // Ring text waits in accum_ until its boundary closes, because only the boundary tells
            // an outer ring from a hole.
            polygon->outerRing = polygon->accum();
            polygon->clearString();
        } else if (Named(name, "innerBoundaryIs")) {
            if (polygon->innerRings.size() >= KMLLimits::kMaxInnerRings) return stop("too many rings");
            polygon->innerRings.push_back(polygon->accum());
            polygon->clearString();
        }
    }
}

void KMLParser::addCharacters(KMLElement* element, const char* text, size_t length)
{
    if (element && !element->addString(text, length)) stop("a text is longer than the reader takes");
}

// Expat may deliver one text in several calls, so the pieces are appended and used only at the
// closing tag. White space between elements also arrives here and is dropped by addString.
void KMLParser::characters(const char* text, int length)
{
    if (length <= 0) return;
    const size_t n = static_cast<size_t>(length);
    if (KMLPlacemark* placemark = placemark_.get()) {
        // The order matters: a style or geometry inside the placemark takes its text before the
        // placemark's own name, description or style reference.
        if (placemark->inStyle)
            addCharacters(placemark->style.get(), text, n);
        else if (placemark->inGeometry && !placemark->geometry.empty())
            addCharacters(placemark->geometry.back().get(), text, n);
        else if (placemark->inName || placemark->inDescription || placemark->inStyleUrl)
            addCharacters(placemark, text, n);
    } else {
        addCharacters(sharedStyle_.get(), text, n);
    }
}

void KMLParser::assignStyles()
{
    for (const auto& placemark : placemarks_) {
        // A placemark's own style wins over a reference. Only references within the document are
        // followed: "#road" looks up "road", and one that names another file leaves the placemark
        // unstyled.
        if (placemark->style || !placemark->styleUrl.starts_with('#')) continue;
        const auto found = styles_.find(placemark->styleUrl.substr(1));
        // All placemarks that refer to one id share the same style object.
        if (found != styles_.end()) placemark->style = found->second;
    }
}

std::vector<std::shared_ptr<const KMLShape>> KMLParser::overlays() const
{
    std::vector<std::shared_ptr<const KMLShape>> out;
    for (const auto& placemark : placemarks_)
        for (const auto& shape : placemark->overlays()) out.push_back(shape);
    return out;
}

std::vector<std::shared_ptr<const KMLShape>> KMLParser::points() const
{
    std::vector<std::shared_ptr<const KMLShape>> out;
    for (const auto& placemark : placemarks_)
        for (const auto& shape : placemark->points()) out.push_back(shape);
    return out;
}

// renderer must not be null. It is written only when the overlay is found, and a placemark without
// a style leaves styled false with default colours.
bool KMLParser::rendererForOverlay(const KMLShape* overlay, KMLRenderer* renderer) const
{
    if (!overlay || !overlay->isOverlay()) return false;
    for (const auto& placemark : placemarks_) {
        for (const auto& shape : placemark->shapes()) {
            if (shape.get() != overlay) continue;
            *renderer = KMLRenderer{};
            renderer->kind = overlay->geometry->kind();
            if (const KMLStyle* style = placemark->style.get()) {
                renderer->styled = true;
                renderer->strokeColor = style->strokeColor;
                renderer->fillColor = style->fillColor;
                renderer->lineWidth = style->strokeWidth;
            }
            return true;
        }
    }
    return false;
}

// Compares addresses, so a copy of a shape with equal contents is not recognised.
bool KMLParser::ownsAnnotation(const KMLShape* point) const
{
    if (!point || point->isOverlay()) return false;
    for (const auto& placemark : placemarks_)
        for (const auto& shape : placemark->shapes())
            if (shape.get() == point) return true;
    return false;
}

}  // namespace events
