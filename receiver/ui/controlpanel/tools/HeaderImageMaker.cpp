// Draws the launcher's header band into a folder: a light band with a rule along its bottom edge,
// 700 x 50, the size the launcher draws it at. Shapes only (no text), so that it needs no fonts and
// no display.
//
// Usage: HeaderImageMaker <folder>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>

#include <cstdio>

namespace {

QImage headerBand()
{
    QImage image(700, 50, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient fade(0, 0, 0, 50);
    fade.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    fade.setColorAt(1, QColor(0xE9, 0xED, 0xF1));
    painter.fillRect(image.rect(), fade);
    // The launcher's accent at the left, then the rule that the old header's border drew.
    painter.fillRect(QRect(0, 0, 6, 49), QColor(0x00, 0x7D, 0xBA));
    painter.fillRect(QRect(0, 49, 700, 1), QColor(0xC0, 0xC0, 0xC0));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]) + "/macHeaderBackground700x50.png";
    if (!headerBand().save(file, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", file.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
