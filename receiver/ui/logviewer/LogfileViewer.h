#pragma once

#include <QString>
#include <QWidget>

#include <mutex>
#include <string>

class QCloseEvent;
class QHBoxLayout;
class QTextEdit;

namespace Receiver {

// The window of the Logging page's View Log: the log file (at most kMaxShownBytes of it; only
// regular files), read-only, reloaded whenever the logging settings change. One per process, made on first use, kept
// until the process ends; closing only hides it. Also the page's Clear Log (clearLogFile). UI thread.
class LogfileViewer : public QWidget {
    Q_OBJECT
public:
    // The most of a file shown: above the log's own default size limit, far below what would
    // stall the text area. A larger file shows its last kMaxShownBytes behind a line that says so.
    static constexpr qint64 kMaxShownBytes = qint64{8} << 20;

    static LogfileViewer* Instance();

    QString logfilePath() const { return m_path; }
    QString text() const;

    // Clear Log: empties the file named by "Log.Filename" and restarts the logger from the
    // settings. Only a file inside the log folder is touched: a name elsewhere (a setting may name
    // any path, a link may lead anywhere) is left alone with a WARN line, and false is returned.
    static bool clearLogFile();

signals:
    void signalViewerClosed();

public slots:
    void slotShowLogfileViewer();
    void slotSetLogfilePath(const QString& path);
    void slotReloadLogfile();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    LogfileViewer();
    void loadLogfile();

    QString m_path;
    QTextEdit* m_text;
    QHBoxLayout* m_layout;

    static LogfileViewer* s_instance;
    static std::mutex s_mutex;
};

} // namespace Receiver
