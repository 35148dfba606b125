// Draws the overlay pictures of the display view into a folder: the image shown while a
// connection is being established and the one shown over a troubled connection. Shapes only (no
// text), so that it needs no fonts and no display.
//
// Usage: OverlayImageMaker <folder>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>

namespace {

QImage connectingImage()
{
    QImage image(160, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(32, 40, 52, 220));
    painter.drawRoundedRect(QRectF(0, 0, 160, 48), 12, 12);
    // Three dots growing brighter from left to right: a connection on its way.
    for (int dot = 0; dot < 3; ++dot) {
        painter.setBrush(QColor(90 + dot * 60, 170 + dot * 30, 255, 255));
        painter.drawEllipse(QPointF(50 + dot * 30, 24), 8, 8);
    }
    return image;
}

QImage warningImage()
{
    QImage image(96, 84, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(48, 4);
    triangle.lineTo(92, 80);
    triangle.lineTo(4, 80);
    triangle.closeSubpath();
    painter.setPen(QPen(QColor(60, 30, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(250, 190, 40));
    painter.drawPath(triangle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 30, 0));
    painter.drawRoundedRect(QRectF(43, 28, 10, 30), 4, 4);
    painter.drawEllipse(QPointF(48, 68), 5, 5);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool saved = connectingImage().save(folder + "/establishingConnection.png", "PNG") &&
                       warningImage().save(folder + "/connectionWarning.png", "PNG");
    if (!saved)
        std::fprintf(stderr, "could not write the overlay images into %s\n", argv[1]);
    return saved ? 0 : 1;
}
