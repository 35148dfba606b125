#include "ToolbarGroup.h"

#include "QWidgetPage.h"
#include "UiThreadLoop.h"

#include "utilities/Log/LogStream.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <exception>

ToolbarGroup::ToolbarGroup(std::string name, QPointer<QWidget> group, QPointer<QWidget> extension,
                           std::shared_ptr<IDomainToolbar> domain)
    : m_name(std::move(name)), m_groupWidget(std::move(group)), m_extensionWidget(std::move(extension)),
      m_domain(std::move(domain))
{
    if (m_groupWidget) {
        new QHBoxLayout(m_groupWidget.data());
    }
}

ToolbarGroup::~ToolbarGroup()
{
    auto removal = [domain = m_domain, name = QString::fromStdString(m_name), group = m_groupWidget,
                    extension = m_extensionWidget] {
        if (domain) {
            domain->removeGroup(name, group.data(), extension.data());
        }
        delete group.data();
        delete extension.data();
    };
    try {
        if (!UiThreadLoop::runAndWait(std::move(removal))) {
            LOG_WARN("the event loop has ended; group \"" << m_name << "\" stays with the toolbar");
        }
    } catch (const std::exception& exception) {
        LOG_ERROR("removing group \"" << m_name << "\" failed: " << exception.what());
    } catch (...) {
        LOG_ERROR("removing group \"" << m_name << "\" failed");
    }
}

std::future<void> ToolbarGroup::onWidget(QPointer<QWidget> widget, std::function<void(QWidget&)> work)
{
    return execute<void>(0, [widget, work = std::move(work)] {
        if (widget) {
            work(*widget);
        }
    });
}

std::future<void> ToolbarGroup::addButton(std::string text, std::function<void()> onClick)
{
    return runOnUiThread([text = std::move(text), onClick = std::move(onClick)](QWidget* group) {
        if (group == nullptr) {
            return;
        }
        auto* button = new QPushButton(QString::fromStdString(text), group);
        group->layout()->addWidget(button);
        if (onClick) {
            QObject::connect(
                button, &QPushButton::clicked, button, [onClick] { onClick(); }, Qt::DirectConnection);
        }
    });
}

std::future<void> ToolbarGroup::addLabel(std::string text)
{
    return runOnUiThread([text = std::move(text)](QWidget* group) {
        if (group != nullptr) {
            group->layout()->addWidget(new QLabel(QString::fromStdString(text), group));
        }
    });
}

std::future<void> ToolbarGroup::show()
{
    return onWidget(m_groupWidget, [](QWidget& group) { group.setVisible(true); });
}

std::future<void> ToolbarGroup::hide()
{
    return onWidget(m_groupWidget, [](QWidget& group) { group.setVisible(false); });
}

std::future<void> ToolbarGroup::toggleVisibility()
{
    return onWidget(m_groupWidget,
                    [](QWidget& group) { group.setVisible(!group.testAttribute(Qt::WA_WState_Visible)); });
}

std::future<void> ToolbarGroup::setExtensionVisibility(bool visible)
{
    return onWidget(m_extensionWidget, [visible](QWidget& extension) { extension.setVisible(visible); });
}

std::future<void> ToolbarGroup::toggleExtensionVisibility()
{
    return onWidget(m_extensionWidget,
                    [](QWidget& extension) { extension.setVisible(!extension.testAttribute(Qt::WA_WState_Visible)); });
}

std::future<std::shared_ptr<IQWidgetPage>> ToolbarGroup::makeExtension()
{
    return execute<std::shared_ptr<IQWidgetPage>>(
        0, [name = QString::fromStdString(m_name), extension = m_extensionWidget] {
            return std::shared_ptr<IQWidgetPage>(std::make_shared<QWidgetPage<IQWidgetPage>>(name, extension));
        });
}

std::future<std::shared_ptr<IQMLPage>> ToolbarGroup::makeExtensionQML(std::string)
{
    return execute<std::shared_ptr<IQMLPage>>(0, [] { return std::shared_ptr<IQMLPage>(); });
}

std::future<void> ToolbarGroup::runOnUiThread(std::function<void(QWidget*)> fn)
{
    return execute<void>(0, [group = m_groupWidget, fn = std::move(fn)] {
        if (!fn) {
            throw std::bad_function_call();
        }
        fn(group.data());
    });
}

QWidget* ToolbarGroup::widget() const
{
    return m_groupWidget.data();
}
