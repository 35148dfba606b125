#pragma once

#include "receiver/clipboard/AsyncOperationThread.h"
#include "receiver/clipboard/ClipboardJoiner.h"
#include "receiver/clipboard/IClipboard.h"

#include <QClipboard>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The endpoint of this machine's clipboard, through QClipboard on the UI thread. Text only:
// a local copy of text announces the supported formats ("13" and "1", or "1" without the
// UTF-16LE codec); a render request reads the clipboard on the UI thread and hands the converted
// text over; a sender's announcement is fetched at once, joined and written to the clipboard
// without being announced back.
//
// The X11 PRIMARY selection is treated as absent, as on the Mac: only the Clipboard mode is
// watched, read and written.
//
// Threads: the UI thread for everything that touches QClipboard (posted events, the change
// slot); the hub calls update, render and setData on other endpoints' threads, and they only
// post, queue or join. Owned by std::shared_ptr (create).
namespace OrvClipboard {

class LocalQtClipboard : public QObject, public IClipboard, public std::enable_shared_from_this<LocalQtClipboard> {
    Q_OBJECT

public:
    static std::shared_ptr<LocalQtClipboard> create();
    ~LocalQtClipboard() override;

    void update(const std::vector<std::string>& types) override;
    void setData(const ClipboardData& data) override;
    void render(const std::string& type) override;
    void setFilter(const std::string& filter) override;
    const std::string& getId() override { return m_id; }
    void stop() override;
    void lock() override {}
    void unlock() override {}
    bool isClipboardEnabled() const override { return m_enabled; }
    void setClipboardEnabled(bool enabled) override;
    std::string getProxyString() const override { return std::string(); }
    void setProxyString(const std::string&) override {}

    // The largest content a sender's first chunk may announce (ClipboardJoiner's default).
    void setMaxContentBytes(std::size_t maxContentBytes);
    const std::vector<std::string>& supportedFormats() const { return m_supportedFormats; }
    const std::string& formatFilter() const { return m_formatFilter; }

public slots:
    void slotChanged(QClipboard::Mode mode);
    void slotDataChanged();
    void slotSelectionChanged();

protected:
    void customEvent(QEvent* event) override;

private:
    LocalQtClipboard();

    void setupClipboardFormats();
    void connectSignalsAndSlots();
    void disconnectSignalsAndSlots();
    void localClipboardDataChanged();
    void notifyNewClipboardTextDataAvailable();
    void retrieveClipboardData(const std::string& format);
    void sendClipboardData(ClipboardData&& data);
    void sendClipboardTextData(const std::string& format, const QString& text);
    void doLocalClipboardDataRequestEvent(const std::string& format);
    void doLocalClipboardPostTextDataEvent(const QString& text);

    const std::string m_id = "Local clipboard";
    std::string m_formatFilter;
    // The format last asked for, in which received bytes are read; guarded by m_joinMutex, as
    // update and setData arrive under different hub locks.
    std::string m_requestedFormat;
    std::mutex m_joinMutex;
    std::atomic<bool> m_enabled{false};
    std::vector<std::string> m_supportedFormats;
    // Reset by update and filled by setData; guarded by m_joinMutex.
    ClipboardJoiner m_joiner;
    QMetaObject::Connection m_changedConnection;
    std::shared_ptr<AsyncOperationThread> m_thread;
};

} // namespace OrvClipboard
