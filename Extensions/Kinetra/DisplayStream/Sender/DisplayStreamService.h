#pragma once

#include "DisplayStreamSourceManager.h"

#include "core/LegacyProtocol/Sender/Services/ISenderServices.h"
#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/ILegacyClient.h"
#include "receiver/extensions/IRemoteService.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

#include <memory>
#include <string>

class DisplayStreamManagerObserver;
class ISenderSystem;

// The sender half of the DisplayStream protocol for one receiver connection. It serves nothing of
// its own: start builds the connection's manager observer and its codec, display and lens
// routers and installs them in the sender system's legacy servants, and records in the
// connection's settings that the display stream overrides the legacy image path; stop takes all of
// it back, the servants getting exactly the routers they had before, and restores that setting.
// A start that fails logs why at INFO, takes back what it had installed and answers false.
//
// The host's thread calls initialize, start and stop in that order, one after another; the
// routers then run on Ice server threads, each servant keeping a router alive for the call that
// uses it.
class DisplayStreamService : public ExtensionObject, public IRemoteService, public ILegacyClient {
public:
    static const std::string s_statisticsBaseName;
    static const std::string s_dataTrackerName;
    static constexpr const char* kAllowOverrideKey = "Legacy.Video.AllowOverride";
    static constexpr const char* kOverrideInstalledKey = "Legacy.Video.OverrideInstalled";

    // Ties the installation of one router to its own lifetime: the servant gets the router now and
    // the one it displaced back when the binding goes.
    template <typename Router, typename Service> class RouterHelper {
    public:
        RouterHelper(std::shared_ptr<Router> router, Service& service) : m_router(std::move(router)), m_service(service)
        {
            m_previous = m_service.installRouter(std::weak_ptr<Router>(m_router));
        }
        ~RouterHelper() { m_service.installRouter(m_previous); }
        RouterHelper(const RouterHelper&) = delete;
        RouterHelper& operator=(const RouterHelper&) = delete;

        const std::shared_ptr<Router>& router() const { return m_router; }

    private:
        std::shared_ptr<Router> m_router;
        std::weak_ptr<Router> m_previous;
        Service& m_service;
    };

    // Throws Utilities::Exception "Invalid source manager supplied", or the base's for a null
    // connection.
    DisplayStreamService(IConnection* connection, DisplayStreamSourceManagerPtr sourceManager);
    ~DisplayStreamService() override;

    std::string getId() const override { return "Display Stream Service"; }
    unsigned features() override { return 18; }
    unsigned mode() override { return 2; }
    // Builds the manager observer and the codec, display and lens routers and installs them; true
    // when all are in place. A failure ("Connection Properties required to make a DisplayStream
    // connection", "Not allowed to override the display stream", or what a constructor throws) is
    // logged at INFO as "Not starting DisplayStream service: " and its text, gives every servant
    // its earlier router back and answers false; nothing derived from std::exception leaves it.
    bool start() override;
    void stop() override;
    void initialize(std::shared_ptr<IReceiverSystem>) override {}
    // Throws Utilities::Exception "Invalid legacy system supplied" for an empty one.
    void initialize(std::shared_ptr<ISenderSystem> system) override;

    std::shared_ptr<DisplayStreamManagerObserver> managerObserver() const { return m_managerObserver; }

private:
    void build();
    void release();

    std::shared_ptr<ISenderSystem> m_senderSystem;
    DisplayStreamSourceManagerPtr m_sourceManager;
    std::shared_ptr<DisplayStreamManagerObserver> m_managerObserver;
    Utilities::ExecutionDataTrackerHelper m_tracker;
    std::shared_ptr<RouterHelper<ICodecRouter, ICodecService>> m_codecBinding;
    std::shared_ptr<RouterHelper<ISenderDisplayVideoRouter, ISenderDisplayService>> m_displayBinding;
    std::shared_ptr<RouterHelper<ILensRouter, ILensService>> m_lensBinding;
    // The override setting as start found it, put back by stop.
    bool m_overrideRecorded = false;
    std::string m_previousOverride;
};
