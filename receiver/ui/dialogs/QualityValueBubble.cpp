/*
 * Shows, fills and places the label during a drag; the shorter follow works out the pointer's x
 * from the mouse and passes it to the longer one.
 */
#include "receiver/ui/dialogs/QualityValueBubble.h"

#include "utilities/Log/LogStream.h"

#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

namespace Receiver {

QualityValueBubble::QualityValueBubble(QWidget* optionsWidget) : QWidget(optionsWidget)
{
    m_ui.setupUi(this);
    m_ui.qualityValue->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // An explicit hide keeps the bubble from appearing together with its parent.
    hide();
}

void QualityValueBubble::follow(int value, int pointerX, const QSlider* slider, const QScrollArea* page)
{
    show();
    m_ui.qualityValue->setText(QString::number(value));
    const int scrolled = page != nullptr ? page->verticalScrollBar()->value() : 0;
    // The slider's y counts from the top of the scrolled page, so the scroll offset comes off.
    // With y 300, scrolled 120, pointer 200 and width 55, the bubble goes to x 200 - 27 = 173, y
    // 300 - 120 - 40 = 140.
    move(pointerX - width() / 2, slider->y() - scrolled - OFFSET_ABOVE_SLIDER);
}

void QualityValueBubble::follow(int value, const QSlider* slider, const QScrollArea* page)
{
    const QWidget* options = parentWidget();
    const int pointerX = options != nullptr ? options->mapFromGlobal(QCursor::pos()).x() : 0;
    follow(value, pointerX, slider, page);
}

void QualityValueBubble::release(const QSlider* slider)
{
    hide();
    LOG_DEBUG("ZqMainUI::slotQualitySliderReleased - Quality: " << slider->value());
}

} // namespace Receiver
