#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>
#include <string>

class QShowEvent;
class QTextEdit;
class Ui_CertificatePrompt;

namespace Utilities {
class ICertificateDialog;
}

namespace Security {

// The sender certificate prompt: findings, the certificate's description and the answers. exec()
// gives 1 for Yes (accept this once), 2 for "Always Accept", 0 for No ("Close" once accepting is
// disabled) and for the window's close or Escape; userSelectedOption() tells the answers from the
// close. Everything that comes from the certificate is shown as text, never as markup. UI thread.
class CertificatePromptDialog : public QDialog {
    Q_OBJECT

public:
    enum Answer { Deny = 0, AcceptOnce = 1, AcceptAlways = 2 };

    explicit CertificatePromptDialog(QWidget* parent = nullptr);
    ~CertificatePromptDialog() override;

    // The certificate in PEM form; makes the platform panel that "More Details" opens.
    void setCertificate(const QString& pemText);
    void populateErrors(const QStringList& errors);
    void populateCertInfo(const QStringList& lines, const QString& address, const QString& fingerprint);
    void setPromptText(const QString& text);
    void disableCertificateAccept();
    bool userSelectedOption() const { return m_selected; }

    // The HTML the dialog writes for a list: the lines, "<br>" between them, then the items as a
    // bullet list; every line and item escaped.
    static QString htmlList(const QStringList& items, const QStringList& lines);
    // The text edit's content height: margins, document height and one pixel.
    static int contentHeight(QTextEdit* edit);

    Ui_CertificatePrompt& form() const { return *m_form; }

signals:
    void signalOpenUserGuide();

public slots:
    void expand();
    void yesNoButtonSlot();
    void alwaysButtonSlot();
    void detailsButtonSlot();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The height the laid-out form asks for with its texts as they are now.
    int laidOutHeight() const;

    std::unique_ptr<Ui_CertificatePrompt> m_form;
    QString m_certificate;
    bool m_selected = false;
    std::shared_ptr<Utilities::ICertificateDialog> m_panel;
};

} // namespace Security
