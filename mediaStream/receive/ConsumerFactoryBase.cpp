#include "mediaStream/receive/ConsumerFactoryBase.h"

#include "Properties/IPropertyAdapter.h"
#include "mediaStream/Globals/MediaStreamGlobals.h"
#include "mediaStream/Morvel/MemoryManager.h"
#include "mediaStream/Morvel/Morvel.h"
#include "mediaStream/receive/FrameReassembler.h"
#include "mediaStream/receive/IceCursorMediaPlaneSink.h"
#include "mediaStream/receive/IceCursorSignalingPlaneSink.h"
#include "mediaStream/receive/IceNotificationPlaneSink.h"
#include "mediaStream/receive/IceNotificationSignalingPlaneSink.h"
#include "mediaStream/receive/IceVideoMediaPlaneSink.h"
#include "mediaStream/receive/IceVideoSignalingPlaneSink.h"
#include "mediaStream/receive/ImageConverterBGRA.h"
#include "mediaStream/receive/MFXDecoderBean.h"
#include "mediaStream/receive/MediaControl.h"
#include "mediaStream/receive/MorvelMediaConsumer.h"
#include "mediaStream/receive/MorvelVideoSource.h"
#include "mediaStream/receive/RateAdapters.h"
#include "mediaStream/receive/RateController.h"
#include "mediaStream/receive/RateObserverT.h"
#include "mediaStream/receive/SlicedVideoSourceAdapter.h"
#include "mediaStream/receive/StreamNames.h"
#include "mediaStream/receive/VideoRendererAdapter.h"
#include "mediaStream/receive/VideoSourceAdapter.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"

#include <IMediaSource.h>

namespace MediaStream {

namespace {

std::shared_ptr<MediaControl> mediaControl()
{
    return Crestal::CrestalRegistry::instance()->get<MediaControl>(MediaControl::m_crestalName);
}

} // namespace

ConsumerFactoryBase::ConsumerFactoryBase() : m_geometryLock(std::make_shared<Crell::Mutex>("unnamed"))
{
    LOG_DEBUG("ConsumerFactoryBase::ctor");
    try {
        int timeout = 0;
        if (Cxx::Internal::fromString<int>()(
                timeout, Utilities::PropertyAdapterFactory::createPropertyAdapter()->getInternalProperty(
                             "Network.Timeout.Error")) &&
            timeout > 0) {
            m_errorTimeout = timeout;
        }
    } catch (const std::exception& e) {
        LOG_DEBUG("Network.Timeout.Error unreadable, " << m_errorTimeout << " ms: " << e.what());
    }
}

ConsumerFactoryBase::~ConsumerFactoryBase() = default;

void ConsumerFactoryBase::setObjectAdapters(Ice::ObjectAdapterPtr tls, Ice::ObjectAdapterPtr accelerated)
{
    m_tlsAdapter = std::move(tls);
    m_vessaAdapter = std::move(accelerated);
}

void ConsumerFactoryBase::createMediaControl()
{
    LOG_DEBUG("ConsumerFactoryBase::createMediaControl");
    auto* registry = Crestal::CrestalRegistry::instance();
    std::lock_guard<std::recursive_mutex> lock(registry->mutex());
    if (registry->contains(MediaControl::m_crestalName)) {
        return;
    }
    try {
        Crestal::CrestalObjectT<MediaControl>::create(new MediaControl());
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_DEBUG("ConsumerFactoryBase::createMediaControl " << e.what());
    }
}

void ConsumerFactoryBase::enableVessaUdpTransport()
{
    m_vessa = true;
}

void ConsumerFactoryBase::disableVessaUdpTransport()
{
    m_vessa = false;
}

Ice::ObjectAdapterPtr ConsumerFactoryBase::getIceObjectAdapter() const
{
    return m_vessa ? m_vessaAdapter : m_tlsAdapter;
}

std::string ConsumerFactoryBase::createStringifiedProxy(const Ice::Identity& control, const std::string& name,
                                                        const std::string& host, int port) const
{
    const Ice::Identity identity = StreamNames::identity(control.name, name, "stream object name");
    StreamNames::checkHost(host);
    const std::string text = identity.category + "/" + identity.name + (m_vessa ? ":vessassl -h " : ":ssl -h ") + host +
                             " -p " + std::to_string(port) + " -t " + std::to_string(m_errorTimeout);
    LOG_DEBUG("ConsumerFactoryBase::createStringifiedProxy - created proxy: " << text);
    return text;
}

Ice::ObjectPrx ConsumerFactoryBase::planeProxy(const IStreamControlPrx& control, const std::string& name,
                                               const std::string& host, int port) const
{
    if (!control) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    const Ice::Identity identity = StreamNames::identity(control->ice_getIdentity().name, name, "stream object name");
    StreamNames::checkHost(host);
    if (port < 1 || port > 65535) {
        throw StreamNameException("MediaStream: port " + std::to_string(port) + " refused: 1 to 65535");
    }
    createStringifiedProxy(control->ice_getIdentity(), name, host, port);
    // Only the receiver's own checked host, port and time-out become endpoint text; the identity
    // is set as a value.
    const std::string endpoint = std::string(m_vessa ? "vessassl" : "ssl") + " -h " + host + " -p " +
                                 std::to_string(port) + " -t " + std::to_string(m_errorTimeout);
    Ice::ObjectPrx base = control->ice_getCommunicator()->stringToProxy("endpoint:" + endpoint);
    return base->ice_identity(identity)->ice_invocationTimeout(m_errorTimeout);
}

void ConsumerFactoryBase::discardStream(int sessionId, std::initializer_list<const char*> sinks,
                                        const std::function<void()>& destroyRemote, const char* operation)
{
    auto* registry = Crestal::CrestalRegistry::instance();
    for (const char* name : sinks) {
        const std::string key = Crestal::CrestalRegistry::getIdName(sessionId, name);
        if (!registry->contains(key)) {
            continue;
        }
        try {
            if (auto sink = registry->get<IceVideoMediaPlaneSink>(key)) {
                sink->prepareForDelete();
            }
        } catch (const Crestal::RegistryNotFoundException&) {
        }
        try {
            if (auto sink = registry->get<IceCursorMediaPlaneSink>(key)) {
                sink->prepareForDelete();
            }
        } catch (const Crestal::RegistryNotFoundException&) {
        }
        try {
            if (auto sink = registry->get<IceNotificationPlaneSink>(key)) {
                sink->prepareForDelete();
            }
        } catch (const Crestal::RegistryNotFoundException&) {
        }
        registry->remove(key);
    }
    try {
        destroyRemote();
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG(operation << " - sender's stream not destroyed: " << e.what());
    }
}

std::string ConsumerFactoryBase::createVideoStream(const std::string& host, int port,
                                                   std::shared_ptr<IVideoStreamObserver> observer, bool gpu,
                                                   int sessionId, const IStreamControlPrx& controlIn)
{
    LOG_DEBUG("ConsumerFactoryBase::createVideoStream - hostAddress="
              << host << " port=" << port << (gpu ? " , asking GPU encoding" : " , asking CPU encoding"));
    IStreamControlPrx control = controlIn;
    if (control) {
        control = control->ice_twoway()->ice_timeout(m_errorTimeout)->ice_invocationTimeout(m_errorTimeout);
    }
    if (!control) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    std::string streamId;
    try {
        streamId = control->createVideoStream(gpu ? 1 : 0);
    } catch (const MediaStreamException& e) {
        LOG_ERROR("ConsumerFactoryBase::createVideoStream - unable to connect to Sender. Error: " << e.reason);
        throw;
    }
    try {
        const Ice::ObjectAdapterPtr adapter = getIceObjectAdapter();
        IceVideoMediaPlaneSink::create(streamId, adapter, sessionId);
        if (!adapter) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        LOG_DEBUG("ConsumerFactoryBase::createVideoStream - adapter: " << adapter->getName());
        LOG_DEBUG("ConsumerFactoryBase::createVideoStream - proxy= " << control->ice_toString());
        IceVideoSignalingPlaneSink::create(adapter, planeProxy(control, streamId, host, port), sessionId);
        connectMediaSource(control, streamId, host, port);
    } catch (...) {
        discardStream(
            sessionId, {"IceVideoMediaPlaneSink", "IceVideoSignalingPlaneSink"},
            [&] { control->destroyVideoStream(streamId); }, "ConsumerFactoryBase::createVideoStream");
        throw;
    }
    try {
        createMediaPipeline(streamId, observer, sessionId, 1);
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("ConsumerFactoryBase::createVideoStream - " << e.what());
        return streamId;
    } catch (const std::string& text) {
        LOG_ERROR("ConsumerFactoryBase::createVideoStream - failed to create media pipeline. Error: " << text);
        return streamId;
    }
    try {
        const auto control2 = mediaControl();
        control2->addVideoStream(sessionId, streamId);
        control2->addStreamControl(sessionId, control);
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("ConsumerFactoryBase::createVideoStream - " << e.what());
    }
    return streamId;
}

std::string ConsumerFactoryBase::createCursorStream(const std::string& host, int port,
                                                    std::shared_ptr<ICursorStreamObserver> observer, int sessionId,
                                                    const IStreamControlPrx& controlIn)
{
    LOG_DEBUG("ConsumerFactoryBase::createCursorStream");
    if (!controlIn) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    const IStreamControlPrx control = controlIn->ice_invocationTimeout(m_errorTimeout);
    const std::string streamId = control->createCursorStream();
    try {
        const Ice::ObjectAdapterPtr adapter = getIceObjectAdapter();
        IceCursorSignalingPlaneSink::create(adapter, planeProxy(control, streamId, host, port), sessionId);
        IceCursorMediaPlaneSink::create(streamId, adapter, sessionId);
        Crestal::CrestalRegistry::instance()
            ->get<IceCursorMediaPlaneSink>(Crestal::CrestalRegistry::getIdName(sessionId, "IceCursorMediaPlaneSink"))
            ->registerObserver(streamId, std::move(observer));
    } catch (...) {
        discardStream(
            sessionId, {"IceCursorSignalingPlaneSink", "IceCursorMediaPlaneSink"},
            [&] { control->destroyCursorStream(streamId); }, "ConsumerFactoryBase::createCursorStream");
        throw;
    }
    try {
        mediaControl()->addCursorStream(sessionId, streamId);
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("ConsumerFactoryBase::createCursorStream - " << e.what());
    }
    return streamId;
}

std::string ConsumerFactoryBase::createNotificationStream(const std::string& host, int port, int sessionId,
                                                          const IStreamControlPrx& controlIn)
{
    LOG_DEBUG("ConsumerFactoryBase::createNotificationStream");
    if (!controlIn) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    const IStreamControlPrx control = controlIn->ice_twoway()->ice_invocationTimeout(m_errorTimeout);
    const std::string streamId = control->createNotificationStream();
    try {
        const Ice::ObjectAdapterPtr adapter = getIceObjectAdapter();
        IceNotificationSignalingPlaneSink::create(adapter, planeProxy(control, streamId, host, port), sessionId);
        IceNotificationPlaneSink::create(streamId, adapter, sessionId);
    } catch (...) {
        discardStream(
            sessionId, {"IceNotificationSignalingPlaneSink", "IceNotificationPlaneSink"},
            [&] { control->destroyNotificationStream(streamId); }, "ConsumerFactoryBase::createNotificationStream");
        throw;
    }
    try {
        mediaControl()->addNotificationStream(sessionId, streamId);
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("ConsumerFactoryBase::createNotificationStream - " << e.what());
    }
    return streamId;
}

void ConsumerFactoryBase::connectMediaSource(const IStreamControlPrx& control, const std::string& streamId,
                                             const std::string& host, int port)
{
    if (!control) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    const Ice::ObjectPrx base = planeProxy(control, "MediaSource" + streamId, host, port);
    LOG_DEBUG("ConsumerFactoryBase::connectMediaSource - media source object proxy - " << base->ice_toString());
    try {
        const Ice::ObjectAdapterPtr adapter = getIceObjectAdapter();
        if (!adapter) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        IMediaSourcePrx source = IMediaSourcePrx::checkedCast(base);
        if (!source) {
            LOG_DEBUG("ConsumerFactoryBase::connectMediaSource - MediaSource proxy cast failed");
            return;
        }
        source = source->ice_twoway();
        source->ice_getConnection()->setAdapter(adapter);
        source->connect();
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG("ConsumerFactoryBase::connectMediaSource - MediaSource connect failed - " << e.what());
        throw;
    }
}

std::string ConsumerFactoryBase::getSenderCapabilities(const IStreamControlPrx& control)
{
    std::string result;
    try {
        if (!control) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        result = control->ice_invocationTimeout(m_errorTimeout)->getCapabilities();
    } catch (const Ice::ObjectNotExistException&) {
        LOG_DEBUG("ConsumerFactoryBase::getSenderCapabilities - Ice::ObjectNotExistException. Attempting to connect "
                  "to a legacy Sender");
        result = Globals::CODEC_NC2 + ";";
    } catch (const IceUtil::NullHandleException&) {
        LOG_DEBUG("ConsumerFactoryBase::getSenderCapabilities - IceUtil::NullHandleException. Attempting to connect "
                  "to a legacy Sender");
        result = Globals::CODEC_NC2 + ";";
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG("ConsumerFactoryBase::getSenderCapabilities - Ice::Exception " << e.what());
    }
    LOG_DEBUG("ConsumerFactoryBase::getSenderCapabilities - " << result);
    return result;
}

void ConsumerFactoryBase::recreateVideoStream(const std::string& streamId, int sessionId, unsigned int slices)
{
    LOG_DEBUG("ConsumerFactoryBase::recreateVideoStream");
    if (slices < 1 || slices > IceVideoMediaPlaneSink::kMaxSlices) {
        LOG_ERROR("ConsumerFactoryBase::recreateVideoStream - slice count " << slices << " refused: 1 to "
                                                                            << IceVideoMediaPlaneSink::kMaxSlices);
        return;
    }
    auto* registry = Crestal::CrestalRegistry::instance();
    std::shared_ptr<IVideoStreamObserver> observer;
    try {
        const auto consumer =
            registry->get<MorvelMediaConsumer>(Crestal::CrestalRegistry::getIdName(sessionId, "MorvelMediaConsumer"));
        consumer->stop();
        observer = consumer->getVideoRendererAdapterObserver();
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("ConsumerFactoryBase::recreateVideoStream - " << e.what());
        return;
    }
    try {
        registry->remove(Crestal::CrestalRegistry::getIdName(sessionId, "MorvelVideoSource"));
        registry->remove(Crestal::CrestalRegistry::getIdName(sessionId, "MorvelMediaConsumer"));
        createMediaPipeline(streamId, observer, sessionId, slices);
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("ConsumerFactoryBase::recreateVideoStream - " << e.what());
        return;
    }
    try {
        registry->get<MorvelMediaConsumer>(Crestal::CrestalRegistry::getIdName(sessionId, "MorvelMediaConsumer"))
            ->start();
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("ConsumerFactoryBase::recreateVideoStream - " << e.what());
    }
}

namespace {

// A setting as an int, or the fallback when it is missing or not a number.
int intSetting(const char* name, int fallback)
{
    try {
        int value = 0;
        if (Cxx::Internal::fromString<int>()(
                value, Utilities::PropertyAdapterFactory::createPropertyAdapter()->getInternalProperty(name))) {
            return value;
        }
    } catch (const std::exception& e) {
        LOG_DEBUG("ConsumerFactoryBase - " << name << " unreadable, " << fallback << ": " << e.what());
    }
    return fallback;
}

// A yes/no setting as the settings table's text holds it: "1" or "true" in any letter case is on,
// any other text off; the fallback only when the setting cannot be read at all.
bool boolSetting(const char* name, bool fallback)
{
    try {
        bool value = false;
        Cxx::Internal::fromString<bool>()(
            value, Utilities::PropertyAdapterFactory::createPropertyAdapter()->getInternalProperty(name));
        return value;
    } catch (const std::exception& e) {
        LOG_DEBUG("ConsumerFactoryBase - " << name << " unreadable, " << fallback << ": " << e.what());
    }
    return fallback;
}

} // namespace

unsigned int ConsumerFactoryBase::getNumThreads(int)
{
    int threads = intSetting("ImageCodec.DecodePipeline.Threads", 0);
    const int sessions = intSetting("Session.NumSessions", 0);
    if (threads == 0) {
        threads = sessions == 0 ? 20 : 20 * sessions;
    }
    const auto count = static_cast<unsigned int>(threads);
    return count >= 100 ? 100 : count;
}

void ConsumerFactoryBase::initMorvel(int slices)
{
    LOG_DEBUG("ConsumerFactoryBase::initMorvel - Slices: " << slices);
    const unsigned int threads = getNumThreads(slices);
    LOG_DEBUG("ConsumerFactoryBase::initMorvel - Decode pipeline threads: " << threads);
    Morvel::begin();
    m_morvelOpened = true;
    Morvel::setNumThreads(threads);
    Morvel::setInputPinQueueMax(0);
    Morvel::setMemoryMode(Morvel::MEMORY_POWER_OF_TWO_ON);
}

void ConsumerFactoryBase::createMediaPipeline(const std::string& streamId,
                                              const std::shared_ptr<IVideoStreamObserver>& observer, int sessionId,
                                              unsigned int slices)
{
    try {
        if (slices < 2) {
            LOG_DEBUG("ConsumerFactoryBase::createMediaPipeline - slices=" << slices
                                                                           << " , creating unsliced media pipeline");
            createUnslicedMediaPipeline(streamId, observer, sessionId);
        } else {
            LOG_DEBUG("ConsumerFactoryBase::createMediaPipeline - slices=" << slices
                                                                           << " , creating sliced media pipeline");
            createSlicedMediaPipeline(streamId, observer, sessionId, slices);
        }
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR("ConsumerFactoryBase::createMediaPipeline - " << e.what());
        discardBuild(sessionId);
        throw;
    }
}

void ConsumerFactoryBase::discardBuild(int sessionId)
{
    auto* registry = Crestal::CrestalRegistry::instance();
    std::shared_ptr<MorvelVideoSource> source;
    try {
        const std::string key = Crestal::CrestalRegistry::getIdName(sessionId, "MorvelVideoSource");
        std::lock_guard<std::recursive_mutex> lock(registry->mutex());
        if (registry->contains(key)) {
            source = registry->get<MorvelVideoSource>(key);
        }
    } catch (const Crestal::RegistryNotFoundException&) {
    }
    for (Morvel::Task* task : m_tasks) {
        if (auto* observer = dynamic_cast<IMorvelVideoSourceObserver*>(task)) {
            if (source) {
                source->removeObserver(observer);
            }
        }
    }
    try {
        for (Morvel::Task* task : m_tasks) {
            Morvel::disconnect(task);
        }
        for (Morvel::Task* task : m_tasks) {
            Morvel::destroy(task);
        }
        m_tasks.clear();
        if (m_morvelOpened) {
            m_morvelOpened = false;
            Morvel::end();
        }
    } catch (const std::string& text) {
        LOG_ERROR("ConsumerFactoryBase::discardBuild - " << text);
    }
}

void ConsumerFactoryBase::createUnslicedMediaPipeline(const std::string& streamId,
                                                      std::shared_ptr<IVideoStreamObserver> observer, int sessionId)
{
    LOG_DEBUG("ConsumerFactoryBase::createUnslicedMediaPipeline");
    Crestal::CrestalObjectT<MorvelVideoSource>::create(sessionId, new MorvelVideoSource());
    m_tasks.clear();
    m_morvelOpened = false;
    initMorvel(1);
    try {
        Morvel::Task* controller = createRateController(streamId, sessionId);
        Morvel::Task* source = createSource(streamId, sessionId, controller);
        Morvel::Task* decoder = createDecoder(streamId, 0);
        Morvel::Task* converter = createImageConverterStage(streamId);
        Morvel::Task* renderer = createRendererAdapter(streamId, observer);
        Morvel::connect(source, "out", "video", "video", "in", decoder);
        Morvel::connect(decoder, "out", "image", "image", "in", converter);
        Morvel::connect(converter, "out", "image", "image", "in", renderer);
        Morvel::connect(renderer, "out", "image", "data", "in", controller);
        setRateController(controller);
        MorvelMediaConsumer::create(m_tasks, sessionId);
        m_morvelOpened = false;
    } catch (const std::string& text) {
        LOG_ERROR("ConsumerFactoryBase::createUnslicedMediaPipeline - " << text);
        discardBuild(sessionId);
    }
}

void ConsumerFactoryBase::createSlicedMediaPipeline(const std::string& streamId,
                                                    std::shared_ptr<IVideoStreamObserver> observer, int sessionId,
                                                    unsigned int slices)
{
    LOG_DEBUG("ConsumerFactoryBase::createSlicedMediaPipeline - " << slices << " slices");
    Crestal::CrestalObjectT<MorvelVideoSource>::create(sessionId, new MorvelVideoSource());
    m_tasks.clear();
    m_morvelOpened = false;
    initMorvel(static_cast<int>(slices));
    try {
        Morvel::Task* reassembler = createReassembler(streamId, static_cast<int>(slices));
        Morvel::Task* controller = createRateController(streamId, sessionId);
        Morvel::Task* source = createSource(streamId, sessionId, static_cast<int>(slices), reassembler, controller);
        for (unsigned int i = 0; i < slices; ++i) {
            const std::string index = std::to_string(i);
            LOG_DEBUG("ConsumerFactoryBase::createDecodeSlice - streamId=" << index);
            Morvel::Task* decoder = createDecoder(streamId + index, static_cast<int>(i));
            Morvel::connect(source, "out", "video" + index, "video", "in", decoder);
            Morvel::connect(decoder, "out", "image", "image" + index, "in", reassembler);
        }
        Morvel::Task* renderer = createRendererAdapter(streamId, observer);
        Morvel::connect(reassembler, "out", "image", "image", "in", renderer);
        Morvel::connect(renderer, "out", "image", "data", "in", controller);
        setRateController(controller);
        MorvelMediaConsumer::create(m_tasks, sessionId);
        m_morvelOpened = false;
    } catch (const std::string& text) {
        LOG_ERROR("ConsumerFactoryBase::createSlicedMediaPipeline - " << text);
        discardBuild(sessionId);
    }
}

void ConsumerFactoryBase::setRateController(Morvel::Task* task)
{
    auto* controller = dynamic_cast<RateController*>(task);
    for (Morvel::Task* each : m_tasks) {
        if (auto* observer = dynamic_cast<IRateObserver*>(each)) {
            observer->setController(controller);
        }
    }
}

Morvel::Task* ConsumerFactoryBase::createSource(const std::string& streamId, int sessionId, int slices,
                                                Morvel::Task* reassembler, Morvel::Task* rateController)
{
    LOG_DEBUG("ConsumerFactoryBase::createSource - StreamId=" << streamId << " number of slices=" << slices);
    auto* assembler = dynamic_cast<FrameReassembler*>(reassembler);
    RateObserverParams params;
    params.name = "videosourceadapter" + streamId;
    params.slices = slices;
    params.geometryLock = m_geometryLock;
    params.controller = dynamic_cast<RateController*>(rateController);
    auto* adapter = new RateObserverT<SlicedVideoSourceAdapter>(&params);
    m_tasks.push_back(adapter);
    Crestal::CrestalRegistry::instance()
        ->get<MorvelVideoSource>(Crestal::CrestalRegistry::getIdName(sessionId, "MorvelVideoSource"))
        ->registerObserver("VideoSourceAdapter", adapter);
    adapter->registerObserver(assembler);
    return adapter;
}

Morvel::Task* ConsumerFactoryBase::createSource(const std::string& streamId, int sessionId,
                                                Morvel::Task* rateController)
{
    LOG_DEBUG("ConsumerFactoryBase::createSource - StreamId=" << streamId);
    RateObserverParams params;
    params.name = "videosourceadapter" + streamId;
    params.controller = dynamic_cast<RateController*>(rateController);
    auto* adapter = new RateObserverT<VideoSourceAdapter>(&params);
    m_tasks.push_back(adapter);
    Crestal::CrestalRegistry::instance()
        ->get<MorvelVideoSource>(Crestal::CrestalRegistry::getIdName(sessionId, "MorvelVideoSource"))
        ->registerObserver("VideoSourceAdapter", adapter);
    return adapter;
}

Morvel::Task* ConsumerFactoryBase::createReassembler(const std::string& streamId, int slices)
{
    RateObserverParams params;
    params.name = "framereassembler" + streamId;
    params.slices = slices;
    params.geometryLock = m_geometryLock;
    auto* task = new RateObserverT<FrameReassembler>(&params);
    m_tasks.push_back(task);
    return task;
}

Morvel::Task* ConsumerFactoryBase::createDecoder(const std::string& name, int)
{
    MFXDecoderBean::BeanInfo info;
    if (!info.isSupported()) {
        return nullptr;
    }
    LOG_DEBUG("ConsumerFactoryBase::createDecoder - Using MFXDecoder");
    auto* task = new RateObserverT<MFXDecoderBean>("mfxdecoder" + name);
    m_tasks.push_back(task);
    return task;
}

Morvel::Task* ConsumerFactoryBase::createImageConverterStage(const std::string& streamId)
{
    auto* task = new RateObserverT<ImageConverterBGRA>("imgconverterbgra" + streamId);
    m_tasks.push_back(task);
    return task;
}

Morvel::Task* ConsumerFactoryBase::createRendererAdapter(const std::string& streamId,
                                                         std::shared_ptr<IVideoStreamObserver> observer)
{
    RateObserverParams params;
    params.name = Globals::VideoRendererAdapterPrefixName + streamId;
    auto* task = new RateObserverT<VideoRendererAdapter>(&params);
    m_tasks.push_back(task);
    task->registerObserver("DisplayModelAdapter", std::move(observer));
    return task;
}

Morvel::Task* ConsumerFactoryBase::createRateController(const std::string& streamId, int sessionId)
{
    auto* controller = new RateController("RateController" + streamId);
    m_tasks.push_back(controller);
    const auto control = mediaControl();
    try {
        control->setCaptureRate(sessionId, static_cast<float>(intSetting("ImageCodec.AVC.MaxFrameRate", 60)));
        if (boolSetting("ImageCodec.AVC.isDynamicAdjustmentEnabled", true)) {
            controller->setAdapter(std::make_shared<MediaControlRateAdapter>(sessionId));
            LOG_DEBUG("ConsumerFactoryBase::createRateController - Sender does support rate control, and receiver "
                      "has it turned on");
        } else {
            controller->setAdapter(std::make_shared<NullRateAdapter>());
            LOG_DEBUG("ConsumerFactoryBase::createRateController - Sender does support rate control, but receiver "
                      "has turned it off");
        }
    } catch (const IceUtil::Exception&) {
        LOG_DEBUG("ConsumerFactoryBase::createRateController - Sender doesn't support rate control");
        controller->setAdapter(std::make_shared<NullRateAdapter>());
    }
    return controller;
}

} // namespace MediaStream
