#include "mediaStream/receive/MorvelMediaConsumer.h"

#include "mediaStream/Globals/MediaStreamGlobals.h"
#include "mediaStream/Morvel/Morvel.h"
#include "mediaStream/Morvel/Task.h"
#include "mediaStream/receive/MorvelVideoSource.h"
#include "mediaStream/receive/VideoRendererAdapter.h"
#include "utilities/Log/LogStream.h"

namespace MediaStream {

std::shared_ptr<MorvelMediaConsumer> MorvelMediaConsumer::create(std::vector<Morvel::Task*> tasks, int sessionId)
{
    std::weak_ptr<MorvelVideoSource> source;
    auto* registry = Crestal::CrestalRegistry::instance();
    const std::string key = Crestal::CrestalRegistry::getIdName(sessionId, MorvelVideoSource::m_crestalName);
    std::lock_guard<std::recursive_mutex> lock(registry->mutex());
    // Refused before a consumer exists: a refused one would destroy the graph it was handed.
    if (registry->contains(Crestal::CrestalRegistry::getIdName(sessionId, m_crestalName))) {
        throw Crestal::RegistryNotFoundException(m_crestalName + "::create - object already in registry.");
    }
    if (registry->contains(key)) {
        source = registry->get<MorvelVideoSource>(key);
    }
    return Crestal::CrestalObjectT<MorvelMediaConsumer>::create(sessionId,
                                                                new MorvelMediaConsumer(std::move(tasks), source));
}

MorvelMediaConsumer::MorvelMediaConsumer(std::vector<Morvel::Task*> tasks, std::weak_ptr<MorvelVideoSource> source)
    : m_tasks(std::move(tasks)), m_source(std::move(source))
{
    LOG_DEBUG("MorvelMediaConsumer::ctor");
}

MorvelMediaConsumer::~MorvelMediaConsumer()
{
    LOG_DEBUG("MorvelMediaConsumer::dtor");
    if (m_tasks.empty()) {
        return;
    }
    if (const auto source = m_source.lock()) {
        for (Morvel::Task* task : m_tasks) {
            if (auto* observer = dynamic_cast<IMorvelVideoSourceObserver*>(task)) {
                source->removeObserver(observer);
            }
        }
    }
    try {
        Morvel::destroy(m_tasks.front());
        Morvel::end();
    } catch (const std::string& text) {
        LOG_ERROR(text);
    }
}

void MorvelMediaConsumer::start()
{
    LOG_DEBUG("MorvelMediaConsumer::start");
    if (m_tasks.empty()) {
        return;
    }
    try {
        if (m_tasks.front()->getGraphState() != Morvel::MORVEL_GRAPH_STOPPED) {
            return;
        }
        Morvel::start(m_tasks.front(), &MorvelMediaConsumer::concludeCallback, std::string());
    } catch (const std::string& text) {
        LOG_DEBUG("MorvelMediaConsumer::start: caught Morvel exception  - " << text);
    }
}

void MorvelMediaConsumer::stop()
{
    LOG_DEBUG("MorvelMediaConsumer::stop");
    if (!m_tasks.empty()) {
        Morvel::stop(m_tasks.front());
    }
}

void MorvelMediaConsumer::pause()
{
    LOG_DEBUG("MorvelMediaConsumer::pause");
    if (!m_tasks.empty()) {
        Morvel::stop(m_tasks.front());
    }
}

namespace {
template <typename F> void forEachRenderer(const std::vector<Morvel::Task*>& tasks, F f)
{
    const std::string& prefix = Globals::VideoRendererAdapterPrefixName;
    for (Morvel::Task* task : tasks) {
        if (task->getName().compare(0, prefix.size(), prefix) == 0) {
            if (auto* adapter = dynamic_cast<VideoRendererAdapter*>(task)) {
                f(*adapter);
            }
        }
    }
}
} // namespace

void MorvelMediaConsumer::unregisterVideoRendererAdapter()
{
    LOG_DEBUG("MorvelMediaConsumer::unregisterVideoRendererAdapter");
    forEachRenderer(m_tasks, [](VideoRendererAdapter& adapter) { adapter.unregisterObserver("DisplayModelAdapter"); });
}

std::shared_ptr<IVideoStreamObserver> MorvelMediaConsumer::getVideoRendererAdapterObserver()
{
    LOG_DEBUG("MorvelMediaConsumer::getVideoRendererAdapterObserver");
    std::shared_ptr<IVideoStreamObserver> observer;
    forEachRenderer(m_tasks,
                    [&](VideoRendererAdapter& adapter) { observer = adapter.getObserver("DisplayModelAdapter"); });
    return observer;
}

void MorvelMediaConsumer::concludeCallback(bool error, const std::string& message, int)
{
    if (error) {
        LOG_ERROR("MorvelMediaConsumer::concludeCallback: error (" << message << ")");
    } else {
        LOG_DEBUG("MorvelMediaConsumer::concludeCallback: Concluded normally");
    }
}

} // namespace MediaStream
