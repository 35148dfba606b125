#include "ThumbBuilderThread.h"

#include "ThumbBuilderDone.h"
#include "ThumbScaler.h"
#include "WindowThumbWidget.h"

#include "utilities/Bitmap/Bitmap.h"
#include "utilities/Log/LogStream.h"

#include <QCoreApplication>

namespace Receiver {

ThumbBuilderThread::ThumbBuilderThread(QObject* thumb, std::shared_ptr<Utilities::Bitmap> picture)
    : m_target(thumb), m_picture(std::move(picture)),
      m_size(WindowThumbWidget::ThumbWidth, WindowThumbWidget::ThumbHeight)
{
}

ThumbBuilderThread::~ThumbBuilderThread()
{
    wait();
}

QImage ThumbBuilderThread::takeImage()
{
    return std::move(m_image);
}

void ThumbBuilderThread::abandon()
{
    std::lock_guard<std::mutex> lock(m_targetLock);
    m_target = nullptr;
}

QImage ThumbBuilderThread::buildImage(Utilities::Bitmap* picture, QSize size)
{
    if (picture == nullptr) {
        return QImage();
    }
    if (picture->getBitsPerPixel() != 32) {
        LOG_WARN("ThumbBuilderThread: no thumbnail of a picture of " << picture->getBitsPerPixel()
                                                                     << " bits per pixel");
        return QImage();
    }
    const auto bits = picture->getBitmapBits();
    const int width = picture->getWidth();
    // Rows are a stride apart, which may be more than the width.
    const int bytesPerLine = std::max(width, picture->getPixelStride()) * 4;
    return ThumbScaler::scale(bits ? bits->getBits() : nullptr, width, picture->getHeight(), bytesPerLine, size);
}

void ThumbBuilderThread::run()
{
    m_image = buildImage(m_picture.get(), m_size);
    std::lock_guard<std::mutex> lock(m_targetLock);
    if (m_target != nullptr) {
        QCoreApplication::postEvent(m_target, new ThumbBuilderDone());
    }
}

} // namespace Receiver
