#pragma once

#include "utilities/ProgramInfo.h"

#include <QString>

#include <atomic>
#include <mutex>

class QPixmap;

namespace Receiver {

// The receiver's program information: the product name with " Receiver", the licence text, the
// privacy statement and the three pictures (logo, window icon, splash), read from the resource
// folder beside the executable (its folder + Globals::RESOURCES_PATH or EULA_PATH). Each picture is
// loaded once, on the first caller's thread; a missing or broken file gives a null picture, which
// is kept. Any thread; the pictures need a Qt GUI application.
class ReceiverProgramInfo : public Utilities::ProgramInfo {
public:
    // The process-wide object, created on first use; concurrent first callers get the same one.
    static ReceiverProgramInfo* Instance();

    // applicationFolder stands for the executable's folder; empty means the running executable's
    // (QCoreApplication::applicationDirPath at each use).
    explicit ReceiverProgramInfo(QString applicationFolder = QString());
    ~ReceiverProgramInfo() override;

    QString getProductName() const override;
    QString getLicense() const;
    // The whole file at the executable's folder + relativeName decoded with the codec, or
    // "Could not find file: " + relativeName when it cannot be opened.
    QString getText(const QString& relativeName, const char* codec) const;
    QString getPrivacyStatement() const;

    // Owned by this object; the same pointer on every call.
    QPixmap* getLogo();
    QPixmap* getIcon();
    QPixmap* getSplash();

private:
    QString folder() const;
    QPixmap* picture(std::atomic<QPixmap*>& cache, const std::string& resource, bool asSplash);

    const QString m_applicationFolder;
    std::atomic<QPixmap*> m_logo{nullptr};
    std::atomic<QPixmap*> m_icon{nullptr};
    std::atomic<QPixmap*> m_splash{nullptr};

    static std::atomic<ReceiverProgramInfo*> s_instance;
    static std::mutex s_instanceMutex;
    static std::mutex m_mutex;
};

} // namespace Receiver
