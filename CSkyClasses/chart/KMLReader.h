// Reads a KML file into a CKMLOverlay: line strings with their styles (colour and width from
// the Style a placemark's styleUrl names), polygons (an outer ring that runs out along one edge
// and back along the other, as an eclipse path's limits, becomes a triangle strip across the
// band), points (a small red circle) and the placemark names as labels.
//
// The file is outside input: it is parsed by expat with a bounded size, nesting depth and number
// of points; a document that declares entities is refused (no expansion, nothing fetched), and
// tuples that are not finite coordinates on the globe are left out.
#pragma once

#include "CKMLOverlay.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct KMLReader {
    static constexpr uint32_t kLineCapacity = 65535;
    // Limits of what one file may hold.
    static constexpr uint32_t kMaxFileLength = 64u << 20;
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxPoints = 2000000;
    static constexpr size_t kMaxStyles = 10000;
    static constexpr size_t kMaxNameLength = 511;
    static constexpr size_t kMaxStyleIdLength = 63;

    CKMLOverlay* overlay = nullptr;  // borrowed
    FILE* file = nullptr;
    std::vector<char> lineBuffer;  // the read buffer, allocated by importKML
    uint32_t lineCapacity = kLineCapacity;
    uint32_t position = 0, fileOffset = 0, fileLength = 0;
    std::map<std::string, KMLStyle> styles;
    KMLStyle currentStyle = {0, 0, 0, 0, 0};
    std::string currentName;
    // Why the last import failed (empty when it did not).
    std::string error;
};

// False when the overlay is null, the file cannot be opened, or the file is damaged or refused
// (the overlay is then left empty). The same path imported again while the overlay has content
// is not read again.
bool importKML(KMLReader* reader, const char* path, CKMLOverlay* overlay);

// "aabbggrr" (KML's order) to a style's colour; false (and zeros) when not eight hex digits.
bool ParseKMLColor(const std::string& text, KMLStyle* style);
