#include "ZqMainUI.h"

#include "receiver/director/IUiDirector.h"

#include "utilities/Log/LogStream.h"

#include <QPushButton>

namespace Receiver {

ZqMainUI::ZqMainUI(IUiDirector* director, TavixMainWindow* window, Qt::WindowFlags flags)
    : ControlForm(window, flags), m_director(director)
{
    setObjectName("ZqMainUI");
}

ZqMainUI::~ZqMainUI() = default;

void ZqMainUI::interactionEnabled(bool enabled)
{
    for (QPushButton* button : {homePB, helpPB, feedbackPB, aboutPB, optionsPB}) {
        button->setEnabled(enabled);
    }
}

void ZqMainUI::slotConnectToSender()
{
    const QString host = inputComboBox->currentText().trimmed();
    LOG_DEBUG("ZqMainUI::slotConnectToSender - host \"" << host.toStdString() << "\"");
    if (m_director != nullptr) {
        m_director->connectToSender(host.toStdString());
    }
}

void ZqMainUI::slotConnectAll()
{
    if (m_director != nullptr) {
        m_director->connectAll();
    }
}

void ZqMainUI::slotDisconnectAll()
{
    if (m_director != nullptr) {
        m_director->disconnectAll();
    }
}

void ZqMainUI::slotHelp()
{
    LOG_DEBUG("ZqMainUI::slotHelp");
}

void ZqMainUI::slotFeedback()
{
    LOG_DEBUG("ZqMainUI::slotFeedback");
}

} // namespace Receiver
