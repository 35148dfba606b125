#include "receiver/ui/kit/TavixMainHeader.h"

#include <QResizeEvent>

TavixMainHeader::TavixMainHeader(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
}

void TavixMainHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    horizontalLayoutWidget->resize(event->size());
}
