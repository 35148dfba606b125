#include "ToolbarExtensionIntf.h"

#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QWidget>

ToolbarExtensionIntf::ToolbarExtensionIntf(QWidget* toolbar) : m_toolbar(toolbar)
{
    if (m_toolbar) {
        m_toolbar->installEventFilter(this);
    }
    fitToolbar();
}

ToolbarExtensionIntf::~ToolbarExtensionIntf()
{
    if (m_toolbar) {
        m_toolbar->removeEventFilter(this);
    }
    // The widgets stay on the toolbar; only the watch on them ends with the domain.
    for (auto& entry : m_groupsByName) {
        if (entry.second.group) {
            entry.second.group->removeEventFilter(this);
        }
        if (entry.second.extension) {
            entry.second.extension->removeEventFilter(this);
        }
    }
}

void ToolbarExtensionIntf::addGroup(QString name, QWidget* group, QWidget* extension)
{
    TELVANE_ASSERT_UI_THREAD();
    if (!m_toolbar || group == nullptr || extension == nullptr) {
        LOG_ERROR("group \"" << name
                             << "\" not added: " << (m_toolbar ? "a widget is missing" : "the toolbar is gone"));
        return;
    }
    auto* marker = m_toolbar->findChild<QWidget*>("separatorMinimizeAndClose");
    auto* row = m_toolbar->findChild<QHBoxLayout*>("horizontalLayout");
    auto* column = m_toolbar->findChild<QVBoxLayout*>("verticalLayout");
    if (row == nullptr || column == nullptr) {
        LOG_ERROR("group \"" << name << "\" not added: the toolbar has no "
                             << (row == nullptr ? "\"horizontalLayout\"" : "\"verticalLayout\""));
        return;
    }
    // With the marker missing the group goes at the end of the row, still behind its separator.
    const int found = marker != nullptr ? row->indexOf(marker) : -1;
    const int index = found >= 0 ? found : row->count();
    row->insertWidget(index, group);
    QLabel* separator = makeSeparator(name);
    group->hide();
    group->installEventFilter(this);
    row->insertWidget(index, separator);

    column->addWidget(extension);
    extension->hide();
    extension->resize(m_toolbar->width() - 2, 50);
    extension->installEventFilter(this);

    ToolbarGroupData data{name, group, extension, separator};
    m_groupsByName[name] = data;
    m_groupsByWidget[group] = data;
    m_groupsByExtension[extension] = data;
    fitToolbar();
}

QLabel* ToolbarExtensionIntf::makeSeparator(const QString& name)
{
    auto* separator = new QLabel(m_toolbar);
    separator->setObjectName(QStringLiteral("separator") + name);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    policy.setVerticalStretch(1);
    policy.setHeightForWidth(separator->sizePolicy().hasHeightForWidth());
    separator->setSizePolicy(policy);
    separator->setMinimumSize(1, 20);
    separator->setMaximumSize(1, 20);
    separator->setLineWidth(0);
    return separator;
}

void ToolbarExtensionIntf::removeGroup(QString name, QWidget* group, QWidget* extension)
{
    TELVANE_ASSERT_UI_THREAD();
    auto found = m_groupsByName.find(name);
    if (found != m_groupsByName.end()) {
        delete found->second.separator.data();
        m_groupsByName.erase(found);
    }
    if (group != nullptr) {
        group->removeEventFilter(this);
        m_groupsByWidget.erase(group);
    }
    if (extension != nullptr) {
        extension->removeEventFilter(this);
        m_groupsByExtension.erase(extension);
    }
    fitToolbar();
}

QWidget* ToolbarExtensionIntf::widget()
{
    return m_toolbar.data();
}

bool ToolbarExtensionIntf::supportsQML()
{
    return false;
}

bool ToolbarExtensionIntf::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_toolbar.data()) {
        handleToolbarEvents(event);
        return false;
    }
    // Copies: a handler may change what the maps hold.
    auto group = m_groupsByWidget.find(watched);
    if (group != m_groupsByWidget.end()) {
        const ToolbarGroupData data = group->second;
        handlePageUpdate(data, event);
        return false;
    }
    auto extension = m_groupsByExtension.find(watched);
    if (extension != m_groupsByExtension.end()) {
        const ToolbarGroupData data = extension->second;
        handleExtUpdate(data, event);
    }
    return false;
}

void ToolbarExtensionIntf::handleToolbarEvents(QEvent* event)
{
    if (event->type() != QEvent::Resize) {
        return;
    }
    const int width = static_cast<QResizeEvent*>(event)->size().width() - 2;
    for (auto& entry : m_groupsByName) {
        if (QWidget* extension = entry.second.extension.data()) {
            extension->resize(width, extension->height());
        }
    }
}

void ToolbarExtensionIntf::handlePageUpdate(const ToolbarGroupData& data, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        LOG_INFO("Toolbar ad was shown: " << data.name);
        if (data.separator) {
            data.separator->show();
        }
        return;
    }
    if (event->type() != QEvent::Hide) {
        return;
    }
    LOG_INFO("Toolbar ad was hidden: " << data.name);
    if (data.separator) {
        data.separator->hide();
    }
    if (data.extension) {
        data.extension->hide();
    }
    if (m_toolbar) {
        const int groupWidth = data.group ? data.group->width() : 0;
        const int separatorWidth = data.separator ? data.separator->width() : 0;
        m_toolbar->resize(m_toolbar->width() - groupWidth - separatorWidth, m_toolbar->height());
    }
}

void ToolbarExtensionIntf::handleExtUpdate(const ToolbarGroupData& data, QEvent* event)
{
    if (event->type() != QEvent::Show) {
        return;
    }
    LOG_INFO("Toolbar ext was shown: " << data.name);
    for (auto& entry : m_groupsByExtension) {
        QWidget* other = entry.second.extension.data();
        if (other == nullptr || other == data.extension.data() || !other->testAttribute(Qt::WA_WState_Visible)) {
            continue;
        }
        LOG_INFO("Toolbar ext was hidden: " << entry.second.name);
        other->hide();
    }
}

void ToolbarExtensionIntf::fitToolbar()
{
    if (m_toolbar) {
        m_toolbar->adjustSize();
    }
}
