#include "receiver/ui/dialogs/VirtualMouseTutorial.h"

#include "receiver/ui/kit/Theme.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

const char* const VirtualMouseTutorial::SETTING = "Gestures.VirtualMouse.IsTutorialEnabled";

namespace {

void setTutorialEnabled(bool enabled)
{
    UserProperties::set<bool>(VirtualMouseTutorial::SETTING, enabled, Utilities::IProperty::USER_INTERACTION);
}

} // namespace

VirtualMouseTutorial::VirtualMouseTutorial(QWidget* parent) : QWidget(parent)
{
    LOG_DEBUG("VirtualMouseTutorial::ctor");
    m_ui.setupUi(this, Theme::StyleSheet::fontFamily());
    m_ui.VirtualMouseTutorialEnabledCB->setChecked(false);
    connect(m_ui.closePB, &QPushButton::clicked, this, &VirtualMouseTutorial::slotCloseClicked);
    connect(m_ui.okPB, &QPushButton::clicked, this, &VirtualMouseTutorial::slotOkClicked);
    connect(m_ui.VirtualMouseTutorialEnabledCB, &QCheckBox::toggled, this,
            &VirtualMouseTutorial::slotEnableTutorialToggled);
    hide();
}

VirtualMouseTutorial::~VirtualMouseTutorial()
{
    LOG_DEBUG("VirtualMouseTutorial::dtor");
}

void VirtualMouseTutorial::slotOkClicked()
{
    LOG_DEBUG("VirtualMouseTutorial::slotOkClicked");
    emit signalOkClicked();
    hide();
}

void VirtualMouseTutorial::slotCloseClicked()
{
    LOG_DEBUG("VirtualMouseTutorial::slotCloseClicked");
    setTutorialEnabled(true);
    m_ui.VirtualMouseTutorialEnabledCB->setChecked(false);
    emit signalCloseClicked();
    hide();
}

void VirtualMouseTutorial::slotEnableTutorialToggled(bool checked)
{
    LOG_DEBUG("VirtualMouseTutorial::slotEnableTutorialToggled - checked: " << (checked ? 1 : 0));
    setTutorialEnabled(!checked);
}

} // namespace Receiver
