/*
 * Supplies the receiver's name, texts and pictures, resolving file names against a folder that is
 * either given at construction or asked of Qt on each use. The licence is read from disk on every
 * call, while a picture is decoded once and then handed out through an atomic pointer. The shared
 * object and the pictures follow the same scheme: a lock-free acquire load first, then a second
 * look under a mutex before anything is created.
 */
#include "ReceiverProgramInfo.h"

#include "receiver/globals/Globals.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTextCodec>

namespace Receiver {

std::atomic<ReceiverProgramInfo*> ReceiverProgramInfo::s_instance{nullptr};
std::mutex ReceiverProgramInfo::s_instanceMutex;
// Static, so one lock covers the first load of all three pictures in every object; a picture
// already cached is returned without it.
std::mutex ReceiverProgramInfo::m_mutex;

ReceiverProgramInfo* ReceiverProgramInfo::Instance()
{
    ReceiverProgramInfo* existing = s_instance.load(std::memory_order_acquire);
    if (existing != nullptr) {
        return existing;
    }
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    // Another thread may have created the object while this one waited for the lock; the mutex
    // already orders that store, so a relaxed load is enough.
    existing = s_instance.load(std::memory_order_relaxed);
    if (existing == nullptr) {
        existing = new ReceiverProgramInfo();
        s_instance.store(existing, std::memory_order_release);
    }
    return existing;
}

ReceiverProgramInfo::ReceiverProgramInfo(QString applicationFolder) : m_applicationFolder(std::move(applicationFolder))
{
}

ReceiverProgramInfo::~ReceiverProgramInfo()
{
    ReceiverProgramInfo* self = this;
    // Clears the shared pointer only if it refers to this object, so destroying a separately
    // constructed one leaves the shared one registered.
    s_instance.compare_exchange_strong(self, nullptr);
    delete m_logo.load();
    delete m_icon.load();
    delete m_splash.load();
}

QString ReceiverProgramInfo::getProductName() const
{
    return ProgramInfo::getProductName() + QStringLiteral(" Receiver");
}

QString ReceiverProgramInfo::folder() const
{
    return m_applicationFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_applicationFolder;
}

QString ReceiverProgramInfo::getLicense() const
{
    return getText(QString::fromStdString(Globals::EULA_PATH) + QStringLiteral("LICENSE.txt"), "UTF-8");
}

QString ReceiverProgramInfo::getText(const QString& relativeName, const char* codec) const
{
    // No separator is inserted, so relativeName must bring its own leading slash when the folder
    // does not end in one.
    QFile file(folder() + relativeName);
    QTextCodec* decoder = QTextCodec::codecForName(codec);
    // An unknown codec name gives the same message as a file that cannot be opened.
    if (!file.open(QIODevice::ReadOnly) || decoder == nullptr) {
        return QStringLiteral("Could not find file: ") + relativeName;
    }
    return decoder->toUnicode(file.readAll());
}

QString ReceiverProgramInfo::getPrivacyStatement() const
{
    return QStringLiteral(
        "The Receiver sends the sender only what a remote session needs: your keyboard and mouse input, "
        "the clipboard text and audio you choose to share, and the credentials you enter to log in. It "
        "keeps a log file on this computer to help solve problems; the log holds no passwords, and "
        "machine identifiers appear in it only when you switch on the DEBUG log level. Nothing is sent "
        "anywhere else.");
}

QPixmap* ReceiverProgramInfo::getLogo()
{
    return picture(m_logo, Globals::RESOURCES_PATH + "vorda-logo-transparent.png", false);
}

QPixmap* ReceiverProgramInfo::getIcon()
{
    return picture(m_icon, Globals::RESOURCES_PATH + "icon16x16.png", false);
}

QPixmap* ReceiverProgramInfo::getSplash()
{
    return picture(m_splash, Globals::RESOURCES_PATH + Globals::SPLASH_IMAGE_FILE, true);
}

QPixmap* ReceiverProgramInfo::picture(std::atomic<QPixmap*>& cache, const std::string& resource, bool asSplash)
{
    QPixmap* existing = cache.load(std::memory_order_acquire);
    if (existing != nullptr) {
        return existing;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    existing = cache.load(std::memory_order_relaxed);
    if (existing == nullptr) {
        QImage image(folder() + QString::fromStdString(resource));
        if (asSplash && !image.isNull()) {
            // Fits the splash inside 600 by 432 without distortion: a 1000 by 500 image becomes
            // 600 by 300.
            image = image.scaled(600, 432, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        // A failed load still yields a non-null pointer to a null pixmap, so the file is not tried
        // again.
        existing = new QPixmap(QPixmap::fromImage(image));
        cache.store(existing, std::memory_order_release);
    }
    return existing;
}

} // namespace Receiver
