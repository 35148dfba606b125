#include "ToolbarUserInterface.h"

#include "ToolbarGroup.h"

#include "utilities/Exception.h"

#include <QWidget>

ToolbarUserInterface::ToolbarUserInterface(std::shared_ptr<IDomainToolbar> domain) : m_domain(std::move(domain))
{
    if (!m_domain) {
        throw Utilities::Exception("ToolbarUserInterface::ToolbarUserInterface - Invalid domain");
    }
}

std::future<std::shared_ptr<IToolbarGroup>> ToolbarUserInterface::createGroup(std::string name)
{
    return execute<std::shared_ptr<IToolbarGroup>>(0, [domain = m_domain, name = std::move(name)] {
        auto* group = new QWidget;
        auto* extension = new QWidget;
        QPointer<QWidget> guardedGroup(group);
        QPointer<QWidget> guardedExtension(extension);
        group->setObjectName(QString::fromStdString(name));
        // The group takes both widgets over at once, so they go with it whatever the domain does.
        auto made = std::make_shared<ToolbarGroup>(name, guardedGroup, guardedExtension, domain);
        domain->addGroup(QString::fromStdString(name), group, extension);
        return std::shared_ptr<IToolbarGroup>(std::move(made));
    });
}

std::future<void> ToolbarUserInterface::runOnUiThread(std::function<void(QWidget*)> fn)
{
    return execute<void>(0, [domain = m_domain, fn = std::move(fn)] {
        if (!fn) {
            throw std::bad_function_call();
        }
        fn(domain->widget());
    });
}

QWidget* ToolbarUserInterface::widget() const
{
    return m_domain->widget();
}
