// The few GL calls the chart's frame makes itself (the passes draw through the drawing
// primitives): depth test, texture size limit, the camera-frame texture and opaque rectangles
// filled by a clear. Without a current context they do nothing.
#pragma once

#include <cstdint>

namespace chartframegl {

void DisableDepthTest();
// GL_MAX_TEXTURE_SIZE, 0 when it cannot be read.
int MaxTextureSize();
// The GLU text of an error code.
const char* ErrorText(int code);
// Uploads width x height BGRA pixels into a new RGBA texture with linear filtering, clamped on
// both axes. Returns the texture name, or 0 with the GL error in *error.
uint32_t UploadBGRATexture(const unsigned char* pixels, int width, int height, int* error);
void DeleteTexture(uint32_t texture);

// The colour component a clear must be given for the pixels of a flat fill of component c (in
// 0..1): the fill's fragment shader runs at medium precision, which the software rasterizer
// carries out in half floats, so c is rounded to a half float and then to one of 255 levels,
// where a clear rounds the float directly; the level itself clears to that level.
float FlatFillClearComponent(float c);
// Fills the rectangle left, top, right, bottom (chart pixels, as the flat drawing takes them
// through the lighting program's matrices) with the opaque colour by a clear of just the pixels
// a fill would cover, when that gives a fill's pixels: the matrices map the rectangle to whole
// window pixels without a turn or perspective, and no scissor, blending, depth or stencil test
// is on. Returns false, having drawn nothing, otherwise. The clear colour and the scissor test
// are left as they were.
bool ClearOpaqueRect(const float* rgb, float left, float top, float right, float bottom);

}  // namespace chartframegl
