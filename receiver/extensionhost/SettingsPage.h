#pragma once

#include "IDomainSettings.h"
#include "UiThreadLoop.h"

#include "utilities/Log/LogStream.h"

#include <QPointer>
#include <QString>

#include <exception>
#include <memory>

// A settings page (Page is QWidgetPage<IQWidgetPage>) that takes itself off the options window
// when the extension releases it: on the UI thread, before the destructor returns (a worker that
// drops the last reference waits). When the event loop has already ended nothing can run there;
// the page is then left to the window's own end rather than holding the caller for ever. A
// failing removal is logged, not fatal. A page widget that the window did not take is deleted
// with the page.
template <class Page> class SettingsPage : public Page {
public:
    using Page::Page;

    ~SettingsPage() override
    {
        if (!m_domain) {
            return;
        }
        try {
            const bool removed =
                UiThreadLoop::runAndWait([domain = m_domain, id = this->id(), widget = this->pageWidget()] {
                    domain->removePage(id, widget.data());
                    // A widget the options window never took (it was gone when the page came) has
                    // no other owner.
                    if (widget && widget->parent() == nullptr) {
                        delete widget.data();
                    }
                });
            if (!removed) {
                LOG_WARN("the event loop has ended; page \"" << this->id() << "\" stays until the options window goes");
            }
        } catch (const std::exception& exception) {
            LOG_ERROR("removing page \"" << this->id() << "\" failed: " << exception.what());
        } catch (...) {
            LOG_ERROR("removing page \"" << this->id() << "\" failed");
        }
    }

    void setDomain(std::shared_ptr<IDomainSettings> domain) { m_domain = std::move(domain); }

private:
    std::shared_ptr<IDomainSettings> m_domain;
};
