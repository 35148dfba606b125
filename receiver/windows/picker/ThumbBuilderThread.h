#pragma once

#include <QImage>
#include <QSize>
#include <QThread>

#include <memory>
#include <mutex>

class QObject;

namespace Utilities {
class Bitmap;
}

namespace Receiver {

// Builds one thumbnail picture on a thread of its own: a copy of the session's picture scaled to
// the thumbnail size current when the thread was made, then ThumbBuilderDone posted to the
// thumbnail. The picture is a QImage: pixmaps belong to the UI thread, which makes one from it.
// The session's picture is read without a lock, as the display is being drawn.
class ThumbBuilderThread : public QThread {
    Q_OBJECT
public:
    ThumbBuilderThread(QObject* thumb, std::shared_ptr<Utilities::Bitmap> picture);
    ~ThumbBuilderThread() override;

    // The built picture; read by the thumbnail once ThumbBuilderDone has arrived.
    QImage takeImage();
    // The thumbnail goes away: once this returns, nothing is posted to it.
    void abandon();

    // The thumbnail of a 32-bit bitmap at size (an empty image for none or another depth).
    static QImage buildImage(Utilities::Bitmap* picture, QSize size);

protected:
    void run() override;

private:
    std::mutex m_targetLock;
    QObject* m_target;
    std::shared_ptr<Utilities::Bitmap> m_picture;
    QSize m_size;
    QImage m_image;
};

} // namespace Receiver
