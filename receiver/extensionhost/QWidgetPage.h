#pragma once

#include "CustomInvokerT.h"

#include "utilities/Exception.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <future>

// A page over a widget it does not own, named by an id. Interface is IQWidgetPage or an interface
// derived from it. The object belongs to the UI thread; widget() and id() answer on the caller's.
template <class Interface> class QWidgetPage : public CustomInvokerT<QObject>, public Interface {
public:
    // Throws Utilities::Exception "Invalid view widget supplied" for a null or destroyed widget.
    QWidgetPage(QString id, QPointer<QWidget> widget) : m_pageId(std::move(id)), m_pageWidget(std::move(widget))
    {
        if (m_pageWidget.isNull()) {
            throw Utilities::Exception("QWidgetPage::QWidgetPage - Invalid view widget supplied");
        }
    }
    ~QWidgetPage() override = default;

    std::future<void> runOnUiThread(std::function<void(QWidget*)> fn) override
    {
        return execute<void>(0, [widget = m_pageWidget, fn = std::move(fn)] {
            if (!fn) {
                throw std::bad_function_call();
            }
            fn(widget.data());
        });
    }

    QWidget* widget() const override { return m_pageWidget.data(); }
    virtual QString id() const { return m_pageId; }

protected:
    QPointer<QWidget> pageWidget() const { return m_pageWidget; }

private:
    QString m_pageId;
    QPointer<QWidget> m_pageWidget;
};
