#include "LogfileViewer.h"

#include "receiver/globals/Globals.h"
#include "receiver/shell/LoggingManager.h"
#include "receiver/shell/ReceiverProgramInfo.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Log/LogStream.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QTextEdit>
#include <QTextStream>

namespace Receiver {

LogfileViewer* LogfileViewer::s_instance = nullptr;
std::mutex LogfileViewer::s_mutex;

LogfileViewer* LogfileViewer::Instance()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_instance == nullptr) {
        s_instance = new LogfileViewer();
    }
    return s_instance;
}

LogfileViewer::LogfileViewer()
    : QWidget(nullptr, Qt::Window), m_text(new QTextEdit(this)), m_layout(new QHBoxLayout(this))
{
    if (QPixmap* icon = ReceiverProgramInfo::Instance()->getIcon()) {
        setWindowIcon(QIcon(*icon));
    }
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QTextEdit::NoWrap);
    m_text->setFont(QFont(QStringLiteral("Courier"), 10));
    m_layout->addWidget(m_text);
    resize(600, 400);
    setMinimumSize(600, 400);
}

QString LogfileViewer::text() const
{
    return m_text->toPlainText();
}

void LogfileViewer::slotSetLogfilePath(const QString& path)
{
    m_path = path;
    loadLogfile();
    setWindowTitle(tr("Log file: ") + path);
}

void LogfileViewer::slotReloadLogfile()
{
    loadLogfile();
}

void LogfileViewer::slotShowLogfileViewer()
{
    if (!Globals::isShowGuiDialogs) {
        return;
    }
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
}

void LogfileViewer::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit signalViewerClosed();
}

void LogfileViewer::loadLogfile()
{
    if (m_path.isEmpty()) {
        return;
    }
    // Any name can be typed into the path field: a FIFO or a device would block the UI thread or
    // never end, so only regular files (links followed) are read.
    if (!QFileInfo(m_path).isFile()) {
        LOG_WARN("Log viewer: \"" << m_path.toStdString() << "\" is not a regular file; it is not shown");
        return;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const qint64 size = file.size();
    QString notice;
    if (size > kMaxShownBytes) {
        // The newest lines are at the end; they are the ones kept.
        file.seek(size - kMaxShownBytes);
        notice = tr("[This file holds %1 bytes; only its last %2 are shown.]\n").arg(size).arg(kMaxShownBytes);
        LOG_INFO("Log viewer: \"" << m_path.toStdString() << "\" holds " << size << " bytes; the last "
                                  << kMaxShownBytes << " are shown");
    }
    // The file may grow while it is read; the read itself is bounded.
    const QByteArray bytes = file.read(kMaxShownBytes);
    file.close();
    QTextStream stream(bytes);
    m_text->setPlainText(notice + stream.readAll());
}

bool LogfileViewer::clearLogFile()
{
    std::string name;
    try {
        name = PropertiesGlobalAccessor::Properties()->getPropertyValue("Log.Filename");
    } catch (const std::exception&) {
        name.clear();
    }
    if (!LoggingManager::isInsideLogFolder(name)) {
        LOG_WARN("Clear Log: the log file \"" << name << "\" is not inside the log folder " << Globals::LOG_PATH
                                              << "; it is left as it is");
        return false;
    }
    LoggingManager* manager = LoggingManager::Instance();
    manager->enableFileLogger(false);
    const QString path = QString::fromStdString(name);
    QFile::remove(path);
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) {
        QTextStream stream(&file);
        stream << QString();
        stream.flush();
    }
    file.resize(0);
    file.close();
    manager->loadProperties();
    return true;
}

} // namespace Receiver
