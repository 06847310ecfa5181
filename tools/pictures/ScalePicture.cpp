// scale_picture: writes a picture scaled down to a width (never up), as a PNG compressed as far as
// it goes, for the documentation's copies of the pictures the tests write.
//
// usage: scale_picture IN.png OUT.png WIDTH
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: scale_picture IN.png OUT.png WIDTH\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int width = std::atoi(argv[3]);
    if (width < 16 || width > 4096) {
        std::fprintf(stderr, "scale_picture: bad width %s\n", argv[3]);
        return 2;
    }
    QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "scale_picture: cannot read %s\n", argv[1]);
        return 1;
    }
    if (image.width() > width) image = image.scaledToWidth(width, Qt::SmoothTransformation);
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG", 0)) {
        std::fprintf(stderr, "scale_picture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
