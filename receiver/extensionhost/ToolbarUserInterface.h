#pragma once

#include "CustomInvokerT.h"
#include "IDomainToolbar.h"
#include "IUIToolbar.h"

#include <QObject>

#include <memory>

// IUIToolbar over a display window's toolbar domain: makes toolbar groups and hands their widgets
// to the domain. Belongs to the UI thread (its creator moves it there); operations from any thread.
class ToolbarUserInterface : public CustomInvokerT<QObject>, public IUIToolbar {
public:
    // Throws Utilities::Exception "Invalid domain" for a null domain.
    explicit ToolbarUserInterface(std::shared_ptr<IDomainToolbar> domain);

    std::future<std::shared_ptr<IToolbarGroup>> createGroup(std::string name) override;
    std::future<void> runOnUiThread(std::function<void(QWidget*)> fn) override;
    QWidget* widget() const override;

private:
    std::shared_ptr<IDomainToolbar> m_domain;
};
