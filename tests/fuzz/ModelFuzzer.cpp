// libFuzzer target over the 3-D model reader: the input is an OBJ file, then (after a line
// "#MTL") the material library "m.mtl" and (after "#META") the model's ".meta" file. A model that
// loads must hold only finite positions and normals, indices of its own vertices, and groups
// that cover its triangles; its counts stay within the renderer's bounds.
#include "CObjModel.h"
#include "FuzzFiles.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    std::string parts[3];
    fuzzfiles::Split(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), "\n#MTL\n", parts, 2);
    std::string material[2];
    fuzzfiles::Split(parts[1], "\n#META\n", material, 2);
    fuzzfiles::Write("m.mtl", material[0]);
    fuzzfiles::Write("m.meta", material[1]);
    const std::string path = fuzzfiles::Write("m.obj", parts[0]);

    CObjModel model;
    float up[3] = {0, 0, 1};
    ReadModelUpVector(path, up);
    if (!std::isfinite(up[0]) || !std::isfinite(up[1]) || !std::isfinite(up[2])) fuzzfiles::Fail("up vector");
    if (!model.load(path, data[0] & 1)) {
        if (!model.vertices.empty() || model.triangleCount != 0) fuzzfiles::Fail("a refused model keeps content");
        return 0;
    }
    if (model.triangleCount > CObjModel::kMaxTriangles || model.vertices.size() > size_t(CObjModel::kMaxVertices))
        fuzzfiles::Fail("counts beyond the renderer's bounds");
    if (model.triangleIndices.size() != size_t(model.triangleCount) * 3) fuzzfiles::Fail("index count");
    for (uint32_t index : model.triangleIndices)
        if (index >= model.vertices.size()) fuzzfiles::Fail("an index past the vertices");
    for (const ModelVertex& v : model.vertices)
        for (int i = 0; i < 3; i++)
            if (!std::isfinite(v.position[i]) || !std::isfinite(v.normal[i]) || !std::isfinite(v.tangent[i]))
                fuzzfiles::Fail("geometry that is no number");
    if (!std::isfinite(model.size)) fuzzfiles::Fail("size");
    int32_t covered = 0;
    for (const ModelGroup& g : model.groups) {
        if (g.firstIndex < 0 || g.firstIndex % 3 != 0 || g.firstIndex / 3 + g.triangleCount > model.triangleCount)
            fuzzfiles::Fail("a group outside the triangles");
        covered += g.triangleCount;
    }
    if (covered != model.triangleCount) fuzzfiles::Fail("groups do not cover the triangles");
    return 0;
}
