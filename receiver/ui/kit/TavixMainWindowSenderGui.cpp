#include "receiver/ui/kit/TavixMainWindowSenderGui.h"

#include "receiver/ui/kit/TavixMainHeader.h"

#include <QCloseEvent>
#include <QVariant>

const QSize TavixMainWindowSenderGui::HEADER_SIZE(299, 40);

TavixMainWindowSenderGui::TavixMainWindowSenderGui()
{
    prepareTitlebar();
}

void TavixMainWindowSenderGui::prepareTitlebar()
{
    connect(closePB, &QPushButton::clicked, this, &TavixMainWindow::onCloseButton, Qt::UniqueConnection);
    connect(minimizePB, &QPushButton::clicked, this, &TavixMainWindow::onMinimizeButton, Qt::UniqueConnection);
    minimizePB->hide();
    maximizePB->hide();
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setHeader(mainHeader());
    showHeader();
}

void TavixMainWindowSenderGui::showHeader()
{
    header->setFixedHeight(HEADER_SIZE.height());
    header->resize(HEADER_SIZE);
}

void TavixMainWindowSenderGui::showMinimizeAndCloseButtons()
{
    minimizePB->show();
    closePB->show();
}

void TavixMainWindowSenderGui::showCloseButton()
{
    closePB->show();
}

void TavixMainWindowSenderGui::showCloseButtonAndPutWindowOnTop()
{
    closePB->show();
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint);
}

void TavixMainWindowSenderGui::setCollabAppearance()
{
    header->setProperty("css", "modal-header");
    closePB->setProperty("css", "collapse-modal");
    closePB->setToolTip(tr("Hide window"));
    minimizePB->hide();
    mainHeader()->title->setProperty("css", "modal-title");
    mainHeader()->resize(HEADER_SIZE.width(), mainHeader()->height());
    centralWidget()->setStyleSheet(centralWidget()->styleSheet());
    setStyleSheet(styleSheet());
    // Without its own title rule the header's title takes the modal title's look.
    const QString own = mainHeader()->styleSheet();
    const int title = own.indexOf(QStringLiteral("#title"));
    if (title >= 0)
        mainHeader()->setStyleSheet(own.left(title));
    adjustCloseButtonPosition();
}

void TavixMainWindowSenderGui::adjustCloseButtonPosition()
{
    QMargins margins = headerLayout->contentsMargins();
    margins.setRight(margins.right() + 10);
    headerLayout->setContentsMargins(margins);
}

void TavixMainWindowSenderGui::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}
