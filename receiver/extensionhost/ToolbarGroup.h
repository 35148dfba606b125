#pragma once

#include "CustomInvokerT.h"
#include "IDomainToolbar.h"
#include "IToolbarGroup.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

// IToolbarGroup over a group widget (a horizontal row of buttons and labels) and an extension area
// that the domain has placed on the toolbar. The group owns both widgets and deletes them when it
// is destroyed, after taking them off the domain on the UI thread; a worker that drops the last
// reference waits for that. When the event loop has already ended the widgets are left to the
// toolbar, which owns them through the layout, rather than holding the caller for ever.
//
// Threads: belongs to the UI thread; operations from any thread.
class ToolbarGroup : public CustomInvokerT<QObject>, public IToolbarGroup {
public:
    ToolbarGroup(std::string name, QPointer<QWidget> group, QPointer<QWidget> extension,
                 std::shared_ptr<IDomainToolbar> domain);
    ~ToolbarGroup() override;

    std::future<void> addButton(std::string text, std::function<void()> onClick) override;
    std::future<void> addLabel(std::string text) override;
    std::future<void> show() override;
    std::future<void> hide() override;
    std::future<void> toggleVisibility() override;
    std::future<void> setExtensionVisibility(bool visible) override;
    std::future<void> toggleExtensionVisibility() override;
    std::future<std::shared_ptr<IQWidgetPage>> makeExtension() override;
    std::future<std::shared_ptr<IQMLPage>> makeExtensionQML(std::string source) override;
    std::future<void> runOnUiThread(std::function<void(QWidget*)> fn) override;
    QWidget* widget() const override;

private:
    std::future<void> onWidget(QPointer<QWidget> widget, std::function<void(QWidget&)> work);

    std::string m_name;
    QPointer<QWidget> m_groupWidget;
    QPointer<QWidget> m_extensionWidget;
    std::shared_ptr<IDomainToolbar> m_domain;
};
