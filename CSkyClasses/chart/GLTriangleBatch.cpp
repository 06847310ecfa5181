#include "GLTriangleBatch.h"
#include "FrameFingerprint.h"
#include "SkyConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

GLTriangleBatch::~GLTriangleBatch()
{
    freeClientArrays();
    if (uploaded_) {
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteBuffers(4, buffers_);
    }
}

void GLTriangleBatch::freeClientArrays()
{
    free(indexes_);
    free(positions_);
    free(normals_);
    free(texCoords_);
    indexes_ = nullptr;
    positions_ = normals_ = texCoords_ = nullptr;
}

void GLTriangleBatch::startMesh(uint32_t capacity)
{
    freeClientArrays();
    capacity_ = capacity;
    indexes_ = static_cast<uint16_t*>(malloc(sizeof(uint16_t) * capacity));
    positions_ = static_cast<float*>(malloc(sizeof(float) * 3 * capacity));
    normals_ = static_cast<float*>(malloc(sizeof(float) * 3 * capacity));
    texCoords_ = static_cast<float*>(malloc(sizeof(float) * 2 * capacity));
    if (!indexes_ || !positions_ || !normals_ || !texCoords_) {
        freeClientArrays();
        capacity_ = 0;
    }
    indexCount_ = vertexCount_ = 0;
}

void GLTriangleBatch::appendTriangle(const float (*positions)[3], float (*normals)[3], const float (*texCoords)[2],
                                     int window, float tolerance)
{
    if (indexCount_ >= capacity_ || !indexes_) return;
    if (normals) {
        for (int i = 0; i < 3; i++) {
            float* n = normals[i];
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (length > 0)
                for (int k = 0; k < 3; k++) n[k] /= length;
        }
    } else {
        free(normals_);
        normals_ = nullptr;
    }
    if (!texCoords) {
        free(texCoords_);
        texCoords_ = nullptr;
    }
    auto close = [tolerance](const float* a, const float* b, int n) {
        for (int k = 0; k < n; k++)
            if (!(std::fabs(a[k] - b[k]) < tolerance)) return false;
        return true;
    };
    for (int v = 0; v < 3; v++) {
        const int64_t first = std::max<int64_t>(0, int64_t(vertexCount_) - window);
        int64_t match = -1;
        for (int64_t j = first; j < vertexCount_; j++) {
            if (!close(positions_ + 3 * j, positions[v], 3)) continue;
            if (normals_ && !close(normals_ + 3 * j, normals[v], 3)) continue;
            if (texCoords_ && !close(texCoords_ + 2 * j, texCoords[v], 2)) continue;
            match = j;
            break;
        }
        if (match >= 0) {
            if (indexCount_ < capacity_) indexes_[indexCount_++] = static_cast<uint16_t>(match);
        } else if (vertexCount_ < capacity_ && indexCount_ < capacity_) {
            memcpy(positions_ + 3 * vertexCount_, positions[v], 3 * sizeof(float));
            if (normals_) memcpy(normals_ + 3 * vertexCount_, normals[v], 3 * sizeof(float));
            if (texCoords_) memcpy(texCoords_ + 2 * vertexCount_, texCoords[v], 2 * sizeof(float));
            indexes_[indexCount_++] = static_cast<uint16_t>(vertexCount_++);
        }
    }
}

void GLTriangleBatch::finishMesh()
{
    float largest = 0;
    for (uint32_t i = 0; positions_ && i < vertexCount_; i++) {
        const float* p = positions_ + 3 * i;
        largest = std::fmax(largest, p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    }
    radius_ = std::sqrt(largest);
    uploaded_ = true;
    glGenBuffers(4, buffers_);
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    auto upload = [](GLuint buffer, GLuint attribute, int size, float* data, uint32_t count) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(float)) * size * count, data, GL_STATIC_DRAW);
        FrameFingerprint::noteContentChange();
        glVertexAttribPointer(attribute, size, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(attribute);
    };
    upload(buffers_[0], 0, 3, positions_, vertexCount_);
    if (normals_) upload(buffers_[1], 2, 3, normals_, vertexCount_);
    if (texCoords_) upload(buffers_[2], 3, 2, texCoords_, vertexCount_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[3]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(uint16_t)) * indexCount_, indexes_, GL_STATIC_DRAW);
    FrameFingerprint::noteContentChange();
    freeClientArrays();
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GLTriangleBatch::draw()
{
    if (indexCount_ == 0) return;
    glBindVertexArray(vertexArray_);
    FrameFingerprint::noteDraw(GL_TRIANGLES, 0, GLsizei(indexCount_));
    glDrawElements(GL_TRIANGLES, GLsizei(indexCount_), GL_UNSIGNED_SHORT, nullptr);
}

void MakeSphereBatch(GLTriangleBatch* batch, float radius, int slices, int stacks)
{
    const double pi = kPiFull;
    const float dRho = float(pi / stacks), dTheta = float(2 * pi / slices);
    const float ds = 1.0f / slices, dt = 1.0f / stacks;
    batch->startMesh(uint32_t(slices) * stacks * 6);
    float t = 1.0f;
    for (int i = 0; i < stacks; i++) {
        const float rho = i * dRho;
        const float sr = std::sin(rho), cr = std::cos(rho), sr2 = std::sin(rho + dRho), cr2 = std::cos(rho + dRho);
        float s = 0;
        for (int j = 0; j < slices; j++) {
            const float theta = j * dTheta, theta2 = j == slices - 1 ? 0.0f : (j + 1) * dTheta;
            const float st = std::sin(theta), ct = std::cos(theta), st2 = std::sin(theta2), ct2 = std::cos(theta2);
            const float normals[4][3] = {{-st * sr, ct * sr, cr},
                                         {-st * sr2, ct * sr2, cr2},
                                         {-st2 * sr, ct2 * sr, cr},
                                         {-st2 * sr2, ct2 * sr2, cr2}};
            const float tex[4][2] = {{s, t}, {s, t - dt}, {s + ds, t}, {s + ds, t - dt}};
            // Corners a, b, c as one triangle, positions on the sphere along the normals.
            auto append = [&](int a, int b, int c) {
                const int corner[3] = {a, b, c};
                float p[3][3], n[3][3], uv[3][2];
                for (int v = 0; v < 3; v++) {
                    for (int k = 0; k < 3; k++) {
                        n[v][k] = normals[corner[v]][k];
                        p[v][k] = radius * normals[corner[v]][k];
                    }
                    uv[v][0] = tex[corner[v]][0];
                    uv[v][1] = tex[corner[v]][1];
                }
                batch->appendTriangle(p, n, uv, 2147483647, 1e-5f);
            };
            append(0, 1, 2);
            append(1, 3, 2);
            s += ds;
        }
        t -= dt;
    }
    batch->finishMesh();
}
