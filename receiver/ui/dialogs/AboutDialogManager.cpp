/*
 * Fills the form once, in the constructor, from the ReceiverProgramInfo singleton, then serves the
 * two buttons through one helper, textWindow. Each slot gets its viewer from the helper, loads the
 * text, sets the size and shows it. The viewers are held in QPointers, which turn null when a
 * viewer is destroyed, so the helper, hideEvent and the destructor can tell whether one exists.
 */
#include "receiver/ui/dialogs/AboutDialogManager.h"

#include "receiver/shell/ReceiverProgramInfo.h"
#include "utilities/HelpViewer/TextViewer.h"

#include <QHideEvent>
#include <QIcon>
#include <QPixmap>
#include <QTextBrowser>

namespace Receiver {

namespace {

const QSize kTextWindowSize(520, 500);
const QSize kLogoSize(150, 150);

} // namespace

AboutDialogManager::AboutDialogManager(QWidget* parent, const QString& title, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(title);
    setWindowTitle(title);
    setModal(modal);
    m_ui.setupUi(this);

    ReceiverProgramInfo* info = ReceiverProgramInfo::Instance();
    if (const QPixmap* icon = info->getIcon())
        setWindowIcon(QIcon(*icon));
    m_ui.appName->setText(info->getProductName());
    // Scaling keeps the proportions inside the 150 x 150 box: a 300 x 200 logo becomes 150 x 100.
    // With no logo the label keeps what the form gave it.
    if (const QPixmap* logo = info->getLogo(); logo != nullptr && !logo->isNull())
        m_ui.appIcon->setPixmap(logo->scaled(kLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_ui.description->setText(info->getReceiverVersion() + "\n" + tr("Build Date:") + " " + info->getDateCode() +
                              "\n\n" + info->getCopyright());

    connect(m_ui.licensePB, &QPushButton::clicked, this, &AboutDialogManager::slotDisplayLicense);
    connect(m_ui.privacyPB, &QPushButton::clicked, this, &AboutDialogManager::slotDisplayPrivacy);
}

// Deleting a viewer takes it out of this dialog's children, so QWidget's destructor does not
// delete it again. A viewer that was not opened is null, and deleting null does nothing.
AboutDialogManager::~AboutDialogManager()
{
    delete m_license.data();
    delete m_privacy.data();
}

// Takes the member by reference, so that a viewer made here is stored in it and found by the next
// call.
Utilities::TextViewer* AboutDialogManager::textWindow(QPointer<Utilities::TextViewer>& window)
{
    if (!window) {
        window = new Utilities::TextViewer(this);
        // Qt::Window makes the viewer a top-level window although the dialog is its parent;
        // without it the viewer would be drawn inside the dialog. Setting flags hides a widget, so
        // it is done at creation and the slots call show() afterwards.
        window->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                               Qt::WindowCloseButtonHint);
    }
    return window;
}

void AboutDialogManager::slotDisplayLicense()
{
    Utilities::TextViewer* window = textWindow(m_license);
    window->browser()->setPlainText(ReceiverProgramInfo::Instance()->getLicense());
    window->resize(kTextWindowSize);
    window->show();
}

void AboutDialogManager::slotDisplayPrivacy()
{
    Utilities::TextViewer* window = textWindow(m_privacy);
    window->setHtml(ReceiverProgramInfo::Instance()->getPrivacyStatement());
    window->resize(kTextWindowSize);
    window->show();
}

void AboutDialogManager::hideEvent(QHideEvent* event)
{
    if (m_license)
        m_license->close();
    if (m_privacy)
        m_privacy->close();
    QDialog::hideEvent(event);
}

} // namespace Receiver
