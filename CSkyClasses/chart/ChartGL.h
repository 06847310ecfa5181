// The few GL calls the chart's frame makes itself (the passes draw through the drawing
// primitives): depth test, texture size limit, error read-out and the camera-frame texture.
// Without a current context they do nothing and report no error.
#pragma once

#include <cstdint>

namespace chartgl {

void DisableDepthTest();
// GL_MAX_TEXTURE_SIZE, 0 when it cannot be read.
int MaxTextureSize();
// One pending error (0 for none), and the conventional text of an error code.
int ReadError();
const char* ErrorText(int code);
// Uploads width x height BGRA pixels into a new RGBA texture with linear filtering, clamped on
// both axes. Returns the texture name, or 0 with the GL error in *error.
uint32_t UploadBGRATexture(const unsigned char* pixels, int width, int height, int* error);
void DeleteTexture(uint32_t texture);

}  // namespace chartgl
