// The few GL calls the chart's frame makes itself (the passes draw through the drawing
// primitives): depth test, texture size limit and the camera-frame texture. Without a current
// context they do nothing.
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

}  // namespace chartframegl
