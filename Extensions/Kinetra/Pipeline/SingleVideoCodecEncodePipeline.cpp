#include "SingleVideoCodecEncodePipeline.h"

#include "Dispatcher.h"
#include "ExperienceFactory.h"
#include "LockWeakPtrVector.h"
#include "PlainLog.h"
#include "SourceControllerFactory.h"

#include "Extensions/Kinetra/ImageProcessors/ImageProcessorStack.h"
#include "Extensions/Kinetra/VideoComponents/IScreenCapturer.h"
#include "Extensions/Kinetra/VideoComponents/IScreenEncoder.h"
#include "Extensions/Kinetra/VideoComponents/PerformanceLogger.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentBuilder.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "utilities/Exception.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/RateControllers/HighPerformanceRateController.h"
#include "utilities/Statistics/ExecutionDataTracker.h"
#include "utilities/Statistics/StageTrace.h"
#include "utilities/Statistics/Statistics.h"

#include <string>

namespace Pipeline {

namespace {
constexpr double kPipelineTrackerWindow = 300;

ImageProcessorStack::Request stackRequest(const StreamConfiguration& configuration,
                                          const std::shared_ptr<IScreenEncoder>& encoder)
{
    ImageProcessorStack::Request request;
    request.resolution = static_cast<StreamResolution>(configuration.experience.thirdLimits.maximum);
    request.orientation = configuration.experience.orientation;
    request.changeTracking = encoder && encoder->requiresChangeTracking();
    request.processingMode = static_cast<std::uint32_t>(configuration.processingMode);
    request.statistics = configuration.statistics;
    request.properties = configuration.properties;
    return request;
}

std::vector<ImageProcessorPtr> buildChain(ImageProcessorConfig config, ImageProcessorRoles roles, IPSourceInfo source)
{
    return VideoComponents::createBuilder()->fillImageProcessorRoles(std::move(config), std::move(roles),
                                                                     std::move(source));
}

StreamEncodeConfiguration pacingOf(const StreamConfiguration& configuration)
{
    StreamEncodeConfiguration encode;
    encode.codecs = configuration.codecs;
    encode.processingMode = configuration.processingMode;
    encode.sourceControllerMode = configuration.pacingMode;
    return encode;
}
} // namespace

SingleSourcePipelineConfiguration
SingleVideoCodecEncodePipeline::buildSingleSource(StreamConfiguration configuration,
                                                  std::shared_ptr<IScreenCapturer> capturer)
{
    auto builder = VideoComponents::createBuilder();
    if (configuration.codecs.size() != 1)
        throw Utilities::Exception("Invalid number of codecs supplied, unable to create source objects");
    if (!capturer)
        throw Utilities::Exception("SingleVideoCodecEncodePipeline::buildSingleSource - Invalid capturer supplied");
    configuration.sourceId = capturer->getSourceInfo().id;
    if (configuration.statistics)
        configuration.statistics = configuration.statistics->addChild(std::to_string(configuration.sourceId));

    EncoderConfig encoderConfig;
    encoderConfig.codec = configuration.codecs.front();
    encoderConfig.mode = static_cast<ProcessingMode>(configuration.processingMode);
    encoderConfig.sourceId = configuration.sourceId;
    encoderConfig.hardwareDevice = capturer->getHardwareDevice();
    encoderConfig.properties = configuration.properties;
    encoderConfig.statistics = configuration.statistics;
    encoderConfig.inputFormat = capturer->getOutputFormat();

    SingleSourcePipelineConfiguration result;
    result.encoder = builder->getBestEncoder(encoderConfig);
    result.experienceController = ExperienceFactory::createController(configuration);
    result.rateController = std::make_shared<Utilities::HighPerformanceRateController>(0);
    result.sourceController = SourceControllerFactory::createController(pacingOf(configuration), nullptr);
    result.streamConfiguration = std::move(configuration);
    return result;
}

SingleVideoCodecEncodePipeline::SingleVideoCodecEncodePipeline(SingleSourcePipelineConfiguration configuration)
    : m_streamConfiguration(std::move(configuration.streamConfiguration)),
      m_statistics(m_streamConfiguration.statistics), m_trackers("Pipeline", m_statistics)
{
    if (!validConfiguration())
        throw Utilities::Exception(
            "SingleVideoCodecEncodePipeline::SingleVideoCodecEncodePipeline - Configuration is invalid");
    if (!m_statistics)
        throw Utilities::Exception(
            "SingleVideoCodecEncodePipeline::SingleVideoCodecEncodePipeline - Invalid stats supplied");
    initializeComponents(configuration);
}

SingleVideoCodecEncodePipeline::~SingleVideoCodecEncodePipeline()
{
    LOG_INFO("Shutting down the source pipeline: " << m_streamConfiguration.sourceId);
    stop();
    // The encoder may outlive this pipeline in another holder's hands: it must not dispatch here.
    if (m_encoder)
        m_encoder->installDispatcher(nullptr);
}

bool SingleVideoCodecEncodePipeline::validConfiguration() const
{
    return m_streamConfiguration.codecs.size() == 1;
}

void SingleVideoCodecEncodePipeline::initializeComponents(SingleSourcePipelineConfiguration& configuration)
{
    if (!configuration.encoder)
        throw Utilities::Exception("SingleVideoCodecEncodePipeline::initializeComponents - Invalid encoder supplied");
    for (const auto& entry : Cxx::getParser<Stats>().getMap())
        m_trackers += std::make_shared<Utilities::ExecutionDataTracker>(
            entry.second, std::make_shared<Utilities::Math::SampleWindowMovingAverage>(kPipelineTrackerWindow), nullptr,
            1000.0, 60000.0);
    m_encoder = std::move(configuration.encoder);
    m_sourceController = std::move(configuration.sourceController);
    m_experienceController = std::move(configuration.experienceController);
    if (!m_sourceController)
        m_sourceController = SourceControllerFactory::createController(pacingOf(m_streamConfiguration), nullptr);
    if (!m_experienceController)
        m_experienceController = ExperienceFactory::createController(m_streamConfiguration);
    m_encoder->installDispatcher(std::make_shared<Dispatcher>(this));

    ExperienceControllerInitParams params;
    params.statistics = m_trackers.statsNode();
    params.encoders = {m_encoder};
    params.stacks = m_stacks;
    m_experienceController->initialize(std::move(params), m_streamConfiguration.experience);
    m_experienceController->updateConfiguration(m_streamConfiguration.experience);
    if (m_streamConfiguration.sourceId == 0)
        m_performanceLogger = std::make_shared<PerformanceLogger>(m_streamConfiguration.properties);
}

Utilities::IDataTrackerPtr SingleVideoCodecEncodePipeline::tracker(Stats stat) const
{
    return m_trackers[static_cast<unsigned long>(stat)];
}

void SingleVideoCodecEncodePipeline::initialize(const Sources& capturers)
{
    try {
        stop();
        if (capturers.empty() || !capturers.front())
            throw Utilities::Exception("SingleVideoCodecEncodePipeline::initialize - No capturers supplied");
        bindCapturers(capturers);
        const std::string prefix = "[" + std::to_string(m_streamConfiguration.sourceId) + "] ";
        LOG_INFO(prefix << "Using capturer: " << capturers.front()->getName());
        LOG_INFO(prefix << "Active image processors: " << m_stacks.front()->getActiveString());
        if (capturers.size() >= 2) {
            LOG_INFO(prefix << "Using backup capturer: " << capturers.back()->getName());
            LOG_INFO(prefix << "Active backup image processors: " << m_stacks.back()->getActiveString());
        }
        LOG_INFO(prefix << "Using encoder: " << m_encoder->name() << " [" << m_streamConfiguration.codecs.front().name
                        << "]");
        start();
    } catch (const std::exception& error) {
        // The pipeline stays stopped until the next initialize; its observers hear nothing more.
        logPlain(Utilities::Log::ERROR,
                 std::string("Failed to initialize an encode pipeline. Reason: ") + error.what());
    }
}

void SingleVideoCodecEncodePipeline::bindCapturers(const Sources& capturers)
{
    const std::shared_ptr<IScreenCapturer>& primary = capturers.front();
    m_sourceInfo = primary->getSourceInfo();
    FrameInfo input = primary->getFrameInfo();
    IHardwareDevicePtr device = primary->getHardwareDevice();

    const ImageProcessorStack::Request request = stackRequest(m_streamConfiguration, m_encoder);
    if (m_stacks.size() == capturers.size()) {
        for (std::size_t i = 0; i < capturers.size(); ++i)
            m_stacks[i]->updateConfiguration(
                IPSourceInfo{capturers[i]->getFrameInfo(), capturers[i]->getHardwareDevice()}, request);
    } else {
        m_stacks.clear();
        for (const auto& capturer : capturers)
            m_stacks.push_back(std::make_shared<ImageProcessorStack>(
                IPSourceInfo{capturer->getFrameInfo(), capturer->getHardwareDevice()}, request, buildChain));
    }
    const std::shared_ptr<ImageProcessorStack>& primaryStack = m_stacks.front();
    if (primaryStack->hasProcessors()) {
        const FrameInfo output = primaryStack->getOutputInfo();
        input = static_cast<const MediaInfo&>(output);
        input.setSize(primary->getFrameInfo().getSize(), primary->getFrameInfo().bufferSize());
        device = primaryStack->getOutputHardwareDevice();
    }
    m_encoder->updateConfiguration(input, device);
}

void SingleVideoCodecEncodePipeline::start()
{
    if (m_screenThread)
        return;
    m_running = true;
    m_sourceController->setStopping(false);
    m_screenThread = std::make_shared<std::thread>([this] { internalScreenMain(); });
}

void SingleVideoCodecEncodePipeline::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_observerMutex);
        m_running = false;
        m_observerCondition.notify_all();
    }
    // A pull wait would otherwise last until a receiver asks for a frame, which may never come.
    m_sourceController->setStopping(true);
    {
        // Under the task mutex, so a screen thread between its test and its wait cannot miss it.
        std::lock_guard<std::mutex> lock(m_taskMutex);
        m_taskCondition.notify_all();
    }
    if (m_screenThread) {
        if (m_screenThread->joinable())
            m_screenThread->join();
        m_screenThread.reset();
    }
}

void SingleVideoCodecEncodePipeline::addDispatcher(std::weak_ptr<VideoSourceObserver> observer)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    if (m_running) {
        if (auto strong = observer.lock())
            strong->onStreamStarted(getStreamInfo());
    }
    m_observers.push_back(std::move(observer));
    m_observerCondition.notify_all();
}

void SingleVideoCodecEncodePipeline::onDisconnect()
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    Cxx::lock_weak_ptr_vector(m_observers, m_observers);
}

std::vector<std::shared_ptr<VideoSourceObserver>> SingleVideoCodecEncodePipeline::getActiveObservers()
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    return Cxx::lock_weak_ptr_vector(m_observers, m_observers);
}

void SingleVideoCodecEncodePipeline::notifyObservers(std::function<void(VideoSourceObserver*)> call)
{
    for (const auto& observer : getActiveObservers())
        call(observer.get());
}

void SingleVideoCodecEncodePipeline::dispatch(const EncodedData& data)
{
    notifyObservers([&data](VideoSourceObserver* observer) { observer->onStreamProduced(data); });
}

void SingleVideoCodecEncodePipeline::updateExperience(ExperienceConfiguration experience)
{
    m_experienceController->updateConfiguration(experience);
}

ExperienceConfiguration SingleVideoCodecEncodePipeline::currentExperience() const
{
    return m_experienceController->currentConfiguration();
}

bool SingleVideoCodecEncodePipeline::update(const ImageUpdate& image)
{
    return setTask(image, true);
}

bool SingleVideoCodecEncodePipeline::setTask(ImageUpdate update, bool force)
{
    std::lock_guard<std::mutex> lock(m_taskMutex);
    if (!m_running || (m_pendingTask.isValid() && !force))
        return false;
    m_pendingTask = EncodeTask(update);
    // Kept without its completion callback: a repeat must not post a source's image twice.
    m_lastUpdate = ImageUpdate{update.capturerIndex, update.frameNumber, update.frame, {}};
    m_taskCondition.notify_one();
    return true;
}

void SingleVideoCodecEncodePipeline::repeat()
{
    auto timer = tracker(Stats::Repeat);
    timer->startTimer();
    ImageUpdate last;
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        last = std::move(m_lastUpdate);
        m_lastUpdate = ImageUpdate{};
    }
    setTask(std::move(last), true);
    timer->markTime();
}

EncodeTask SingleVideoCodecEncodePipeline::waitForUpdate()
{
    std::unique_lock<std::mutex> lock(m_taskMutex);
    m_taskCondition.wait(lock, [this] { return m_pendingTask.isValid() || !m_running; });
    EncodeTask task = std::move(m_pendingTask);
    m_pendingTask = EncodeTask();
    return task;
}

void SingleVideoCodecEncodePipeline::endTask(EncodeTask task)
{
    task.notifyFinished(true);
}

void SingleVideoCodecEncodePipeline::clearPendingTask()
{
    std::lock_guard<std::mutex> lock(m_taskMutex);
    if (m_pendingTask.isValid())
        m_pendingTask.notifyFinished(true);
    m_pendingTask = EncodeTask();
    m_lastUpdate = ImageUpdate{};
    m_lastFrameId = -1;
}

void SingleVideoCodecEncodePipeline::internalScreenMain()
{
    try {
        const StreamInfo info = getStreamInfo();
        notifyObservers([&info](VideoSourceObserver* observer) { observer->onStreamStarted(info); });
        while (m_running) {
            auto waitRequests = tracker(Stats::WaitForRequests);
            waitRequests->startTimer();
            const UpdateMode mode = m_sourceController->waitForNextRequest(getActiveObservers());
            waitRequests->markTime();

            auto waitUpdate = tracker(Stats::WaitForUpdate);
            waitUpdate->startTimer();
            EncodeTask task = waitForUpdate();
            waitUpdate->markTime();

            if (m_running) {
                try {
                    produceScreenUpdate(ImageUpdate{task.capturerIndex, task.frameNumber, task.frame, {}}, mode);
                } catch (...) {
                    task.notifyFinished(true);
                    throw;
                }
            }
            endTask(std::move(task));
        }
        clearPendingTask();
        notifyObservers([](VideoSourceObserver* observer) { observer->onStreamStopped(0, "Normal Stop"); });
    } catch (const std::exception& error) {
        logPlain(Utilities::Log::ERROR, error.what());
        const std::string text = error.what();
        notifyObservers([&text](VideoSourceObserver* observer) { observer->onStreamStopped(0, text); });
        m_running = false;
        clearPendingTask();
    }
}

void SingleVideoCodecEncodePipeline::produceScreenUpdate(ImageUpdate update, UpdateMode mode)
{
    auto processing = tracker(Stats::FrameProcessing);
    processing->startTimer();
    const std::uint64_t frameNumber = update.frameNumber;
    Utilities::StageTrace::mark(Utilities::StageTrace::Stage::ProcessStart, frameNumber);
    const VideoPoolCheckout output = runImageProcessors(update, mode);
    std::vector<EncodedData> chunks;
    if (mode != UpdateMode::NoUpdate) {
        Utilities::StageTrace::mark(Utilities::StageTrace::Stage::EncodeStart, frameNumber);
        chunks = encodeFrame(output, mode);
        Utilities::StageTrace::mark(Utilities::StageTrace::Stage::EncodeEnd, frameNumber);
    }
    finishFrame(output, chunks, frameNumber);
    processing->markTime();
}

VideoPoolCheckout SingleVideoCodecEncodePipeline::runImageProcessors(const ImageUpdate& update, UpdateMode mode)
{
    if (update.capturerIndex >= m_stacks.size())
        throw Utilities::Exception("SingleVideoCodecEncodePipeline::runImageProcessors - Image of capturer " +
                                   std::to_string(update.capturerIndex) + " but " + std::to_string(m_stacks.size()) +
                                   " capturers bound");
    const std::shared_ptr<ImageProcessorStack>& stack = m_stacks[update.capturerIndex];
    if (!stack->hasProcessors())
        return update.frame;
    auto process = tracker(Stats::Process);
    process->startTimer();
    VideoPoolCheckout output = stack->process(update.frame, update.frameNumber, mode);
    process->markTime();
    return output;
}

std::vector<EncodedData> SingleVideoCodecEncodePipeline::encodeFrame(const VideoPoolCheckout& output,
                                                                     UpdateMode mode) const
{
    auto encode = tracker(Stats::Encode);
    encode->startTimer();
    m_experienceController->update(output.getFrame());
    std::vector<EncodedData> chunks = m_encoder->encodeFrame(output.getFrame(), mode);
    encode->markTime();
    return chunks;
}

void SingleVideoCodecEncodePipeline::finishFrame(const VideoPoolCheckout& output,
                                                 const std::vector<EncodedData>& chunks, std::uint64_t frameNumber)
{
    auto sendFinal = tracker(Stats::SendFinal);
    sendFinal->startTimer();
    if (m_lastFrameId != static_cast<std::int64_t>(frameNumber)) {
        notifyObservers([&chunks](VideoSourceObserver* observer) { observer->onDataSent(chunks); });
        m_lastFrameId = static_cast<std::int64_t>(frameNumber);
    }
    sendFinal->markTime();

    auto experience = tracker(Stats::Experience);
    experience->startTimer();
    m_experienceController->update(output.getFrame(), chunks);
    experience->markTime();

    if (m_performanceLogger && m_performanceLogger->sampleRateEnabled())
        m_performanceLogger->logSampleRate();
}

StreamInfo SingleVideoCodecEncodePipeline::getStreamInfo()
{
    StreamInfo info;
    info.source = m_sourceInfo;
    info.width = m_sourceInfo.rect.right - m_sourceInfo.rect.left;
    info.height = m_sourceInfo.rect.bottom - m_sourceInfo.rect.top;
    FrameOrientation orientation = m_sourceInfo.orientation;
    if (!m_stacks.empty() && m_stacks.front()->hasProcessors()) {
        const FrameInfo output = m_stacks.front()->getOutputInfo();
        info.width = static_cast<std::int32_t>(output.width());
        info.height = static_cast<std::int32_t>(output.height());
        orientation = output.orientation();
    }
    info.encode.codecs = {m_encoder->getCodecInfo()};
    info.encode.flags[0] = false;
    info.encode.sourceControllerMode = static_cast<std::int32_t>(m_sourceController->pacingMode());
    const bool rotated = orientation != m_sourceInfo.orientation;
    info.encode.flags[3] = rotated;
    if (rotated && (m_sourceInfo.orientation == FrameOrientation::Rotated90 ||
                    m_sourceInfo.orientation == FrameOrientation::Rotated270))
        std::swap(info.width, info.height);
    return info;
}

} // namespace Pipeline
