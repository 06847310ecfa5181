// libFuzzer target over the map's acceptance of a tile service's reply: a picture comes only from
// a PNG or JPEG no larger than a tile on a side, and its size is known before it is decoded (a
// few hundred bytes may declare gigabytes of pixels).
#include "MapView.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QImage tile = ui::MapView::decodeTile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!tile.isNull() && (tile.width() > ui::MapView::kMaxTileSide || tile.height() > ui::MapView::kMaxTileSide)) {
        std::fprintf(stderr, "a tile of %d x %d accepted\n", tile.width(), tile.height());
        std::abort();
    }
    return 0;
}
