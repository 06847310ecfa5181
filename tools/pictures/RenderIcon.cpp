// render_icon: draws an SVG icon into PNG files of the given sizes, FOLDER/<size>/<name>.png, for
// the icon theme's fixed-size folders.
//
// usage: render_icon ICON.svg FOLDER SIZE...
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_icon ICON.svg FOLDER SIZE...\n");
        return 2;
    }
    // Drawing needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable must be set before this constructor runs, because the constructor
    // loads the platform plugin and would otherwise look for a display.
    QGuiApplication application(argc, argv);
    const QString icon = QString::fromLocal8Bit(argv[1]);
    QSvgRenderer renderer(icon);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: %s is no SVG image\n", argv[1]);
        return 1;
    }
    // Only the last suffix is dropped, so a.b.svg gives a.b.png.
    const QString name = QFileInfo(icon).completeBaseName() + QStringLiteral(".png");
    for (int i = 3; i < argc; ++i) {
        // Text without a leading number becomes 0 and fails the range check. Sizes are handled in
        // turn, so files already written for earlier sizes stay when a later one is refused.
        const int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "render_icon: bad size %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it is cleared before the drawing is blended
        // onto it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        // Painting has to be finished before the image is saved.
        painter.end();
        const QString folder = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/') + QString::number(size);
        if (!QDir().mkpath(folder) || !image.save(folder + QLatin1Char('/') + name)) {
            std::fprintf(stderr, "render_icon: cannot write %s/%s\n", qPrintable(folder), qPrintable(name));
            return 1;
        }
    }
    return 0;
}
