// Writes the Sun and shadow renderers' pictures into a folder (the committed copies live in
// resources/Shaders/Planet/v300es): make-renderer-images FOLDER
#include "RendererImages.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    if (!WriteBodyRendererImages(argv[1])) {
        std::fprintf(stderr, "%s: cannot write the pictures into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
