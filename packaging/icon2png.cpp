// Turns one of the program's icons, an XPM drawn at its size or the scalable SVG, into the PNG
// that icon themes want, at build time.
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ICON.xpm|ICON.svg OUT.png SIZE\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[3]);
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    // A drawing is rendered at the size asked for; a picture of pixels is taken as it is.
    if (reader.format() == "svg")
        reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", argv[0], argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    // A theme files an icon by its size, so a picture of another size would be filed wrongly.
    if (image.width() != size || image.height() != size) {
        std::fprintf(stderr, "%s: %s is %dx%d, not %dx%d\n", argv[0], argv[1], image.width(), image.height(),
            size, size);
        return 1;
    }
    if (!image.convertToFormat(QImage::Format_ARGB32).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
