#pragma once

#include "receiver/ui/dialogs/Ui_AboutDialog.h"
#include "utilities/HelpViewer/TextViewer.h"

#include <QDialog>
#include <QPointer>

namespace Receiver {

// The About dialog: product logo, name, version, build date and copyright, with buttons that
// open the licence (plain text) and the privacy statement (HTML) in text windows of their own,
// each made once and reloaded on every opening. Hiding the dialog closes both. The program
// information comes from ReceiverProgramInfo. UI thread only.
class AboutDialogManager : public QDialog {
    Q_OBJECT
public:
    AboutDialogManager(QWidget* parent, const QString& title, bool modal, Qt::WindowFlags flags);
    ~AboutDialogManager() override;

    const Ui_AboutDialog& form() const { return m_ui; }
    // The text windows, null until first opened.
    Utilities::TextViewer* licenseWindow() const { return m_license; }
    Utilities::TextViewer* privacyWindow() const { return m_privacy; }

public slots:
    void slotDisplayLicense();
    void slotDisplayPrivacy();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    Utilities::TextViewer* textWindow(QPointer<Utilities::TextViewer>& window);

    Ui_AboutDialog m_ui;
    QPointer<Utilities::TextViewer> m_license;
    QPointer<Utilities::TextViewer> m_privacy;
};

} // namespace Receiver
