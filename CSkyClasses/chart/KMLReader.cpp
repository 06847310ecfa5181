#include "KMLReader.h"

#include "CatalogFileHelpers.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr KMLStyle kPolygonStyle = {0, 0, 0, 0.33f, 1};
constexpr KMLStyle kPointStyle = {1, 0, 0, 1, 6};
constexpr double kPointRadius = 0.01;
// Character data kept for one element (a coordinates list of a long path).
constexpr size_t kMaxTextLength = 16u << 20;

struct Tuple {
    double longitude, latitude;
};

// The parse of one file: the element path, the text of the element being read, the style being
// defined and the geometry the next coordinates belong to.
struct ParseState {
    KMLReader* reader = nullptr;
    XML_Parser parser = nullptr;
    std::vector<std::string> path;
    std::string text;
    bool keepText = false;
    std::string styleId;
    KMLStyle styleBeingRead = {0, 0, 0, 0, 1};
    bool styleHasLine = false;
    bool polygonRingRead = false;
    size_t points = 0;
    std::vector<Tuple> tuples;

    void fail(const char* why)
    {
        if (reader->error.empty()) reader->error = why;
        XML_StopParser(parser, XML_FALSE);
    }
    bool inside(const char* name) const
    {
        return std::any_of(path.begin(), path.end(), [&](const std::string& e) { return e == name; });
    }
    // The innermost of LineString, Polygon and Point around the current element, or "".
    std::string geometry() const
    {
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            if (*it == "LineString" || *it == "Polygon" || *it == "Point") return *it;
        return {};
    }
};

// The element's name without a namespace prefix.
std::string LocalName(const XML_Char* name)
{
    const char* colon = strrchr(name, ':');
    return colon ? colon + 1 : name;
}

std::string Trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Whitespace-separated "longitude,latitude[,altitude]" tuples; those that are not two finite
// numbers on the globe are left out.
void ParseTuples(const std::string& text, std::vector<Tuple>* out)
{
    out->clear();
    const char* p = text.c_str();
    while (*p) {
        while (*p && isspace(static_cast<unsigned char>(*p))) p++;
        if (!*p) break;
        const char* end = p;
        while (*end && !isspace(static_cast<unsigned char>(*end))) end++;
        char* next = nullptr;
        const double lon = strtod(p, &next);
        bool ok = next != p && next < end && *next == ',';
        double lat = 0;
        if (ok) {
            const char* q = next + 1;
            lat = strtod(q, &next);
            ok = next != q && next <= end && (next == end || *next == ',');
        }
        if (ok && std::isfinite(lon) && std::isfinite(lat) && fabs(lat) <= 90 && fabs(lon) <= 180)
            out->push_back({lon, lat});
        p = end;
    }
}

bool CountPoints(ParseState* s, size_t n)
{
    s->points += n;
    if (s->points > KMLReader::kMaxPoints) {
        s->fail("too many points");
        return false;
    }
    return true;
}

void AddCoordinates(ParseState* s)
{
    KMLReader* r = s->reader;
    CKMLOverlay* o = r->overlay;
    const std::string kind = s->geometry();
    if (kind.empty()) return;
    ParseTuples(s->text, &s->tuples);
    const std::vector<Tuple>& t = s->tuples;
    if (kind == "LineString") {
        if (t.empty() || !CountPoints(s, t.size())) return;
        o->beginLineString(r->currentStyle);
        for (const Tuple& p : t) o->addLineStringPoint(p.latitude, p.longitude);
        o->addLabel({r->currentName, t.back().latitude, t.back().longitude});
    } else if (kind == "Polygon") {
        // The outer ring only, once per polygon.
        if (s->polygonRingRead || s->inside("innerBoundaryIs")) return;
        s->polygonRingRead = true;
        const size_t n = t.size();
        if (!CountPoints(s, n)) return;
        o->beginPolygon(kPolygonStyle);
        for (size_t i = 0; i < n / 2; i++) {
            o->addPolygonPoint(t[i].latitude, t[i].longitude);
            o->addPolygonPoint(t[n - 1 - i].latitude, t[n - 1 - i].longitude);
        }
        o->endPolygonRing();
    } else if (!t.empty()) {  // Point
        if (!CountPoints(s, 33)) return;
        o->addPointMarker(kPointStyle, t[0].latitude, t[0].longitude, kPointRadius);
        o->addLabel({r->currentName, t[0].latitude, t[0].longitude});
    }
}

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto* s = static_cast<ParseState*>(data);
    if (int(s->path.size()) >= KMLReader::kMaxDepth) return s->fail("nested too deeply");
    const std::string element = LocalName(name);
    s->path.push_back(element);
    s->text.clear();
    s->keepText = element == "color" || element == "width" || element == "styleUrl" || element == "name" ||
                  element == "coordinates";
    if (element == "Style") {
        s->styleId.clear();
        for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
            if (strcmp(attributes[i], "id") == 0)
                s->styleId = std::string(attributes[i + 1]).substr(0, KMLReader::kMaxStyleIdLength);
        s->styleBeingRead = {0, 0, 0, 0, 1};
        s->styleHasLine = false;
    } else if (element == "LineStyle") {
        s->styleHasLine = true;
    } else if (element == "Polygon") {
        s->polygonRingRead = false;
    }
}

void XMLCALL Characters(void* data, const XML_Char* text, int length)
{
    auto* s = static_cast<ParseState*>(data);
    if (!s->keepText) return;
    if (s->text.size() + size_t(length) > kMaxTextLength) return s->fail("element text too long");
    s->text.append(text, size_t(length));
}

void XMLCALL EndElement(void* data, const XML_Char*)
{
    auto* s = static_cast<ParseState*>(data);
    if (s->path.empty()) return;
    const std::string element = s->path.back();
    KMLReader* r = s->reader;
    const bool inLineStyle = s->inside("LineStyle");
    if (element == "color" && inLineStyle) {
        ParseKMLColor(Trimmed(s->text), &s->styleBeingRead);
    } else if (element == "width" && inLineStyle) {
        char* end = nullptr;
        const std::string w = Trimmed(s->text);
        const double width = strtod(w.c_str(), &end);
        s->styleBeingRead.width =
            (end != w.c_str() && std::isfinite(width)) ? float(std::clamp(width, 0.0, 64.0)) : 1.0f;
    } else if (element == "Style") {
        if (s->styleHasLine && !s->styleId.empty()) {
            if (r->styles.size() >= KMLReader::kMaxStyles && !r->styles.count(s->styleId))
                return s->fail("too many styles");
            r->styles[s->styleId] = s->styleBeingRead;
        }
    } else if (element == "styleUrl") {
        const std::string url = Trimmed(s->text);
        const size_t hash = url.find('#');
        if (hash != std::string::npos) {
            auto it = r->styles.find(url.substr(hash + 1));
            r->currentStyle = it != r->styles.end() ? it->second : KMLStyle{0, 0, 0, 0, 0};
        }
    } else if (element == "name") {
        r->currentName = Trimmed(s->text).substr(0, KMLReader::kMaxNameLength);
    } else if (element == "coordinates") {
        AddCoordinates(s);
    }
    s->path.pop_back();
    s->keepText = false;
    s->text.clear();
}

// A document that declares entities is refused before any is expanded.
void XMLCALL EntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                               const XML_Char*, const XML_Char*)
{
    static_cast<ParseState*>(data)->fail("entity declarations are not accepted");
}

}  // namespace

bool ParseKMLColor(const std::string& text, KMLStyle* style)
{
    style->red = style->green = style->blue = style->alpha = 0;
    if (text.size() != 8 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return isxdigit(static_cast<unsigned char>(c)); }))
        return false;
    auto pair = [&](int i) { return float(strtoul(text.substr(size_t(2 * i), 2).c_str(), nullptr, 16)) / 255.0f; };
    style->alpha = pair(0);
    style->blue = pair(1);
    style->green = pair(2);
    style->red = pair(3);
    return true;
}

bool importKML(KMLReader* reader, const char* path, CKMLOverlay* overlay)
{
    if (!reader || !path || !overlay) return false;
    reader->error.clear();
    if (strncmp(overlay->sourcePath, path, CKMLOverlay::kSourcePathSize) == 0 && overlay->hasContent()) return true;
    int64_t position = 0, size = -1;
    reader->file = OpenFileWithSize(path, "rb", &position, &size);
    reader->fileOffset = 0;
    reader->fileLength = size > 0 ? uint32_t(std::min<int64_t>(size, UINT32_MAX)) : 0;
    reader->position = reader->fileOffset;
    fprintf(stderr, "importKML: %s fileOffset = %u, fileLength = %u, filePos = %u", path, reader->fileOffset,
            reader->fileLength, reader->position);
    if (!reader->file) {
        reader->error = "cannot open";
        return false;
    }
    reader->overlay = overlay;
    reader->lineBuffer.assign(reader->lineCapacity, 0);
    overlay->reset(20000);
    // Like the field's other users: a path of 1024 characters or more fills it unterminated.
    memset(overlay->sourcePath, 0, CKMLOverlay::kSourcePathSize);
    memcpy(overlay->sourcePath, path, std::min(strlen(path), CKMLOverlay::kSourcePathSize));

    bool ok = size >= 0 && size <= int64_t(KMLReader::kMaxFileLength);
    if (!ok) reader->error = "file too large";
    XML_Parser parser = ok ? XML_ParserCreate(nullptr) : nullptr;
    ParseState state;
    state.reader = reader;
    state.parser = parser;
    if (parser) {
        XML_SetUserData(parser, &state);
        XML_SetElementHandler(parser, StartElement, EndElement);
        XML_SetCharacterDataHandler(parser, Characters);
        XML_SetEntityDeclHandler(parser, EntityDeclaration);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
        while (ok && reader->position - reader->fileOffset < reader->fileLength) {
            const uint32_t left = reader->fileLength - (reader->position - reader->fileOffset);
            const size_t n = fread(reader->lineBuffer.data(), 1, std::min(left, reader->lineCapacity), reader->file);
            if (n == 0) break;
            reader->position += uint32_t(n);
            const bool last = reader->position - reader->fileOffset >= reader->fileLength;
            ok = XML_Parse(parser, reader->lineBuffer.data(), int(n), last) == XML_STATUS_OK;
        }
        if (ok && reader->fileLength == 0) ok = XML_Parse(parser, "", 0, 1) == XML_STATUS_OK;
        if (!ok && reader->error.empty()) reader->error = XML_ErrorString(XML_GetErrorCode(parser));
        XML_ParserFree(parser);
    }
    fclose(reader->file);
    reader->file = nullptr;
    reader->lineBuffer.clear();
    reader->lineBuffer.shrink_to_fit();
    if (!ok) overlay->clear();  // nothing half-read is shown
    return ok;
}
