#include "LogfileViewer.h"

#include "receiver/shell/Globals.h"
#include "receiver/shell/LoggingManager.h"
#include "receiver/shell/ReceiverProgramInfo.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Log/LogStream.h"

#include <QCloseEvent>
#include <QFile>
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

LogfileViewer::LogfileViewer() : QWidget(nullptr, Qt::Window), m_text(new QTextEdit(this)), m_layout(new QHBoxLayout(this))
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
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    QTextStream stream(&file);
    m_text->setPlainText(stream.readAll());
    file.close();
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
