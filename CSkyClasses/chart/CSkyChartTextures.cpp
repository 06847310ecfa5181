// The chart's textures and its textured-triangle queue: mesh triangles projected onto the
// screen are queued into the shared vertex buffers (twice where they straddle the seam of a
// wrapping projection) and drawn with one call per layer.
#include "BasicLighting.h"
#include "ChartLayers.h"
#include "CSkyChart.h"
#include "FrameFingerprint.h"
#include "GImage.h"
#include "TGLSLProgram.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// An unusable program is reported as null, so callers have a single test to make.
TGLSLProgram* TextureProgram()
{
    TGLSLProgram* program = BasicLightingProgram();
    return program && program->IsUsable() ? program : nullptr;
}

}  // namespace

// The record is overwritten without deleting what it held, so a texture already in it has to go
// through releaseTexture first. If the image can't be read, the record stays empty.
void CSkyChart::loadTexture(TextureData* record, const char* path)
{
    *record = {};
    GImage* image = GImageReadFile(path, painter_.maxTextureSize);
    if (!image) return;
    makeTexture(record, image, painter_.colorStyle != ChartColorStyle::kFullColor);
    GImageFree(image);
}

void CSkyChart::makeTexture(TextureData* record, GImage* image, bool grey)
{
    // The size in pixels is kept because addMeshTriangle divides the mesh's texture coordinates by
    // it.
    record->width = static_cast<uint64_t>(image->width);
    record->height = static_cast<uint64_t>(image->height);
    // The loop steps four bytes per pixel, so images of 8 bits or fewer are left out. It changes
    // the caller's pixels in place, before the upload.
    if (grey && image->bitsPerPixel > 8) {
        for (int y = 0; y < image->height; y++) {
            unsigned char* p = image->pixels + size_t(y) * image->rowBytes;
            for (int x = 0; x < image->width; x++, p += 4) {
                // The weights add up to 1, so white stays white: 200, 100, 50 gives 60 + 60 + 5 =
                // 125. The fourth byte is left alone.
                const auto l = static_cast<unsigned char>(0.3 * p[0] + 0.6 * p[1] + 0.1 * p[2]);
                p[0] = p[1] = p[2] = l;
            }
        }
    }
    record->texture = GImageCreateTexture(image);
}

void CSkyChart::releaseTexture(TextureData* record)
{
    // When the GL objects no longer exist, the name is just forgotten. The record is cleared
    // either way, so a second release does nothing.
    if (record->texture != 0 && frame_.glObjectsExist) {
        GLuint name = record->texture;
        glDeleteTextures(1, &name);
        // GL may hand a deleted name out again for another image, so an equal name does not prove
        // equal content.
        FrameFingerprint::noteContentChange();
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) fprintf(stderr, "glDeleteTextures returned %x\n", error);
    }
    *record = {};
}

void CSkyChart::beginTextureBatch(TextureBatch* batch, const TextureData* texture)
{
    // The batch copies the record and shares its GL name without owning it, so the texture must
    // outlive the batch's drawing.
    batch->texture = *texture;
    // The range test relies on the grey and red styles being neighbours in the enum.
    if (painter_.colorStyle >= ChartColorStyle::kGrey && painter_.colorStyle <= ChartColorStyle::kInvertedRed)
        batch->flags |= kBatchGrey;
    // All batches share one queue, so starting a batch drops whatever is still waiting. Draw the
    // previous batch first.
    clearTriangleBuffers();
}

void CSkyChart::clearTriangleBuffers()
{
    painter_.vertices.count = 0;
    memset(painter_.vertices.positions.get(), 0, sizeof(float) * 2 * kVertexCapacity);
    memset(painter_.vertices.texCoords.get(), 0, sizeof(float) * 2 * kVertexCapacity);
    memset(painter_.vertices.colors.get(), 0, sizeof(float) * 4 * kVertexCapacity);
}

// Takes three x, y pairs for the positions and three for the texture coordinates. A full queue
// returns false with nothing written.
bool CSkyChart::addTextureTriangle(const float* positions, const float* texCoords, const uint8_t* brightness,
                                   const float* tint)
{
    if (ChartPainter::queueFull(painter_.vertices.count)) return false;
    memcpy(painter_.vertices.positions.get() + 2 * painter_.vertices.count, positions, 6 * sizeof(float));
    memcpy(painter_.vertices.texCoords.get() + 2 * painter_.vertices.count, texCoords, 6 * sizeof(float));
    // Without brightness the colour slots keep what they held, which is why such batches are drawn
    // with a tint instead.
    if (brightness) {
        float* c = painter_.vertices.colors.get() + 4 * painter_.vertices.count;
        for (int i = 0; i < 3; i++, c += 4) {
            const float b = brightness[i] / 255.0f;
            // A brightness of 128 scales the tint by about 0.5. The tint's alpha passes through
            // unscaled.
            if (tint) {
                c[0] = tint[0] * b;
                c[1] = tint[1] * b;
                c[2] = tint[2] * b;
                c[3] = tint[3];
            } else {
                c[0] = c[1] = c[2] = b;
                c[3] = 1;
            }
        }
    }
    // The count is in vertices, not triangles, and the offsets above are multiples of it.
    painter_.vertices.count += 3;
    return true;
}

bool CSkyChart::triangleInView(const MeshVertex* a, const MeshVertex* b, const MeshVertex* c) const
{
    const ScreenPoint pa = {a->screenX, a->screenY}, pb = {b->screenX, b->screenY}, pc = {c->screenX, c->screenY};
    return mechanics_.triangleTouchesViewport(&pa, &pb, &pc);
}

bool CSkyChart::addMeshTriangle(const TextureBatch* batch, const MeshVertex* a, const MeshVertex* b,
                                const MeshVertex* c)
{
    // The screen positions must already have been filled by projectMesh for the current view. The
    // return value tells whether the triangle is in view.
    if (!triangleInView(a, b, c)) return false;
    const MeshVertex* v[3] = {a, b, c};
    const float w = static_cast<float>(batch->texture.width), h = static_cast<float>(batch->texture.height);
    float texCoords[6];
    float positions[6];
    for (int i = 0; i < 3; i++) {
        // Mesh coordinates are in texture pixels: an s of 512 in a texture 1024 wide becomes 0.5.
        texCoords[2 * i] = v[i]->s / w;
        texCoords[2 * i + 1] = v[i]->t / h;
        positions[2 * i] = v[i]->screenX;
        positions[2 * i + 1] = v[i]->screenY;
    }
    uint8_t brightness[3] = {a->brightness, b->brightness, c->brightness};
    const uint8_t* bytes = nullptr;
    const float* tint = nullptr;
    float tint4[4] = {batch->tint[0], batch->tint[1], batch->tint[2], 1};
    // Without this flag the brightness is ignored and the batch's tint is applied at drawing time.
    if (batch->flags & kBatchVertexColor) {
        bytes = brightness;
        // A white tint would change nothing, so it is left null.
        if (!(batch->tint[0] == 1 && batch->tint[1] == 1 && batch->tint[2] == 1)) tint = tint4;
    }

    const int projection = mechanics_.getDisplayProjection();
    // A triangle in the middle of the view also has vertices on both sides of the centre line.
    // Requiring all three depths to be at or below zero keeps it from being taken for one on the
    // seam.
    if ((projection == kProjectionEquirectangular || projection == kProjectionCentralCylindrical) && a->depth <= 0 &&
        b->depth <= 0 && c->depth <= 0) {
        const float cx = mechanics_.getViewportCenterX();
        const bool right[3] = {a->screenX > cx, b->screenX > cx, c->screenX > cx};
        // Finds the one vertex on the other side of the centre from the other two. With the centre
        // at 500 and x of 10, 980 and 990 it is vertex 0. If all three share a side it stays -1
        // and the triangle is queued once.
        int lone = -1;
        if (right[0] != right[1] && right[0] != right[2])
            lone = 0;
        else if (right[1] != right[0] && right[1] != right[2])
            lone = 1;
        else if (right[2] != right[0] && right[2] != right[1])
            lone = 2;
        if (lone >= 0) {
            // The first copy moves the lone vertex over to the other two, the second moves those
            // two over to the lone one. Each edge of the map thus gets its part, and no triangle
            // stretches across the screen.
            float copy[6];
            memcpy(copy, positions, sizeof copy);
            copy[2 * lone] = wrapX(positions[2 * lone]);
            addTextureTriangle(copy, texCoords, bytes, tint);
            memcpy(copy, positions, sizeof copy);
            for (int i = 0; i < 3; i++)
                if (i != lone) copy[2 * i] = wrapX(positions[2 * i]);
            addTextureTriangle(copy, texCoords, bytes, tint);
            return true;
        }
    }
    addTextureTriangle(positions, texCoords, bytes, tint);
    return true;
}

void CSkyChart::drawTextureTriangles(uint32_t texture, const float* tint, uint16_t flags)
{
    // While the pen is recording, the triangles go into the draw list to keep their place among
    // the other recorded drawing. Otherwise they are submitted at once.
    if (penRecording()) {
        const int count = painter_.vertices.count;
        if (count >= 3 && (TextureProgram() || painter_.drawHook)) {
            painter_.drawList.addTextureTriangles(texture, tint, flags, count, painter_.vertices.positions.get(),
                                                  painter_.vertices.texCoords.get(), painter_.vertices.colors.get());
            // The pen takes the tint as its colour when the triangles have none of their own.
            if (TextureProgram() && !(flags & kBatchVertexColor)) {
                const float rgba[4] = {tint[0], tint[1], tint[2], 1};
                std::copy(rgba, rgba + 4, painter_.pen.color);
            }
        }
    } else {
        painter_.submitTextureTriangles(texture, tint, flags, painter_.vertices.count,
                                        painter_.vertices.positions.get(), painter_.vertices.texCoords.get(),
                                        painter_.vertices.colors.get());
    }
    // The queue is emptied on both paths, so the caller can go on adding triangles straight away.
    painter_.vertices.count = 0;
}

void CSkyChart::drawTextureBatch(const TextureBatch* batch)
{
    drawTextureTriangles(batch->texture.texture, batch->tint, batch->flags);
}

// The frame's own textured quads: the current colour, blended by the texture's alpha.
void CSkyChart::drawTexturedTriangles(uint32_t texture)
{
    // A copy is taken because drawTextureTriangles may write to the pen's colour while it still
    // uses the tint. The pen's alpha is not passed on.
    const float tint[3] = {painter_.pen.color[0], painter_.pen.color[1], painter_.pen.color[2]};
    drawTextureTriangles(texture, tint, kBatchAlpha);
}

// Draws the queued triangles in the sky colour, ignoring their texture coordinates and replacing
// any colours they were queued with.
void CSkyChart::drawFlatTriangles()
{
    float color[3];
    styleColor(layers_->sky.state.color, color);
    float* c = painter_.vertices.colors.get();
    for (int i = 0; i < painter_.vertices.count; i++, c += 4) {
        c[0] = color[0];
        c[1] = color[1];
        c[2] = color[2];
        c[3] = 0;
    }
    // The colour is added to what is already on the screen. The alpha of 0 set above leaves the
    // target's alpha unchanged.
    penBlend(GL_ONE, GL_ONE);
    useFlatShading();
    drawPositions(GL_TRIANGLES, painter_.vertices.count, true);
    penBlendOff();
    painter_.vertices.count = 0;
}

// Fills the screen position and depth that addMeshTriangle reads, so it has to run again after
// each change of view and before the triangles are queued.
void CSkyChart::projectMesh(MeshGrid* grid) const
{
    if (!grid) return;
    for (int i = 0; i < grid->rows; i++)
        for (int j = 0; j < grid->columns; j++) {
            MeshVertex& v = grid->vertices[i][j];
            mechanics_.projectWithDepth(&v.position, &v.screenX, &v.screenY, &v.depth);
        }
}
