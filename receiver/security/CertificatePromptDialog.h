#pragma once

#include <QDialog>
#include <QStringList>

#include <string>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace Security {

// The sender certificate prompt: the findings, the leaf's details and the answers "Deny" (result
// 0), "Accept Once" (1) and "Accept Always" (2); with accepting disabled only "Close". UI thread.
class CertificatePromptDialog : public QDialog {
    Q_OBJECT

public:
    enum Answer { Deny = 0, AcceptOnce = 1, AcceptAlways = 2 };

    explicit CertificatePromptDialog(QWidget* parent = nullptr);

    void setCertificate(const std::string& pemText);
    void populateErrors(const QStringList& errors);
    void populateCertInfo(const QStringList& lines, const QString& address, const QString& fingerprint);
    void setPromptText(const std::string& text);
    void disableCertificateAccept();
    // True when the user pressed one of the answers (not the window's close or Escape).
    bool userSelectedOption() const { return m_selected; }

signals:
    void signalOpenUserGuide();

private:
    void answer(int result);

    QLabel* m_prompt;
    QLabel* m_address;
    QLabel* m_fingerprint;
    QListWidget* m_errors;
    QTreeWidget* m_details;
    QPushButton* m_deny;
    QPushButton* m_acceptOnce;
    QPushButton* m_acceptAlways;
    QPushButton* m_close;
    QPushButton* m_showCertificate;
    std::string m_pemText;
    bool m_selected = false;
};

} // namespace Security
