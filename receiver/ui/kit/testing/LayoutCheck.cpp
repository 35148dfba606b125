#include "receiver/ui/kit/testing/LayoutCheck.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QWidget>

namespace KitTesting {

namespace {

QString nameOf(const QWidget* widget)
{
    const QString name = widget->objectName();
    return QStringLiteral("%1 \"%2\"")
        .arg(widget->metaObject()->className(), name.isEmpty() ? QStringLiteral("?") : name);
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The first holder (up to the window) that the widget reaches past, or an empty text.
QString outsideHolder(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* holder = widget->parentWidget(); holder != nullptr; holder = holder->parentWidget()) {
        const QRect inHolder(widget->mapTo(holder, QPoint(0, 0)), widget->size());
        if (!holder->rect().contains(inHolder)) {
            return QStringLiteral("%1 at %2,%3 %4 reaches past %5 (%6)")
                .arg(nameOf(widget))
                .arg(inHolder.x())
                .arg(inHolder.y())
                .arg(sizeText(inHolder.size()), nameOf(holder), sizeText(holder->size()));
        }
        if (holder == window) {
            break;
        }
    }
    return QString();
}

QString labelFault(const QLabel* label)
{
    if (label->text().isEmpty() || (label->pixmap() != nullptr && !label->pixmap()->isNull())) {
        return QString();
    }
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height()) {
            return QStringLiteral("%1 needs %2 px of height for its wrapped text, has %3: \"%4\"")
                .arg(nameOf(label))
                .arg(needed)
                .arg(label->height())
                .arg(label->text());
        }
        return QString();
    }
    const int needed = label->minimumSizeHint().width();
    if (needed > label->width()) {
        return QStringLiteral("%1 needs %2 px for its text, has %3: \"%4\"")
            .arg(nameOf(label))
            .arg(needed)
            .arg(label->width())
            .arg(label->text());
    }
    return QString();
}

QString buttonFault(const QAbstractButton* button)
{
    if (button->text().isEmpty()) {
        return QString();
    }
    // A pixel or two below what the style asks for cuts nothing off; a squeezed button loses the
    // edges of its picture and then its text.
    constexpr int kSlack = 2;
    const QSize needed = button->sizeHint();
    if (needed.width() > button->width() + kSlack || needed.height() > button->height() + kSlack) {
        return QStringLiteral("%1 needs %2 for \"%3\", has %4")
            .arg(nameOf(button), sizeText(needed), button->text(), sizeText(button->size()));
    }
    return QString();
}

} // namespace

QStringList layoutFaults(const QWidget* window)
{
    QStringList faults;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        // Nothing of it on the screen: a collapsed holder (the framed window's own title row under
        // a window manager's frame) or a helper kept off the screen.
        if (!widget->isVisible() || widget->visibleRegion().isEmpty()) {
            continue;
        }
        QString fault;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            fault = labelFault(label);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            fault = outsideHolder(button, window);
            if (fault.isEmpty()) {
                fault = buttonFault(button);
            }
        }
        if (!fault.isEmpty()) {
            faults << fault;
        }
    }
    return faults;
}

bool showsSomething(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    if (image.isNull()) {
        return false;
    }
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) {
                return true;
            }
        }
    }
    return false;
}

} // namespace KitTesting
