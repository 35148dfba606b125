// Draws every picture of the two compiled-in resource bundles (the application bundle and the
// window kit's bundle) into a folder, with a Qt resource file per bundle that names each picture
// by its resource path. Shapes only (no text), so that it needs no fonts and no display.
//
// Usage: KitImageMaker <folder>
// Writes <folder>/Application.qrc, <folder>/Resources.qrc and the pictures below <folder>/app and
// <folder>/kit.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// These palette constants sit at namespace scope, so the captureless lambdas in the two bundle
// builders can use them without copying them. A change here recolours the pictures of both bundles
// at once.
const QColor kBlue(0x00, 0x96, 0xD6);
const QColor kGrey(0xCC, 0xCC, 0xCC);
const QColor kDark(0x3F, 0x3F, 0x3F);
const QColor kWhite(0xFF, 0xFF, 0xFF);

// The look of one state of a control; sprites lay four of them out as a 2 x 2 grid: normal top
// left, hover top right, pressed or checked bottom left, disabled bottom right.
enum class State { normal, hover, pressed, disabled };

// Hover and pressed are derived from the base, so one colour describes a whole control: kDark with
// channel value 63 becomes about 78 on hover (times 1.25) and 45 when pressed (divided by 1.4).
// Disabled ignores the base, so disabled controls share one grey whatever their normal colour.
QColor stateColor(const QColor& base, State state)
{
    switch (state) {
    case State::hover:
        return base.lighter(125);
    case State::pressed:
        return base.darker(140);
    case State::disabled:
        return kGrey;
    default:
        return base;
    }
}

// Reads the state from the end of a name, so it works on a bare name and on a whole resource path
// alike. Active, checked and selected count as pressed, for instance "window-thumbnail-selected".
// A name without a known ending, including one that ends in "-dark", is normal.
State stateOfName(const QString& name)
{
    if (name.endsWith("-hover"))
        return State::hover;
    if (name.endsWith("-pressed") || name.endsWith("-active") || name.endsWith("-checked") ||
        name.endsWith("-selected"))
        return State::pressed;
    if (name.endsWith("-disabled"))
        return State::disabled;
    return State::normal;
}

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// Each picture starts from this blank image; the alpha channel keeps what is not painted
// see-through in the PNG.
QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so without the fill the unpainted pixels would be
    // random.
    image.fill(Qt::transparent);
    return image;
}

// Sets the state that the drawing helpers and glyphs expect on entry: smooth edges and no outline.
// With a pen left on, filled shapes would gain a border and grow by half its width. It must run
// once per painter, since a new QPainter starts with a thin black pen and no antialiasing.
void prepare(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
}

// Like the other glyphs that draw with a pen, it sets its own and then goes back to no pen, so
// that the caller's next filled shape has no outline. The brush is not restored by most glyphs, so
// a caller sets it again before filling.
void crossGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    // The stroke grows with the cell but never falls below 2 pixels: a 45 pixel cell gets 4.5,
    // while a 16 pixel icon would get 1.6 and is raised to 2.
    p.setPen(QPen(c, qMax(2.0, r.width() / 10), Qt::SolidLine, Qt::RoundCap));
    // The inset of 32 percent on each side leaves the middle 36 percent: in a 45 pixel cell the
    // arms run from 14.4 to 30.6.
    const QRectF in = r.adjusted(r.width() * 0.32, r.height() * 0.32, -r.width() * 0.32, -r.height() * 0.32);
    p.drawLine(in.topLeft(), in.bottomRight());
    p.drawLine(in.topRight(), in.bottomLeft());
    p.setPen(Qt::NoPen);
}

// Draws a level bar over the middle 40 percent of the width. Its thickness follows the width
// alone, so it also suits a cell that is not square, such as the 31 x 18 one of "collapse-modal".
void minusGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(QPen(c, qMax(2.0, r.width() / 10), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left() + r.width() * 0.3, r.center().y()),
               QPointF(r.right() - r.width() * 0.3, r.center().y()));
    p.setPen(Qt::NoPen);
}

void plusGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    minusGlyph(p, r, c);
    // minusGlyph has just switched the pen off, so the same pen has to be set again; otherwise the
    // upright stroke would not appear.
    p.setPen(QPen(c, qMax(2.0, r.width() / 10), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.3),
               QPointF(r.center().x(), r.bottom() - r.height() * 0.3));
    p.setPen(Qt::NoPen);
}

void squareGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(QPen(c, qMax(2.0, r.width() / 14)));
    // The square is an outline: without clearing the brush it would be filled with whatever colour
    // the caller used last, such as the sprite background.
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(r.width() * 0.32, r.height() * 0.32, -r.width() * 0.32, -r.height() * 0.32));
    p.setPen(Qt::NoPen);
}

// Shifts two outlines by 6 percent in opposite diagonal directions, upper right and lower left, so
// the pair stays centred on the cell. Since squareGlyph does not fill, both outlines stay fully
// visible where they cross.
void doubleSquareGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    squareGlyph(p, r.translated(r.width() * 0.06, -r.height() * 0.06), c);
    squareGlyph(p, r.translated(-r.width() * 0.06, r.height() * 0.06), c);
}

// An arrow head pointing along angle degrees (0 right, 90 down).
Glyph arrowGlyph(int angle)
{
    // The angle is captured by value because the returned glyph is called long after arrowGlyph
    // has ended.
    return [angle](QPainter& p, const QRectF& r, const QColor& c) {
        // The save and the restore below undo the move, the turn and the brush, so the next cell
        // of a sprite is again placed in the coordinates of the image.
        p.save();
        p.translate(r.center());
        p.rotate(angle);
        // The head is built around the origin, pointing right, and the rotation turns it. In a 40
        // pixel cell s is 8.8: the tip lies 8.8 from the centre, the back edge 5.28 behind it and
        // the back corners 8.8 to either side. Qt's y axis points down, so positive angles turn
        // clockwise.
        const qreal s = qMin(r.width(), r.height()) * 0.22;
        QPainterPath head;
        head.moveTo(s, 0);
        head.lineTo(-s * 0.6, -s);
        head.lineTo(-s * 0.6, s);
        head.closeSubpath();
        p.setBrush(c);
        p.drawPath(head);
        p.restore();
    };
}

// The factors are radii, not diameters, so the dot covers about a third of the cell's width.
// iconGlyph also falls back to this glyph for names it does not know.
void dotGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setBrush(c);
    p.drawEllipse(r.center(), r.width() * 0.16, r.height() * 0.16);
}

// The three points run from the left middle down to the foot and up to the right, as one polyline,
// so the round join applies at the foot; two separate lines would have no join there.
void checkGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(QPen(c, qMax(2.0, r.width() / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(r.left() + r.width() * 0.25, r.center().y()),
                              QPointF(r.center().x() - r.width() * 0.05, r.bottom() - r.height() * 0.28),
                              QPointF(r.right() - r.width() * 0.22, r.top() + r.height() * 0.28)}));
    p.setPen(Qt::NoPen);
}

// Fills the mark parameter where a bare shape is wanted, as for the slider handle. An empty
// std::function in its place would throw when called.
void noGlyph(QPainter&, const QRectF&, const QColor&) {}

// A round badge with a mark: the message icons and the small application icons.
QImage badge(int size, const QColor& color, const Glyph& mark)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    prepare(p);
    p.setBrush(color);
    // The disc stays one pixel inside the image so that its smoothed edge is not cut off. The mark
    // below still gets the full square, so its proportions are those of the whole icon.
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    mark(p, QRectF(0, 0, size, size), kWhite);
    return image;
}

// The exclamation mark of the message icons, drawn as two shapes.
void exclamationGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setBrush(c);
    p.drawRoundedRect(
        QRectF(r.center().x() - r.width() * 0.06, r.top() + r.height() * 0.2, r.width() * 0.12, r.height() * 0.4), 2,
        2);
    // Both radii use the width, which keeps the dot round when the rectangle is not square, as in
    // warningTriangle.
    p.drawEllipse(QPointF(r.center().x(), r.bottom() - r.height() * 0.24), r.width() * 0.07, r.width() * 0.07);
}

// The counterpart of exclamationGlyph with the dot on top and the bar below. It serves the message
// icon as well as the help, about and feedback icons.
void informationGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setBrush(c);
    p.drawEllipse(QPointF(r.center().x(), r.top() + r.height() * 0.27), r.width() * 0.07, r.width() * 0.07);
    p.drawRoundedRect(
        QRectF(r.center().x() - r.width() * 0.06, r.top() + r.height() * 0.4, r.width() * 0.12, r.height() * 0.38), 2,
        2);
}

// For size 50 the corners are (25, 2), (48, 46) and (2, 46), so the triangle keeps a small margin
// on all sides.
QImage warningTriangle(int size, const QColor& color)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    prepare(p);
    QPainterPath triangle;
    triangle.moveTo(size / 2.0, 2);
    triangle.lineTo(size - 2, size - 4);
    triangle.lineTo(2, size - 4);
    triangle.closeSubpath();
    p.setBrush(color);
    p.drawPath(triangle);
    // The mark's rectangle is pushed down because a triangle is too narrow for it near the apex.
    // For size 50 it spans 4 to 49, which puts the bar at 13 to 31 and the dot's centre at about
    // 38, above the base at 46.
    exclamationGlyph(p, QRectF(0, size * 0.08, size, size * 0.9), kDark);
    return image;
}

// A button frame for a border image: rounded, filled with the state's colour.
QImage frame(int width, int height, const QColor& color, qreal radius = 4)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    prepare(p);
    QLinearGradient fill(0, 0, 0, height);
    fill.setColorAt(0, color.lighter(108));
    fill.setColorAt(1, color.darker(108));
    p.setBrush(fill);
    // The half-pixel inset leaves the outermost pixels partly covered, which softens the edge. A
    // radius of 0 gives square corners, as "side-navigation" uses.
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), radius, radius);
    return image;
}

// Four states of a cell in a 2 x 2 grid, each a glyph on the state's background.
QImage sprite(int cell, const QColor& background, const Glyph& mark, bool round = false)
{
    QImage image = canvas(cell * 2, cell * 2);
    QPainter p(&image);
    prepare(p);
    // The order is the sheet's layout, read row by row. Changing it would give the controls that
    // cut out the quarters the wrong state.
    const State states[] = {State::normal, State::hover, State::pressed, State::disabled};
    for (int i = 0; i < 4; ++i) {
        // The integer division picks the row and the remainder the column: with a cell of 45, i =
        // 2 gives (0, 45), the bottom left quarter.
        const QRectF r((i % 2) * cell, (i / 2) * cell, cell, cell);
        if (background.alpha() > 0) {
            // The brush is set anew for each cell, since the mark of the previous cell may have
            // replaced it.
            p.setBrush(stateColor(background, states[i]));
            if (round)
                p.drawEllipse(r.adjusted(1, 1, -1, -1));
            else
                p.drawRect(r);
        }
        const QColor glyphColour = background.alpha() > 0 ? kWhite : stateColor(kDark, states[i]);
        // The condition covers both tests, so the off-white is used for a disabled mark on a
        // filled cell only. On a transparent background the disabled mark keeps the grey of
        // stateColor.
        mark(p, r, states[i] == State::disabled && background.alpha() > 0 ? QColor(0xF5, 0xF5, 0xF5) : glyphColour);
    }
    return image;
}

// Has its own loop because its quarters mean something other than those of sprite. A style sheet
// that cuts out the quarters has to use this order for check boxes.
QImage checkboxSprite()
{
    // Unchecked top left, checked top right, checked and disabled bottom left, unchecked and
    // disabled bottom right.
    const int cell = 18;
    QImage image = canvas(cell * 2, cell * 2);
    QPainter p(&image);
    prepare(p);
    for (int i = 0; i < 4; ++i) {
        // Each box is 16 pixels wide, one pixel inside its 18 pixel cell, so the outline does not
        // run into the neighbouring quarter.
        const QRectF r((i % 2) * cell + 1, (i / 2) * cell + 1, cell - 2, cell - 2);
        // Cells 1 and 2 are the checked ones and cells 2 and 3 the disabled ones, so cell 2 is
        // both: a grey box with a white tick.
        const bool checked = i == 1 || i == 2;
        const bool disabled = i >= 2;
        p.setPen(QPen(disabled ? kGrey : QColor(0x8A, 0x8A, 0x8A), 1));
        p.setBrush(checked ? (disabled ? kGrey : kBlue) : kWhite);
        p.drawRoundedRect(r, 3, 3);
        // The outline belongs to the box alone; checkGlyph then sets its own pen and clears it
        // again.
        p.setPen(Qt::NoPen);
        if (checked)
            checkGlyph(p, r, kWhite);
    }
    return image;
}

// Fills the picture from edge to edge, without the inset of frame, so with radius 0 no transparent
// border remains. It also serves as the base on which the tutorial pictures are drawn; by then its
// own painter has ended, which matters because an image takes one active painter at a time.
QImage gradientPanel(int width, int height, const QColor& top, const QColor& bottom, qreal radius = 0)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    prepare(p);
    QLinearGradient fill(0, 0, 0, height);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, width, height), radius, radius);
    return image;
}

// A stylised hand: a palm with fingers, the given number of them raised, and motion marks.
void drawHand(QPainter& p, const QPointF& at, qreal scale, int fingers, int motionAngle, const QColor& colour)
{
    p.save();
    p.translate(at);
    p.scale(scale, scale);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(-30, 0, 60, 70), 22, 22);
    for (int f = 0; f < 4; ++f) {
        const qreal x = -27 + f * 15;
        // Raised fingers reach up to y = -50 and folded ones to y = -12. Both end at y = 20,
        // inside the palm, so no gap shows at the root. A count above 4 simply raises all four.
        const qreal length = f < fingers ? 60 : 22;
        p.drawRoundedRect(QRectF(x, 10 - length, 12, length + 10), 6, 6);
    }
    // The thumb starts inside the palm and sticks out to the right, whatever the finger count.
    p.drawRoundedRect(QRectF(24, 20, 30, 12), 6, 6);
    if (motionAngle >= 0) {
        // Turning the whole coordinate system lets the marks be laid out once, along the x axis.
        // This comes after the hand is drawn, so the hand stays upright.
        p.rotate(motionAngle);
        p.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap));
        for (int m = 0; m < 3; ++m)
            p.drawLine(QPointF(70 + m * 16, -14), QPointF(80 + m * 16, -14));
        p.setPen(Qt::NoPen);
        // The painter is already turned, so the arrow is asked for at 0 degrees; passing
        // motionAngle would turn it twice. The rectangle's centre is at y = -14, in line with the
        // three strokes.
        arrowGlyph(0)(p, QRectF(110, -44, 60, 60), colour);
    }
    p.restore();
}

struct GestureShape {
    int fingers;
    int motion; // degrees, or -1 for a press or tap
};

// Reads the leading digit as the finger count and the rest as the direction: "1-swipe-up" gives 1
// and 270, "3-tap" gives 3 and -1. A name that does not start with a digit gives 0 fingers, which
// gesturePicture raises to 1.
GestureShape gestureOf(const QString& name)
{
    const int fingers = name.left(1).toInt();
    if (name.contains("swipe-up"))
        return {fingers, 270};
    if (name.contains("swipe-down"))
        return {fingers, 90};
    if (name.contains("swipe-left"))
        return {fingers, 180};
    // Has to come after the named directions, because they contain "swipe" as well. It takes in a
    // swipe to the right and a swipe without direction, such as "2-swipe".
    if (name.contains("swipe"))
        return {fingers, 0};
    return {fingers, -1};
}

QImage gesturePicture(const QString& name, int size, const QColor& colour)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    prepare(p);
    const GestureShape shape = gestureOf(name);
    // The hand is designed for a 200 pixel square and scaled down: at size 48 the scale is 0.24
    // and the palm about 14 pixels wide.
    drawHand(p, QPointF(size * 0.4, size * 0.45), size / 200.0, qMax(1, shape.fingers), shape.motion, colour);
    // A tap and a press both have no motion, so the flat ring above the fingertips is what tells
    // "3-tap" from "3-press".
    if (shape.motion < 0 && name.contains("tap")) {
        p.setPen(QPen(colour, 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(size * 0.4, size * 0.12), size * 0.1, size * 0.05);
    }
    return image;
}

// A tutorial slide: a screen with a hand doing the slide's gesture, and a progress bar.
QImage slidePicture(int number)
{
    const int width = 670;
    const int height = 470;
    QImage image = gradientPanel(width, height, QColor(0xF5, 0xF7, 0xF9), QColor(0xE2, 0xE8, 0xEE));
    QPainter p(&image);
    prepare(p);
    p.setBrush(kDark);
    p.drawRoundedRect(QRectF(95, 40, 480, 300), 12, 12);
    p.setBrush(QColor(0x49, 0x5D, 0x71));
    p.drawRect(QRectF(110, 55, 450, 270));
    static const GestureShape shapes[] = {{1, 0}, {2, 90}, {3, -1}, {4, -1}};
    // Slide 1 shows one finger moving right, slide 2 two fingers moving down, slides 3 and 4 a
    // still hand with three and four fingers.
    const GestureShape shape = shapes[(number - 1) % 4];
    drawHand(p, QPointF(300, 200), 1.1, shape.fingers, shape.motion, kWhite);
    for (int i = 0; i < 4; ++i) {
        // For slide 2 the segments 0 and 1 are blue and the other two grey.
        p.setBrush(i < number ? kBlue : kGrey);
        p.drawRoundedRect(QRectF(195 + i * 75, 385, 60, 10), 5, 5);
    }
    return image;
}

QImage virtualMouseTutorialPicture()
{
    QImage image = gradientPanel(720, 300, kWhite, QColor(0xEE, 0xF2, 0xF6));
    QPainter p(&image);
    prepare(p);
    // A touch pad with a pointer above it, and the pointer's path.
    p.setBrush(kDark);
    p.drawRoundedRect(QRectF(60, 120, 240, 150), 14, 14);
    drawHand(p, QPointF(180, 190), 0.7, 1, 0, kWhite);
    p.setBrush(QColor(0x49, 0x5D, 0x71));
    p.drawRoundedRect(QRectF(380, 30, 300, 240), 10, 10);
    // The outline starts at the tip, (520, 120), and goes round the arrow and its tail. The order
    // of the points matters, because the path is filled as one polygon.
    QPainterPath pointer;
    pointer.moveTo(520, 120);
    pointer.lineTo(520, 170);
    pointer.lineTo(532, 158);
    pointer.lineTo(542, 180);
    pointer.lineTo(550, 176);
    pointer.lineTo(540, 154);
    pointer.lineTo(556, 154);
    pointer.closeSubpath();
    p.setBrush(kWhite);
    p.drawPath(pointer);
    // The pen stays on afterwards, so this dashed line has to remain the last thing drawn, or
    // later shapes would be outlined.
    p.setPen(QPen(kBlue, 4, Qt::DashLine, Qt::RoundCap));
    p.drawLine(QPointF(310, 195), QPointF(370, 150));
    return image;
}

// The product logo: three stacked bars leaning right inside a rounded square.
QImage logo(int size, const QColor& back, const QColor& fore)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    prepare(p);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.2, size * 0.2);
    p.setBrush(fore);
    for (int i = 0; i < 3; ++i) {
        QPainterPath bar;
        // The bars start at 22, 42 and 62 percent of the height and are 13 percent high, which
        // leaves gaps of 7 percent.
        const qreal y = size * (0.22 + i * 0.2);
        // Each bar starts 5 percent further right than the one above it, while the right ends line
        // up. The lower corners lie 5 percent left of the upper ones, and that gives the slant.
        bar.moveTo(size * 0.25 + i * size * 0.05, y);
        bar.lineTo(size * 0.8, y);
        bar.lineTo(size * 0.75, y + size * 0.13);
        bar.lineTo(size * 0.2 + i * size * 0.05, y + size * 0.13);
        bar.closeSubpath();
        p.drawPath(bar);
    }
    return image;
}

QImage wordmark(int width, int height, const QColor& colour)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    prepare(p);
    p.setBrush(colour);
    // Five blocks of falling height stand in for the maker's letters.
    for (int i = 0; i < 5; ++i) {
        // The blocks stand on the bottom edge, from 90 down to 50 percent of the height. At a
        // width of 64 each has a slot of 12.8 pixels and fills 8.8 of it.
        const qreal h = height * (0.9 - i * 0.1);
        p.drawRoundedRect(QRectF(i * width / 5.0 + 2, height - h, width / 5.0 - 4, h), 3, 3);
    }
    return image;
}

// Drawn at the size of the launcher's busy label (23 x 24), which shows it unscaled.
QImage preloader()
{
    QImage image = canvas(22, 22);
    QPainter p(&image);
    prepare(p);
    for (int i = 0; i < 8; ++i) {
        QColor c = kBlue;
        // The opacity climbs from 60 to 228 round the ring, which makes the still picture look
        // like a turning one. More dots or a larger step must keep the sum within 255.
        c.setAlpha(60 + i * 24);
        p.setBrush(c);
        // Saving and restoring per dot keeps the turns from adding up, so dot i sits at exactly i
        // times 45 degrees. The dots reach 8 + 2.2 = 10.2 pixels from the centre and fit within
        // the 11 available.
        p.save();
        p.translate(11, 11);
        p.rotate(i * 45);
        p.drawEllipse(QPointF(8, 0), 2.2, 2.2);
        p.restore();
    }
    return image;
}

// Glyphs of the toolbar and control-panel icons, by name.
Glyph iconGlyph(const QString& base)
{
    if (base == "pin" || base == "unpin" || base == "snap")
        return dotGlyph;
    if (base == "toolbar-close" || base.startsWith("close"))
        return crossGlyph;
    if (base == "toolbar-minimize")
        return minusGlyph;
    if (base == "windowed" || base == "1to1")
        return squareGlyph;
    if (base == "borderless" || base == "fullscreen" || base == "scaling")
        return doubleSquareGlyph;
    if (base.startsWith("up"))
        return arrowGlyph(270);
    // "dropdown" needs its own test, since it does not begin with "down".
    if (base.startsWith("down") || base.startsWith("dropdown"))
        return arrowGlyph(90);
    if (base.startsWith("left"))
        return arrowGlyph(180);
    if (base.startsWith("right") || base == "simple-arrow" || base == "toolbar-move" || base == "swiftlane")
        return arrowGlyph(0);
    if (base == "help" || base == "help-light" || base == "about" || base == "feedback")
        return informationGlyph;
    if (base == "settings" || base == "setup" || base == "ctr")
        return plusGlyph;
    if (base == "warning2")
        return exclamationGlyph;
    return dotGlyph;
}

// Removes a single ending, so "settings-active" becomes "settings". The list has to cover the
// endings that stateOfName knows; one missing here would leave the state in the name and lead
// iconGlyph to the wrong mark.
QString baseName(const QString& name)
{
    for (const char* suffix : {"-hover", "-active", "-disabled", "-pressed", "-checked", "-selected", "-dark"}) {
        if (name.endsWith(suffix))
            return name.left(name.size() - int(qstrlen(suffix)));
    }
    return name;
}

// Draws one picture per state, unlike sprite, which holds four in one. In the pressed state the
// state colour goes to a rounded tile and the glyph turns white; otherwise the glyph takes the
// colour on a transparent ground.
QImage stateIcon(const QString& name, int size, const QColor& base)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    prepare(p);
    const State state = stateOfName(name);
    // The "-dark" ending sets the colour outright and ignores the base. stateOfName reports such a
    // name as normal, so it gets no tile.
    const QColor colour = name.endsWith("-dark") ? kDark : stateColor(base, state);
    p.setBrush(state == State::pressed ? colour : QColor(0, 0, 0, 0));
    if (state == State::pressed)
        p.drawRoundedRect(QRectF(2, 2, size - 4, size - 4), 6, 6);
    iconGlyph(baseName(name))(p, QRectF(0, 0, size, size), state == State::pressed ? kWhite : colour);
    return image;
}

// One entry of a bundle: the resource path (no extension, as the style sheets name it) and how
// to draw it.
struct Entry {
    // Starts with a slash and has to be unique within its bundle, since it becomes both the file
    // name and the alias in the resource file.
    QString path;
    // Called by writeBundle only when the entry is written, so building the list paints nothing.
    // It may stay empty when text is set.
    std::function<QImage()> draw;
    QString text; // a text file instead of a picture when not empty
};

// Keeps the order of the suffixes; an empty suffix yields the base name itself, which is the
// normal state.
QStringList expand(const QString& base, const QStringList& suffixes)
{
    QStringList names;
    for (const QString& suffix : suffixes)
        names << base + suffix;
    return names;
}

// Pictures that both bundles hold are drawn alike, so it does not matter which one serves them.
std::function<QImage()> commonPicture(const QString& path)
{
    // The path begins with a slash, so section 0 is empty: "/icons/help-hover" gives the group
    // "icons" and the name "help-hover".
    const QString group = path.section('/', 1, 1);
    const QString name = path.section('/', -1);
    const State state = stateOfName(name);
    if (group == "icons") {
        if (name == "vorda" || name == "logo" || name == "vorda-logo")
            return [] { return logo(64, kBlue, kWhite); };
        if (name == "loader")
            return preloader;
        // One sheet carries all four states, so "spinbox-up" and "spinbox-up-disabled" get the
        // same picture.
        if (name.startsWith("spinbox"))
            return [name] {
                return sprite(14, QColor(0, 0, 0, 0), name.contains("down") ? arrowGlyph(90) : arrowGlyph(270));
            };
        // The drop-down arrow is left out here and goes on to stateIcon, since it has a separate
        // picture for each state.
        if (name.contains("arrow") && !name.startsWith("dropdown"))
            return [name] { return sprite(17, QColor(0, 0, 0, 0), iconGlyph(baseName(name))); };
        return [name] { return stateIcon(name, 32, kDark); };
    }
    if (group == "buttons") {
        const QString base = baseName(name);
        if (base == "side-navigation")
            return [state] {
                return frame(170, 44,
                             state == State::pressed ? QColor(0x49, 0x5D, 0x71)
                             : state == State::hover ? QColor(0xE4, 0xEA, 0xF0)
                                                     : QColor(0xF5, 0xF7, 0xF9),
                             0);
            };
        if (base == "scroll-button")
            return [state] { return frame(17, 17, stateColor(QColor(0xDA, 0xDA, 0xDA), state), 2); };
        if (base == "v-handler" || base == "h-handler")
            return [base] {
                return base == "v-handler" ? frame(11, 40, QColor(0xA8, 0xA8, 0xA8), 5)
                                           : frame(40, 11, QColor(0xA8, 0xA8, 0xA8), 5);
            };
        if (base.startsWith("slider"))
            return [base, state] {
                // The handle is a plain disc in the state's colour. The groove ignores the state
                // and is blue only for the filled part.
                return base == "slider-handle" ? badge(20, stateColor(kBlue, state), noGlyph)
                                               : frame(40, 6, base.endsWith("filled") ? kBlue : kGrey, 3);
            };
        if (base.startsWith("spinbox"))
            return [base, state] {
                return badge(28, stateColor(kBlue, state),
                             base.endsWith("plus") ? Glyph(plusGlyph) : Glyph(minusGlyph));
            };
        // The window picker's thumbnail frames ("window-thumb", "window-thumb-disabled") too.
        if (base.startsWith("window-thumb"))
            return [state] { return frame(160, 110, stateColor(QColor(0xE4, 0xEA, 0xF0), state), 6); };
        return [base, state] {
            // Catches the remaining buttons, whatever their name: blue for those with "primary" in
            // it and slate for the rest, shaded by state.
            return frame(40, 40, stateColor(base.contains("primary") ? kBlue : QColor(0x5A, 0x6B, 0x7C), state), 5);
        };
    }
    if (group == "input")
        return [state] {
            QImage image = frame(40, 30, kWhite, 3);
            // The frame's own painter has ended, so a second one can open on the image and add the
            // outline. Its brush is empty by default, so the white field stays as it is.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // Blue marks the pressed state and grey the disabled one; hover looks like normal.
            p.setPen(QPen(state == State::pressed    ? kBlue
                          : state == State::disabled ? kGrey
                                                     : QColor(0xDA, 0xDA, 0xDA),
                          1));
            p.drawRoundedRect(QRectF(0.5, 0.5, 39, 29), 3, 3);
            return image;
        };
    // Groups other than the three above get a neutral panel, so an unexpected path still yields a
    // valid picture.
    return [] { return gradientPanel(40, 40, QColor(0xF5, 0xF7, 0xF9), QColor(0xE4, 0xEA, 0xF0)); };
}

// The program's small icon: in the kit bundle, and as the picture file the program reads from its
// resource folder for its windows' icons.
QImage smallApplicationIcon()
{
    return logo(16, kDark, kWhite);
}

// Builds the list of the kit's pictures; the order here is the order in the resource file.
// Pictures special to the kit get their own lambda through add, shared ones go through addCommon.
// Nothing checks for a path added twice.
std::vector<Entry> kitBundle()
{
    std::vector<Entry> entries;
    auto add = [&](const QString& path, std::function<QImage()> draw) {
        // The empty last field marks the entry as a picture for writeBundle.
        entries.push_back({path, std::move(draw), {}});
    };
    auto addCommon = [&](const QString& path) { add(path, commonPicture(path)); };

    add("/icons/information", [] { return badge(50, kBlue, informationGlyph); });
    add("/icons/warning", [] { return warningTriangle(50, QColor(0xF5, 0xB4, 0x00)); });
    add("/icons/critical", [] { return badge(50, QColor(0xD6, 0x2D, 0x20), exclamationGlyph); });
    add("/icons/confirmation", [] { return badge(50, QColor(0x3A, 0xA6, 0x55), checkGlyph); });
    add("/icons/forbidden", [] { return badge(50, QColor(0xD6, 0x2D, 0x20), minusGlyph); });
    add("/icons/window-icon", [] { return logo(64, kBlue, kWhite); });
    add("/icons/icon16x16", smallApplicationIcon);
    add("/icons/icon16x16-connected", [] { return logo(16, QColor(0x3A, 0xA6, 0x55), kWhite); });
    add("/icons/icon16x16-disconnected", [] { return logo(16, kGrey, kDark); });
    add("/icons/preloader", preloader);
    add("/icons/tavix", [] { return wordmark(64, 24, kBlue); });
    for (const QString& name : QStringList{"help", "about", "feedback", "settings"})
        for (const QString& path : expand("/icons/" + name, {"", "-hover", "-active"}))
            addCommon(path);
    for (const QString& path :
         QStringList{"/icons/dropdown-arrow", "/icons/dropdown-arrow-hover", "/icons/dropdown-arrow-disabled",
                     "/icons/spinbox-up", "/icons/spinbox-down", "/icons/spinbox-up-disabled",
                     "/icons/spinbox-down-disabled", "/icons/up-arrow", "/icons/down-arrow", "/icons/left-arrow",
                     "/icons/right-arrow", "/icons/simple-arrow", "/icons/loader", "/icons/logo", "/icons/vorda-logo"})
        addCommon(path);

    for (const QString& path :
         expand("/buttons/button", {"", "-hover", "-pressed", "-disabled"}) +
             expand("/buttons/primary-button", {"", "-hover", "-pressed", "-disabled"}) +
             expand("/buttons/menu-button", {"", "-hover", "-pressed", "-disabled"}) +
             expand("/buttons/side-navigation", {"", "-hover", "-checked"}) +
             QStringList{"/buttons/spinbox-minus", "/buttons/spinbox-plus", "/buttons/spinbox-minus-disabled",
                         "/buttons/spinbox-plus-disabled", "/buttons/slider-handle", "/buttons/slider-handle-hover",
                         "/buttons/slider-handle-pressed", "/buttons/slider-groove", "/buttons/slider-groove-filled",
                         "/buttons/scroll-button", "/buttons/scroll-button-hover", "/buttons/v-handler",
                         "/buttons/h-handler", "/buttons/window-thumbnail", "/buttons/window-thumbnail-hover",
                         "/buttons/window-thumbnail-selected", "/buttons/window-thumb",
                         "/buttons/window-thumb-disabled"})
        addCommon(path);
    // The info button shows only its icon.
    add("/buttons/transparent-button", [] { return canvas(40, 40); });
    add("/buttons/header-minimize", [] { return sprite(45, QColor(0, 0, 0, 0), minusGlyph); });
    add("/buttons/header-maximize", [] { return sprite(45, QColor(0, 0, 0, 0), squareGlyph); });
    add("/buttons/header-restore", [] { return sprite(45, QColor(0, 0, 0, 0), doubleSquareGlyph); });
    add("/buttons/header-close", [] { return sprite(45, QColor(0, 0, 0, 0), crossGlyph); });
    add("/buttons/close-modal", [] { return sprite(45, QColor(0, 0, 0, 0), crossGlyph); });
    for (const QString& path : expand("/buttons/collapse-modal", {"", "-hover", "-pressed"})) {
        // The state is worked out now and copied into the lambda. The whole path can be passed,
        // since just its ending counts.
        const State state = stateOfName(path);
        add(path, [state] {
            QImage image = canvas(31, 18);
            QPainter p(&image);
            prepare(p);
            minusGlyph(p, QRectF(0, 0, 31, 18), stateColor(kDark, state));
            return image;
        });
    }
    for (const QString& path : expand("/buttons/rounded-close", {"", "-hover", "-pressed"})) {
        const State state = stateOfName(path);
        add(path, [state] { return badge(30, stateColor(QColor(0x5A, 0x6B, 0x7C), state), crossGlyph); });
    }
    // The last argument makes the cells round; the grey background carries the state and the dot
    // stays light.
    add("/buttons/radio-button", [] { return sprite(18, QColor(0x8A, 0x8A, 0x8A), dotGlyph, true); });
    add("/buttons/checkbox", checkboxSprite);

    add("/backgrounds/header-bg", [] { return gradientPanel(40, 45, QColor(0x4A, 0x4A, 0x4A), kDark, 5); });
    add("/backgrounds/body-bg", [] { return gradientPanel(60, 60, kWhite, QColor(0xF5, 0xF7, 0xF9), 6); });
    add("/backgrounds/footer-bg",
        [] { return gradientPanel(40, 40, QColor(0xF5, 0xF7, 0xF9), QColor(0xE4, 0xEA, 0xF0)); });
    add("/backgrounds/scrollarea-border",
        [] { return gradientPanel(40, 40, QColor(0xE4, 0xEA, 0xF0), QColor(0xDA, 0xDA, 0xDA)); });
    add("/backgrounds/scrollarea-bg", [] { return gradientPanel(40, 40, kWhite, kWhite); });
    add("/backgrounds/scrollbar",
        [] { return gradientPanel(17, 40, QColor(0xF0, 0xF0, 0xF0), QColor(0xF0, 0xF0, 0xF0)); });
    add("/backgrounds/h-scrollbar",
        [] { return gradientPanel(40, 17, QColor(0xF0, 0xF0, 0xF0), QColor(0xE8, 0xE8, 0xE8)); });
    for (const QString& path : expand("/input/line-edit", {"", "-hover", "-pressed", "-disabled"}))
        addCommon(path);
    add("/form-elements/scrolling-textbox", [] { return gradientPanel(40, 40, kWhite, QColor(0xF5, 0xF7, 0xF9), 3); });
    return entries;
}

// The application's list, built in the same way as kitBundle. It adds the toolbar, the gestures,
// the tutorial and one text entry.
std::vector<Entry> applicationBundle()
{
    std::vector<Entry> entries;
    auto add = [&](const QString& path, std::function<QImage()> draw) {
        entries.push_back({path, std::move(draw), {}});
    };
    auto addCommon = [&](const QString& path) { add(path, commonPicture(path)); };

    const QStringList toolbar{"toolbar-move", "pin",        "unpin",      "keyboard",         "mouse",
                              "windowed",     "borderless", "fullscreen", "scaling",          "1to1",
                              "setup",        "ctr",        "settings",   "toolbar-minimize", "toolbar-close"};
    const QStringList withDisabled{"windowed", "borderless", "fullscreen", "scaling", "1to1"};
    for (const QString& name : toolbar) {
        QStringList variants{"", "-hover", "-active"};
        // Only the tools in withDisabled get a fourth picture, so a tool that can become disabled
        // has to be listed there too.
        if (withDisabled.contains(name))
            variants << "-disabled";
        // The path is copied into the lambda because the loop variable refers to a temporary list
        // that is gone when the picture is drawn. The tools are drawn in white, as opposed to the
        // kDark of the shared icons.
        for (const QString& path : expand("/icons/" + name, variants))
            add(path, [path] { return stateIcon(path.section('/', -1), 40, kWhite); });
    }
    for (const QString& path : expand("/icons/swiftlane", {"", "-active", "-disabled"}))
        add(path, [path] { return stateIcon(path.section('/', -1), 40, kWhite); });
    const QStringList gestures{"1-press", "1-swipe-up", "1-swipe-down", "1-swipe-left", "1-swipe-right",
                               "2-swipe", "3-tap",      "3-press",      "4-press"};
    for (const QString& name : gestures)
        add("/icons/" + name, [name] { return gesturePicture(name, 48, kDark); });
    // The white pictures of the display windows' gesture icons, one for every gesture they name
    // (the swipe in any direction too), small enough for the 80 x 40 icon.
    const QStringList iconGestures{"3-tap",         "1-press",    "3-press",      "4-press", "1-swipe-left",
                                   "1-swipe-right", "1-swipe-up", "1-swipe-down", "1-swipe", "2-swipe"};
    for (const QString& name : iconGestures)
        add("/gestures/" + name + "-white", [name] { return gesturePicture(name, 36, kWhite); });
    for (const QString& path : QStringList{"/icons/up-arrow", "/icons/down-arrow", "/icons/left-arrow",
                                           "/icons/right-arrow", "/icons/up-arrow-dark", "/icons/down-arrow-dark",
                                           "/icons/left-arrow-dark", "/icons/right-arrow-dark", "/icons/simple-arrow",
                                           "/icons/spinbox-up", "/icons/spinbox-down", "/icons/snap", "/icons/loader",
                                           "/icons/warning2", "/icons/help-light", "/icons/logo", "/icons/vorda"})
        addCommon(path);

    for (const QString& path :
         QStringList{"/buttons/empty", "/buttons/empty-hover", "/buttons/scroll-button", "/buttons/scroll-button-hover",
                     "/buttons/spinbox-minus", "/buttons/spinbox-plus", "/buttons/spinbox-bg"} +
             expand("/buttons/side-navigation", {"", "-hover", "-checked"}) +
             expand("/buttons/disconnect", {"", "-hover", "-pressed", "-disabled"}) +
             QStringList{"/buttons/slider-handle", "/buttons/slider-handle-hover", "/buttons/slider-groove",
                         "/buttons/slider-groove-filled", "/buttons/v-handler", "/buttons/h-handler"} +
             expand("/buttons/gesture-edit", {"", "-hover"}) + expand("/buttons/gesture-erase", {"", "-hover"}) +
             expand("/buttons/window-thumbnail", {"", "-hover", "-selected"}) +
             expand("/buttons/header-button-container", {"", "-hover"}) +
             expand("/buttons/image-quality", {"", "-hover", "-active"}) + expand("/buttons/expand", {"", "-hover"}) +
             expand("/buttons/breadcrombie", {"", "-active"}))
        addCommon(path);
    add("/buttons/handler-arrow-up", [] { return sprite(12, QColor(0, 0, 0, 0), arrowGlyph(270)); });
    add("/buttons/handler-arrow-down", [] { return sprite(12, QColor(0, 0, 0, 0), arrowGlyph(90)); });
    add("/buttons/tutorial-arrow-left", [] { return sprite(40, kBlue, arrowGlyph(180), true); });
    add("/buttons/tutorial-arrow-right", [] { return sprite(40, kBlue, arrowGlyph(0), true); });
    add("/buttons/tutorial-close", [] { return sprite(40, QColor(0, 0, 0, 0), crossGlyph); });

    const QStringList backgrounds{"panel",
                                  "panel-dark",
                                  "header",
                                  "menu",
                                  "menu-hover",
                                  "footer",
                                  "footer-dark",
                                  "quality-slider",
                                  "scrollbar",
                                  "scrollbar-handle",
                                  "h-scrollbar",
                                  "window-border",
                                  "window-border-active",
                                  "display-window-settings"};
    for (const QString& name : backgrounds)
        add("/background/" + name, [name] {
            // Decides between a dark and a light panel by name: "panel-dark", "header" and
            // "window-border" are dark, while "menu-hover" and "display-window-settings" are
            // light, because "menu" has to match exactly and "window" has to come first.
            const bool dark = name.contains("dark") || name == "header" || name == "menu" || name.startsWith("window");
            return gradientPanel(40, 40, dark ? QColor(0x4A, 0x4A, 0x4A) : kWhite,
                                 dark ? kDark : QColor(0xF0, 0xF2, 0xF4), 4);
        });
    add("/background/quality-tooltip", [] {
        // A speech bubble whose tip points down at the slider handle.
        QImage image = canvas(50, 44);
        QPainter p(&image);
        prepare(p);
        p.setBrush(QColor(0x2E, 0x2E, 0x2E));
        p.drawRoundedRect(QRectF(0, 0, 50, 34), 5, 5);
        QPainterPath tip;
        // The tip's upper edge lies on the bubble's lower edge at y = 34, and both use the same
        // brush, so they read as one shape. It ends at 43, just inside the height of 44.
        tip.moveTo(18, 34);
        tip.lineTo(25, 43);
        tip.lineTo(32, 34);
        tip.closeSubpath();
        p.drawPath(tip);
        return image;
    });
    add("/background/virtualMouseTutorialImage", virtualMouseTutorialPicture);
    for (const QString& name : gestures)
        add("/gestures/" + name, [name] { return gesturePicture(name, 96, kWhite); });
    for (int slide = 1; slide <= 4; ++slide)
        add(QString("/tutorial/gestures/slide%1").arg(slide, 2, 10, QChar('0')),
            [slide] { return slidePicture(slide); });
    for (const QString& path :
         QStringList{"/input/line-edit", "/input/slider-groove", "/input/slider-handle", "/input/slider-handle-hover"})
        addCommon(path);
    // The one entry with text: draw stays empty and writeBundle saves the text as a .qss file. The
    // addresses in it are the aliases of this bundle, without extension, so renaming one of those
    // pictures means changing the text as well.
    entries.push_back({"/stylesheets/qtoolbar",
                       {},
                       "QToolBar{background-image:url(:/background/header); border:0px;}\n"
                       "QToolButton#imageQuality{background-image:url(:/buttons/image-quality);}\n"
                       "QToolButton#imageQuality:hover{background-image:url(:/buttons/image-quality-hover);}\n"
                       "QToolButton#imageQuality:pressed{background-image:url(:/buttons/image-quality-active);}\n"});
    add("/logo/tavix", [] { return wordmark(120, 40, kBlue); });
    return entries;
}

// Writes the pictures first and the resource file last, and stops at the first failure. The files
// written until then stay in place, but a failed run writes no new resource file.
bool writeBundle(const QString& folder, const QString& subfolder, const QString& qrcName,
                 const std::vector<Entry>& entries)
{
    QString qrc;
    QTextStream out(&qrc);
    out << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const Entry& entry : entries) {
        // For the kit, "/icons/help-hover" becomes "kit/icons/help-hover.png". The path is
        // relative to the folder because the resource file lies there and its entries are resolved
        // from its own place.
        const QString relative = subfolder + entry.path + (entry.text.isEmpty() ? ".png" : ".qss");
        const QString file = folder + "/" + relative;
        // The result is not checked here; if the folder cannot be made, the save or the open below
        // fails and reports it.
        QDir().mkpath(QFileInfo(file).path());
        if (entry.text.isEmpty()) {
            if (!entry.draw().save(file, "PNG")) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(file));
                return false;
            }
        } else {
            QFile text(file);
            if (!text.open(QIODevice::WriteOnly) || text.write(entry.text.toUtf8()) < 0) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(file));
                return false;
            }
        }
        // The alias drops the leading slash, which the prefix supplies, and the extension, so the
        // picture is reached as ":/icons/help-hover". Names go into the XML unescaped, so they
        // must not contain characters such as an ampersand or an angle bracket.
        out << "  <file alias=\"" << entry.path.mid(1) << "\">" << relative << "</file>\n";
    }
    out << "</qresource>\n</RCC>\n";
    // The stream buffers its output, so without the flush the string could lack its end when it is
    // written below.
    out.flush();
    QFile qrcFile(folder + "/" + qrcName);
    if (!qrcFile.open(QIODevice::WriteOnly) || qrcFile.write(qrc.toUtf8()) < 0) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(qrcFile.fileName()));
        return false;
    }
    return true;
}

} // namespace

// Takes two folders: one for the bundles and one that receives the small icon as a file of its
// own. It returns 2 for a wrong number of arguments, 1 when something could not be written and 0
// on success, so a build step can stop on failure. No application object is created, which is
// enough for painting shapes on a QImage.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <bundle folder> <program resource folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The kit's bundle is attempted only after the application's has been written; writeBundle has
    // already reported the reason for a failure.
    const bool written = writeBundle(folder, "app", "Application.qrc", applicationBundle()) &&
                         writeBundle(folder, "kit", "Resources.qrc", kitBundle());
    if (!written) {
        return 1;
    }
    const QString programFolder = QString::fromLocal8Bit(argv[2]);
    const QString icon = programFolder + "/icon16x16.png";
    // The folder is made first, since saving a picture does not create missing folders.
    if (!QDir().mkpath(programFolder) || !smallApplicationIcon().save(icon, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(icon));
        return 1;
    }
    return 0;
}
