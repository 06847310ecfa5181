/*
 * Reads a Wavefront OBJ model with its material library and turns it into one vertex array, an
 * index list and runs of triangles that share a material. load drives everything: parse collects
 * raw values and faces, checks the indices and merges equal corners, and then groups, bounds,
 * normals, tangents and textures are derived in that order. Groups point into the materials
 * vector, which must not change once they are built. A failed load leaves an empty model with the
 * reason in error. draw works from client memory and uses only the textures that could be loaded.
 */
#include "CObjModel.h"

#include "CatalogFileHelpers.h"
#include "DesignationText.h"
#include "FrameFingerprint.h"
#include "GImage.h"
#include "TGLSLProgram.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <sstream>

namespace {

// Each new material starts as a copy, so properties a library leaves out keep these values.
const ModelMaterial kDefaultMaterial = {{0.2f, 0.2f, 0.2f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0, 0, 0, 1}, 0, 1, {}, {}, {}};

// The whole file, when it opens and is not larger than the limit.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error)
{
    int64_t position = 0, size = -1;
    FILE* file = OpenFileWithSize(path.c_str(), "rb", &position, &size);
    if (!file) {
        *error = "cannot open " + path;
        return false;
    }
    // The size is checked before the text is resized, so an oversized file costs no memory.
    bool ok = size >= 0 && size <= CObjModel::kMaxFileSize;
    if (!ok) *error = "too large: " + path;
    if (ok) {
        text->resize(size_t(size));
        // An empty file counts as read, with empty text.
        ok = size == 0 || ReadExactly(file, text->data(), size_t(size));
        if (!ok) *error = "cannot read " + path;
    }
    fclose(file);
    return ok;
}

// Calls line(words) for every line; false when a line is longer than the limit.
template <typename Line>
bool ForEachLine(const std::string& text, Line line)
{
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        // Either character ends a line. A CR LF pair yields an extra empty line between the two,
        // which has no words and is skipped.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end - start > CObjModel::kMaxLineLength) return false;
        words.clear();
        std::istringstream in(text.substr(start, end - start));
        std::string w;
        while (in >> w) words.push_back(w);
        // The callback can stop the reading too: its false is passed on, and the callers tell the
        // two cases apart themselves.
        if (!words.empty() && words[0][0] != '#' && !line(words)) return false;
        start = end + 1;
    }
    return true;
}

// Up to n floats after the keyword; missing or unreadable ones stay as they were. False when a
// number is given that no float holds (infinite, not a number, or beyond the float range).
bool ReadFloats(const std::vector<std::string>& words, float* out, size_t n)
{
    bool finite = true;
    for (size_t i = 0; i < n && i + 1 < words.size(); i++) {
        char* end = nullptr;
        const float v = strtof(words[i + 1].c_str(), &end);
        // No number was read, so the old value stays: "v 1 x 3" over zeros gives 1, 0, 3. A number
        // too large for a float comes back from strtof as infinity and is reported instead.
        if (end == words[i + 1].c_str()) continue;
        if (std::isfinite(v))
            out[i] = v;
        else
            finite = false;
    }
    return finite;
}

// The name argument: the last of the first two words after the keyword.
std::string NameArgument(const std::vector<std::string>& words)
{
    // "usemtl a" gives "a" and "usemtl a b" gives "b"; a keyword alone gives an empty name.
    if (words.size() < 2) return {};
    return words.size() >= 3 ? words[2] : words[1];
}

// The rest of the line after the keyword, as written (names of maps may hold spaces).
std::string RestOfLine(const std::vector<std::string>& words)
{
    // The words were split at white space and are joined by single spaces, so a run of spaces or a
    // tab inside a name becomes one space.
    std::string rest;
    for (size_t i = 1; i < words.size(); i++) rest += (i > 1 ? " " : "") + words[i];
    return TrimSpaces(rest.c_str());
}

// The ways to write a face corner, in this order: 7, 7/2, 7/2/5 and 7//5.
enum class FaceForm { kPosition, kPositionTexture, kPositionTextureNormal, kPositionNormal };

FaceForm FormOf(const std::string& corner)
{
    // Tested first, because "7//5" also holds two slashes and would pass for the full form.
    if (corner.find("//") != std::string::npos) return FaceForm::kPositionNormal;
    const size_t slashes = size_t(std::count(corner.begin(), corner.end(), '/'));
    return slashes == 2   ? FaceForm::kPositionTextureNormal
           : slashes == 1 ? FaceForm::kPositionTexture
                          : FaceForm::kPosition;
}

// One index: i > 0 is element i - 1 (checked against the final count later), -k the k-th most
// recent of the `defined` so far (-2 when there are fewer). False for 0 or no number.
bool ReadIndex(const char** p, int defined, long* out)
{
    // With 8 elements defined, 3 becomes 2, -1 becomes 7 and -9 becomes -2. The value -2 is kept
    // distinct from -1, which marks a texture coordinate or normal that was not given, so the
    // range check in parse can reject it.
    char* end = nullptr;
    const long v = strtol(*p, &end, 10);
    if (end == *p) return false;
    *p = end;
    *out = v > 0 ? v - 1 : (defined + v >= 0 ? defined + v : -2);
    return v != 0;
}

// Zero-based indices into the file's lists; -1 in texCoord or normal means the corner has none.
struct Corner {
    long position, texCoord, normal;
};

// The form comes from the face's first corner and the others must match it. Leftover characters
// fail as well: "7/2/5" read as position and texture stops at "/5" and is refused.
bool ParseCorner(const std::string& word, FaceForm form, int positions, int texCoords, int normals, Corner* c)
{
    const char* p = word.c_str();
    c->texCoord = c->normal = -1;
    if (!ReadIndex(&p, positions, &c->position)) return false;
    switch (form) {
    case FaceForm::kPosition: break;
    case FaceForm::kPositionTexture:
        if (*p++ != '/' || !ReadIndex(&p, texCoords, &c->texCoord)) return false;
        break;
    case FaceForm::kPositionTextureNormal:
        if (*p++ != '/' || !ReadIndex(&p, texCoords, &c->texCoord)) return false;
        if (*p++ != '/' || !ReadIndex(&p, normals, &c->normal)) return false;
        break;
    case FaceForm::kPositionNormal:
        if (p[0] != '/' || p[1] != '/') return false;
        p += 2;
        if (!ReadIndex(&p, normals, &c->normal)) return false;
        break;
    }
    return *p == 0;
}

GLuint LoadFlippedTexture(const std::string& path)
{
    GImage* image = GImageReadFile(path.c_str(), CObjModel::kMaxTextureSize);
    if (!image) return 0;
    // OBJ texture coordinates count v upward from the bottom edge, hence the flip before the
    // upload.
    GImageFlipVertical(image);
    const GLuint texture = GImageCreateTexture(image);
    // The texture has been made by now, so the image is no longer needed.
    GImageFree(image);
    return texture;
}

}  // namespace

// Accepts names that stay below the model's folder: no leading slash, no backslash, no control
// characters and no part that is exactly "..". A name such as "maps/a..b.png" passes, because
// whole parts are compared.
bool IsModelRelativePath(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    // The cast matters where char is signed: bytes of 128 and up, as in UTF-8 names, would be
    // negative and count as control characters.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32; })) return false;
    std::istringstream parts(name);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part == "..") return false;
    return true;
}

// When textures were loaded, their GL context has to be current, since reset deletes them.
CObjModel::~CObjModel() { reset(); }

// Brings the object back to its empty state but leaves error as it is. Groups and materials go
// together, because groups hold pointers to materials.
void CObjModel::reset()
{
    for (auto& [name, texture] : textures) {
        glDeleteTextures(1, &texture);
        FrameFingerprint::noteContentChange();
    }
    textures.clear();
    hasPositions = hasTexCoords = hasNormals = hasTangents = false;
    positionCount = texCoordCount = normalCount = triangleCount = materialCount = groupCount = 0;
    std::fill(center, center + 3, 0.0f);
    width = height = depth = size = 0;
    folder.clear();
    groups.clear();
    materials.clear();
    vertices.clear();
    triangleIndices.clear();
    triangleMaterials.clear();
    filePositions.clear();
    fileTexCoords.clear();
    fileNormals.clear();
    materialIndex.clear();
    vertexLookup.clear();
}

GLuint CObjModel::textureForName(const std::string& name) const
{
    auto it = textures.find(name);
    // Zero stands for a map that was not loaded or not named, and draw takes it as no texture.
    return it == textures.end() ? 0 : it->second;
}

bool CObjModel::load(const std::string& path, bool forceNormals)
{
    reset();
    error.clear();
    const size_t slash = path.find_last_of("\\/");
    // Keeps the trailing slash, so file names can be appended directly; a bare file name gives an
    // empty folder.
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string text;
    if (!ReadWholeFile(path, &text, &error) || !parse(text)) {
        const std::string why = error;
        reset();
        error = why;
        return false;
    }
    hasPositions = positionCount > 0;
    hasTexCoords = texCoordCount > 0;
    hasNormals = normalCount > 0;
    // Needs the final material list, since the groups keep pointers into it.
    buildGroups();
    if (!computeBounds()) {
        reset();
        error = "geometry too large for its numbers";
        return false;
    }
    // Normals come before tangents, which are made perpendicular to them.
    if (forceNormals || !hasNormals) computeNormals();
    // Tangents are worked out only when some material names a bump map.
    if (std::any_of(materials.begin(), materials.end(), [](const ModelMaterial& m) { return !m.bumpMap.empty(); }))
        computeTangents();
    loadTextures();
    return true;
}

bool CObjModel::parse(const std::string& text)
{
    // One pass: the values are kept as read, faces resolved at once (a positive index may name
    // a value defined further down, so faces are checked against the final counts at the end).
    struct RawCorner {
        long position, texCoord, normal;
    };
    std::vector<RawCorner> corners;  // three per triangle
    int current = 0;
    bool materialLibraryOk = true;
    const bool lines = ForEachLine(text, [&](const std::vector<std::string>& w) {
        const std::string& k = w[0];
        if (k == "v" || k == "vt" || k == "vn") {
            // Missing coordinates stay zero: "v 1 2" becomes (1, 2, 0). For vt, a third value is
            // ignored.
            float value[3] = {0, 0, 0};
            if (!ReadFloats(w, value, k == "vt" ? 2 : 3)) {
                error = "geometry that is no finite number: " + RestOfLine(w);
                return false;
            }
            if (k == "v") {
                filePositions.insert(filePositions.end(), value, value + 3);
                positionCount++;
            } else if (k == "vt") {
                fileTexCoords.insert(fileTexCoords.end(), value, value + 2);
                texCoordCount++;
            } else {
                fileNormals.insert(fileNormals.end(), value, value + 3);
                normalCount++;
            }
        } else if (k == "mtllib") {
            const std::string name = RestOfLine(w);
            // A library that fails does not end the pass; the flag is looked at once all lines are
            // read.
            materialLibraryOk = IsModelRelativePath(name) && loadMaterials(folder + name);
            if (!IsModelRelativePath(name)) error = "material library outside the model's folder: " + name;
            if (materials.size() > kMaxMaterials) {
                error = "too many materials";
                return false;
            }
        } else if (k == "usemtl") {
            // Materials are kept by index here, because a later library may grow the vector and
            // move its elements. A name not known at this point selects material 0.
            auto it = materialIndex.find(NameArgument(w));
            current = it == materialIndex.end() ? 0 : it->second;
        } else if (k == "f") {
            if (w.size() < 4) return true;  // not a polygon: left out
            if (w.size() - 1 > kMaxFaceVertices) {
                error = "face with too many vertices";
                return false;
            }
            const FaceForm form = FormOf(w[1]);
            std::vector<Corner> face(w.size() - 1);
            for (size_t i = 1; i < w.size(); i++)
                if (!ParseCorner(w[i], form, positionCount, texCoordCount, normalCount, &face[i - 1])) {
                    error = "damaged face: " + w[i];
                    return false;
                }
            // A face of n corners makes n - 2 triangles, and the limit is tested before any of
            // them is added.
            if (triangleMaterials.size() + (face.size() - 2) > size_t(kMaxTriangles)) {
                error = "more triangles than a model may have";
                return false;
            }
            // Cuts the polygon into a fan around its first corner: corners 0 1 2 3 give 0 1 2 and
            // 0 2 3. This fits convex faces.
            for (size_t j = 0; j + 2 < face.size(); j++) {
                for (const Corner& c : {face[0], face[j + 1], face[j + 2]})
                    corners.push_back({c.position, c.texCoord, c.normal});
                triangleMaterials.push_back(current);
            }
        }
        return true;
    });
    if (!lines) {
        // The callback sets error whenever it returns false, so an empty one means the line limit
        // was hit.
        if (error.empty()) error = "line too long";
        return false;
    }
    if (!materialLibraryOk) {
        if (error.empty()) error = "cannot read the material library";
        return false;
    }
    // Guarantees at least one material, so index 0 is valid for every triangle.
    if (materials.empty()) {
        materials.push_back(kDefaultMaterial);
        materials.back().name = "default";
        materialIndex["default"] = 0;
    }
    materialCount = int32_t(materials.size());
    // Must come before addVertex, which indexes the file arrays unchecked. A position is required,
    // while -1 is accepted for the other two as not given; -2 fails for all three.
    for (const RawCorner& c : corners) {
        if (c.position < 0 || c.position >= positionCount || c.texCoord >= texCoordCount || c.normal >= normalCount ||
            (c.texCoord < -1) || (c.normal < -1)) {
            error = "face index out of range";
            return false;
        }
    }
    triangleCount = int32_t(triangleMaterials.size());
    triangleIndices.reserve(corners.size());
    vertexLookup.reserve(std::min(corners.size(), size_t(kMaxVertices)));
    for (const RawCorner& c : corners) {
        // At the limit, a corner may still reuse an existing vertex. The size is compared first,
        // so the extra lookup is made only once the limit is reached.
        if (vertices.size() >= size_t(kMaxVertices) && !hasVertex(int(c.position), int(c.texCoord), int(c.normal))) {
            error = "more vertices than a model may have";
            return false;
        }
        triangleIndices.push_back(addVertex(int(c.position), int(c.texCoord), int(c.normal)));
    }
    for (int32_t& m : triangleMaterials)
        if (m < 0 || m >= materialCount) m = 0;
    return true;
}

bool CObjModel::VertexKey::operator==(const VertexKey& other) const { return memcmp(this, &other, sizeof *this) == 0; }

size_t CObjModel::VertexKeyHash::operator()(const VertexKey& key) const
{
    // FNV-1a over the key's bytes (the key has no padding: one int and five floats).
    static_assert(sizeof(VertexKey) == 24, "vertex key layout");
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof key; i++) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return size_t(hash);
}

namespace {

// The position goes in by index, the other two by value. Two positions with equal coordinates
// therefore stay separate vertices, while repeated normals or texture coordinates are merged.
// Values not given stay zero, so such a corner is shared with one that spells out zeros.
CObjModel::VertexKey KeyOf(const CObjModel& m, int position, int texCoord, int normal)
{
    CObjModel::VertexKey key = {};
    key.position = position;
    if (texCoord >= 0) memcpy(key.texCoord, &m.fileTexCoords[size_t(texCoord) * 2], sizeof key.texCoord);
    if (normal >= 0) memcpy(key.normal, &m.fileNormals[size_t(normal) * 3], sizeof key.normal);
    return key;
}

}  // namespace

bool CObjModel::hasVertex(int position, int texCoord, int normal) const
{
    return vertexLookup.count(KeyOf(*this, position, texCoord, normal)) > 0;
}

uint32_t CObjModel::addVertex(int position, int texCoord, int normal)
{
    // Shared where the position and the values of the texture coordinate and normal agree, found
    // through a hash: a file that gives one position many corners stays linear.
    const VertexKey key = KeyOf(*this, position, texCoord, normal);
    // The index entered is that of the next free slot, so the vertex has to be appended below
    // before anything else is added.
    const auto [found, added] = vertexLookup.try_emplace(key, uint32_t(vertices.size()));
    if (!added) return found->second;
    ModelVertex v = {};
    memcpy(v.position, &filePositions[size_t(position) * 3], sizeof v.position);
    memcpy(v.texCoord, key.texCoord, sizeof v.texCoord);
    memcpy(v.normal, key.normal, sizeof v.normal);
    vertices.push_back(v);
    return found->second;
}

void CObjModel::buildGroups()
{
    groups.clear();
    for (int32_t t = 0; t < triangleCount; t++) {
        // A new group starts wherever the material changes. Triangles with materials 0 0 1 0 give
        // three groups, with first indices 0, 6 and 9 and counts 2, 1 and 1.
        if (groups.empty() || groups.back().material != &materials[size_t(triangleMaterials[t])])
            groups.push_back({3 * t, 0, &materials[size_t(triangleMaterials[t])]});
        groups.back().triangleCount++;
    }
    // Higher alpha is drawn first, and the stable sort keeps file order among equals. Only finite
    // alphas are ever stored, so the comparison is a valid ordering.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const ModelGroup& a, const ModelGroup& b) { return a.material->alpha > b.material->alpha; });
    groupCount = int32_t(groups.size());
}

bool CObjModel::computeBounds()
{
    // A model without vertices passes with size 0, which DrawBodyModel refuses to draw.
    if (vertices.empty()) return true;
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const ModelVertex& v : vertices)
        for (int i = 0; i < 3; i++) {
            lo[i] = std::min(lo[i], v.position[i]);
            hi[i] = std::max(hi[i], v.position[i]);
        }
    for (int i = 0; i < 3; i++) center[i] = (lo[i] + hi[i]) / 2;
    width = hi[0] - lo[0];
    height = hi[1] - lo[1];
    depth = hi[2] - lo[2];
    size = std::max({width, height, depth});
    // Coordinates far apart near the float range give a size no float holds.
    return std::isfinite(size) && std::isfinite(center[0]) && std::isfinite(center[1]) && std::isfinite(center[2]);
}

bool CObjModel::loadMaterials(const std::string& path)
{
    std::string text, why;
    if (!ReadWholeFile(path, &text, &why)) {
        error = why;
        return false;
    }
    ModelMaterial* m = nullptr;
    const bool ok = ForEachLine(text, [&](const std::vector<std::string>& w) {
        const std::string& k = w[0];
        if (k == "newmtl") {
            if (materials.size() >= kMaxMaterials) return false;
            materials.push_back(kDefaultMaterial);
            // The pointer is taken anew after each push_back, because growing the vector may move
            // the materials.
            m = &materials.back();
            m->name = NameArgument(w);
            // When a name is repeated, the later material takes it over.
            materialIndex[m->name] = int(materials.size() - 1);
            return true;
        }
        if (!m) return true;  // properties before the first material are ignored
        if (k == "Ka" || k == "Kd" || k == "Ks") {
            float* c = k == "Ka" ? m->ambient : k == "Kd" ? m->diffuse : m->specular;
            ReadFloats(w, c, 3);
            // The fourth component is opacity and stays 1; transparency is kept in alpha.
            c[3] = 1;
        } else if (k == "Ns") {
            // Shininess is stored as a thousandth of the file's value: "Ns 250" becomes 0.25. The
            // old value is scaled up first so that an unreadable number leaves it in place.
            float s = m->shininess * 1000;
            ReadFloats(w, &s, 1);
            m->shininess = s / 1000;
        } else if (k == "d") {
            ReadFloats(w, &m->alpha, 1);
        } else if (k == "Tr") {
            // Tr gives transparency, the complement of d: "Tr 0.3" sets alpha to 0.7.
            float t = 1 - m->alpha;
            ReadFloats(w, &t, 1);
            m->alpha = 1 - t;
        } else if (k == "illum") {
            // Illumination model 1 has no highlights, so the specular colour goes back to the
            // default black. A Ks line further down would set it again.
            if (w.size() > 1 && atoi(w[1].c_str()) == 1) std::copy_n(kDefaultMaterial.specular, 4, m->specular);
        } else if (k.find("map_Kd") != std::string::npos || k.find("map_bump") != std::string::npos) {
            const std::string name = RestOfLine(w);
            // Names of one or two characters are ignored.
            if (name.size() > 2) (k.find("map_Kd") != std::string::npos ? m->diffuseMap : m->bumpMap) = name;
        }
        return true;
    });
    if (!ok) error = materials.size() >= kMaxMaterials ? "too many materials" : "line too long";
    return ok;
}

void CObjModel::computeNormals()
{
    // Normals read from the file are discarded, but vertices that were split because of them stay
    // split, so those edges remain hard only in their indices.
    for (ModelVertex& v : vertices) std::fill(v.normal, v.normal + 3, 0.0f);
    // Sums in double: the edges and cross products of coordinates near the float range would
    // overflow a float and leave normals that are no number.
    std::vector<double> sums(vertices.size() * 3, 0.0);
    for (size_t t = 0; t + 2 < triangleIndices.size(); t += 3) {
        const uint32_t corner[3] = {triangleIndices[t], triangleIndices[t + 1], triangleIndices[t + 2]};
        const float* a = vertices[corner[0]].position;
        const float* b = vertices[corner[1]].position;
        const float* c = vertices[corner[2]].position;
        double e1[3], e2[3];
        for (int i = 0; i < 3; i++) {
            e1[i] = double(b[i]) - a[i];
            e2[i] = double(c[i]) - a[i];
        }
        // The cross product is as long as twice the triangle's area, so larger triangles weigh
        // more in a shared vertex's normal. Corners (0,0,0), (1,0,0), (0,1,0) give (0, 0, 1),
        // which means counter-clockwise faces point outward.
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        for (uint32_t k : corner)
            for (int i = 0; i < 3; i++) sums[size_t(k) * 3 + i] += n[i];
    }
    for (size_t k = 0; k < vertices.size(); k++) {
        const double* n = &sums[k * 3];
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A vertex whose triangles have no area, or whose sums cancel, gets a zero normal instead
        // of a division by zero.
        for (int i = 0; i < 3; i++) vertices[k].normal[i] = length > 0 ? float(n[i] / length) : 0.0f;
    }
    hasNormals = true;
}

// Finds for each triangle the directions in which u and v grow, sums them at the vertices and then
// makes each tangent a unit vector perpendicular to the normal. Normals must be final before this
// runs.
void CObjModel::computeTangents()
{
    // In double for the same reason as the normals: no sum or product overflows.
    std::vector<double> tangents(vertices.size() * 3, 0.0), bitangents(vertices.size() * 3, 0.0);
    for (size_t t = 0; t + 2 < triangleIndices.size(); t += 3) {
        const uint32_t corner[3] = {triangleIndices[t], triangleIndices[t + 1], triangleIndices[t + 2]};
        const ModelVertex& r = vertices[corner[0]];
        const ModelVertex& s = vertices[corner[1]];
        const ModelVertex& p = vertices[corner[2]];
        const double du1 = double(s.texCoord[0]) - r.texCoord[0], dv1 = double(s.texCoord[1]) - r.texCoord[1];
        const double du2 = double(p.texCoord[0]) - r.texCoord[0], dv2 = double(p.texCoord[1]) - r.texCoord[1];
        // Twice the signed area of the triangle in texture space. Near zero the directions cannot
        // be solved for, and the x and y axes stand in for them.
        const double det = du1 * dv2 - du2 * dv1;
        double tangent[3] = {1, 0, 0}, bitangent[3] = {0, 1, 0};
        if (std::fabs(det) >= 1e-6) {
            for (int i = 0; i < 3; i++) {
                const double e1 = double(s.position[i]) - r.position[i], e2 = double(p.position[i]) - r.position[i];
                // Solves edge = du * tangent + dv * bitangent for both edges. With texture corners
                // (0,0), (1,0), (0,1), det is 1 and the results are simply the two edges.
                tangent[i] = (e1 * dv2 - e2 * dv1) / det;
                bitangent[i] = (e2 * du1 - e1 * du2) / det;
            }
        }
        for (uint32_t k : corner)
            for (int i = 0; i < 3; i++) {
                tangents[size_t(k) * 3 + i] += tangent[i];
                bitangents[size_t(k) * 3 + i] += bitangent[i];
            }
    }
    for (size_t k = 0; k < vertices.size(); k++) {
        ModelVertex& v = vertices[k];
        const double n[3] = {v.normal[0], v.normal[1], v.normal[2]};
        double* t = &tangents[k * 3];
        const double* b = &bitangents[k * 3];
        const double nt = n[0] * t[0] + n[1] * t[1] + n[2] * t[2];
        // Removes the part along the normal. If the tangent was parallel to it, nothing is left
        // and the tangent becomes zero below.
        for (int i = 0; i < 3; i++) t[i] -= n[i] * nt;
        const double length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        if (length > 0 && std::isfinite(length))
            for (int i = 0; i < 3; i++) t[i] /= length;
        else
            t[0] = t[1] = t[2] = 0;
        // The stored bitangent is normal x tangent, not the summed one. The summed one only
        // decides the sign: handedness is 1 where the two oppose each other and -1 otherwise.
        const double c[3] = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]};
        v.handedness = c[0] * b[0] + c[1] * b[1] + c[2] * b[2] < 0 ? 1.0f : -1.0f;
        for (int i = 0; i < 3; i++) {
            v.tangent[i] = float(t[i]);
            v.bitangent[i] = float(c[i]);
        }
    }
    hasTangents = true;
}

void CObjModel::loadTextures()
{
    for (const ModelMaterial& m : materials) {
        // A map named by several materials is loaded once.
        if (m.diffuseMap.empty() || textures.count(m.diffuseMap)) continue;
        if (!IsModelRelativePath(m.diffuseMap)) continue;
        const GLuint diffuse = LoadFlippedTexture(folder + m.diffuseMap);
        // An unreadable map gets no entry, so its material is drawn with plain colours. Its bump
        // map is then not loaded either.
        if (!diffuse) continue;
        textures[m.diffuseMap] = diffuse;
        if (!m.bumpMap.empty() && !textures.count(m.bumpMap) && IsModelRelativePath(m.bumpMap))
            if (const GLuint bump = LoadFlippedTexture(folder + m.bumpMap)) textures[m.bumpMap] = bump;
    }
}

void CObjModel::draw(TGLSLProgram* lighting, bool showSurfaces) const
{
    if (!lighting || vertices.empty()) return;
    glDisable(GL_BLEND);
    // Vertices and indices are read from client memory, so no buffer may be bound. The vertex
    // array goes first because the element buffer binding belongs to it.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const float*>(vertices.data());
    for (const ModelGroup& g : groups) {
        const ModelMaterial& m = *g.material;
        // With surfaces off, neither texture nor material is used and the program's current
        // a_Color applies. With them on, a group uses its texture if there is one and its material
        // colours otherwise.
        const GLuint texture = showSurfaces ? textureForName(m.diffuseMap) : 0;
        if (texture) {
            lighting->SetTexture("texture", 0, texture);
            lighting->SetUniform1i("texture", 0);
            lighting->SetUniform1i("u_UseTexture", 1);
            lighting->SetUniform1i("u_UseMaterial", 0);
        } else {
            lighting->SetUniform1i("u_UseTexture", 0);
            lighting->SetUniform1i("u_UseMaterial", showSurfaces ? 1 : 0);
            if (showSurfaces) {
                // Set as constant attributes, the same for all vertices of the group.
                lighting->SetAttribfv("a_materialAmbient", 4, m.ambient);
                lighting->SetAttribfv("a_materialDiffuse", 4, m.diffuse);
                lighting->SetAttribfv("a_materialSpecular", 4, m.specular);
                lighting->SetAttrib1f("a_materialShininess", m.shininess);
            }
        }
        // A vertex is 15 floats, or 60 bytes: position at float 0, texture coordinate at 3, normal
        // at 5, then the tangent data, which this draw does not use.
        if (hasPositions) lighting->SetAttribPointer("a_Position", 3, GL_FLOAT, false, 60, base);
        if (hasTexCoords) lighting->SetAttribPointer("a_TexCoord", 2, GL_FLOAT, false, 60, base + 3);
        if (hasNormals) lighting->SetAttribPointer("a_Normal", 3, GL_FLOAT, false, 60, base + 5);
        FrameFingerprint::noteDraw(GL_TRIANGLES, 0, GLsizei(3 * g.triangleCount));
        glDrawElements(GL_TRIANGLES, GLsizei(3 * g.triangleCount), GL_UNSIGNED_INT,
                       triangleIndices.data() + g.firstIndex);
        lighting->DisableAttrib("a_Position");
        lighting->DisableAttrib("a_TexCoord");
        lighting->DisableAttrib("a_Normal");
        // The program is shared with flat drawing, so the material switch and colours are cleared
        // after each group.
        lighting->SetUniform1i("u_UseMaterial", 0);
        static const float zero[4] = {0, 0, 0, 0};
        lighting->SetAttribfv("a_materialAmbient", 4, zero);
        lighting->SetAttribfv("a_materialDiffuse", 4, zero);
        lighting->SetAttribfv("a_materialSpecular", 4, zero);
        lighting->SetAttrib1f("a_materialShininess", 0);
    }
}

// Reads the text file beside the model, "x.obj" giving "x.meta". True means only that the file was
// read: without a usable line, up keeps the caller's values, so it should be set beforehand.
bool ReadModelUpVector(const std::string& modelPath, float up[3])
{
    const size_t dot = modelPath.rfind('.');
    if (dot == std::string::npos) return false;
    std::string text, why;
    if (!ReadWholeFile(modelPath.substr(0, dot + 1) + "meta", &text, &why)) return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Only the first 512 characters of a line are looked at.
        const std::string line = text.substr(start, std::min<size_t>(end - start, 512));
        const size_t open = line.rfind('('), close = line.rfind(')');
        float v[3];
        // Expects a line such as "ModelUpVector (0,0,1)". The vector is copied only when all three
        // numbers are read and finite, and a later matching line replaces an earlier one.
        if (line.find("ModelUpVector") != std::string::npos && open != std::string::npos &&
            close != std::string::npos && open < close &&
            sscanf(line.substr(open, close - open + 1).c_str(), "(%f,%f,%f)", &v[0], &v[1], &v[2]) == 3 &&
            std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]))
            std::copy_n(v, 3, up);
        start = end + 1;
    }
    return true;
}

// Picks the model's name by body type and then by a case-sensitive search within the body's name.
// An empty result means there is no model for the body.
std::string ModelNameForBody(int type, const std::string& name, int catalogueNumber)
{
    struct Row {
        const char* contains;
        const char* model;
    };
    static const Row kMoons[] = {{"Phobos", "Phobos"},     {"Deimos", "Deimos"},    {"Amalthea", "Amalthea"},
                                 {"Hyperion", "Hyperion"}, {"Nix", "Nix"},          {"Hydra", "Hydra"},
                                 {"Styx", "Styx"},         {"Kerberos", "Kerberos"}};
    static const Row kSpacecraft[] = {{"Pioneer", "Pioneer"},
                                      {"Voyager", "Voyager"},
                                      {"Galileo", "Galileo"},
                                      {"Cassini", "Cassini"},
                                      {"New Horizons", "NewHorizons"},
                                      {"Dawn", "Dawn"},
                                      {"Juno", "Juno"},
                                      {"Tesla", "TeslaRoadster"},
                                      {"JWST", "JWST"},
                                      {"Artemis I", "Artemis_I_firstStage"}};
    static const Row kAsteroids[] = {{"Ceres", "Ceres"}, {"Vesta", "Vesta"}};
    static const Row kSatellites[] = {{"JWST", "JWST"},     {"R/B", "Agena"},    {"ARIANE", "Agena"},
                                      {"ATLAS", "Agena"},   {"FALCON", "Agena"}, {"IRIDIUM", "Iridium"},
                                      {"DRAGON", "Dragon"}, {"SOYUZ", "Soyuz"}};
    // The first matching row wins, so the order of a table matters when a name contains several of
    // its keys.
    auto lookUp = [&](const auto& rows) -> std::string {
        for (const Row& r : rows)
            if (name.find(r.contains) != std::string::npos) return r.model;
        return {};
    };
    switch (type) {
    case 31: return lookUp(kMoons);
    case 32: return lookUp(kSpacecraft);
    case 33: return lookUp(kAsteroids);
    case 35: {
        // The catalogue number is tried before the name, so these are found whatever they are
        // called. Other satellites go through the table, and those without a match get the general
        // "Satellite" model, so type 35 never returns an empty name.
        if (catalogueNumber == 25544) return "ISS";
        if (catalogueNumber == 20580) return "HST";
        if (catalogueNumber == 50463) return "JWST";
        const std::string model = lookUp(kSatellites);
        return model.empty() ? "Satellite" : model;
    }
    default: return {};
    }
}
