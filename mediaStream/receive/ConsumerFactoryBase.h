#pragma once

#include "crestal/CrestalObjectT.h"
#include "mediaStream/Crell/Mutex.h"
#include "mediaStream/Observers/ICursorStreamObserver.h"
#include "mediaStream/Observers/IVideoStreamObserver.h"

#include <IStreamControl.h>
#include <Ice/Ice.h>

#include <memory>
#include <string>
#include <vector>

namespace Morvel {
class Task;
}

namespace MediaStream {

class RateController;

// Creates a session's media streams at the sender and the receiver's sinks for them, and hands
// them to media control. Per-session registry object "ConsumerFactoryBase".
//
// Every object of the sender it addresses besides the stream control is reached by an identity
// (the control's identity name as category, the stream's id as name) that is checked first: no
// proxy text is ever made from a sender's id. Every call to the sender carries the error time-out.
// A stream that fails to build after the sender made it is taken down on both sides before the
// failure reaches the caller, so the same id can be built again.
class ConsumerFactoryBase : public Crestal::CrestalObjectT<ConsumerFactoryBase> {
public:
    static inline std::string m_crestalName = "ConsumerFactoryBase";

    ConsumerFactoryBase();
    ~ConsumerFactoryBase() override;

    // The session's adapters for the receiver's servants: TLS and the accelerated transport's.
    void setObjectAdapters(Ice::ObjectAdapterPtr tls, Ice::ObjectAdapterPtr accelerated);

    virtual void createMediaControl();
    virtual std::string createVideoStream(const std::string& host, int port,
                                          std::shared_ptr<IVideoStreamObserver> observer, bool gpu, int sessionId,
                                          const IStreamControlPrx& control);
    virtual std::string createCursorStream(const std::string& host, int port,
                                           std::shared_ptr<ICursorStreamObserver> observer, int sessionId,
                                           const IStreamControlPrx& control);
    virtual std::string createNotificationStream(const std::string& host, int port, int sessionId,
                                                 const IStreamControlPrx& control);
    virtual std::string getSenderCapabilities(const IStreamControlPrx& control);
    // Rebuilds the session's receive graph for a slice count (checked: 1 to 16).
    virtual void recreateVideoStream(const std::string& streamId, int sessionId, unsigned int slices);
    virtual void enableVessaUdpTransport();
    virtual void disableVessaUdpTransport();

    // The proxy text of an object of the sender, for the log (the proxy itself is made by
    // planeProxy); name and host are checked as planeProxy checks them.
    std::string createStringifiedProxy(const Ice::Identity& control, const std::string& name, const std::string& host,
                                       int port) const;
    // The sender's object name (checked) in the control's category, on host and port with the
    // error time-out over the chosen transport; StreamNameException for a refused name or host.
    Ice::ObjectPrx planeProxy(const IStreamControlPrx& control, const std::string& name, const std::string& host,
                              int port) const;
    Ice::ObjectAdapterPtr getIceObjectAdapter() const;
    void connectMediaSource(const IStreamControlPrx& control, const std::string& streamId, const std::string& host,
                            int port);
    int errorTimeout() const { return m_errorTimeout; }
    // Tests: a short time-out instead of the setting's.
    void setErrorTimeout(int milliseconds) { m_errorTimeout = milliseconds; }
    bool vessaTransport() const { return m_vessa; }

    // The receive graph's stages. Each returns its task and appends it to the task list; the
    // decoder is null where no decoder is supported (this platform), and then no graph is built.
    virtual Morvel::Task* createDecoder(const std::string& name, int index);
    virtual Morvel::Task* createImageConverterStage(const std::string& streamId);
    virtual Morvel::Task* createSource(const std::string& streamId, int sessionId, int slices,
                                       Morvel::Task* reassembler, Morvel::Task* rateController);
    virtual Morvel::Task* createSource(const std::string& streamId, int sessionId, Morvel::Task* rateController);
    virtual Morvel::Task* createRendererAdapter(const std::string& streamId,
                                                std::shared_ptr<IVideoStreamObserver> observer);
    virtual Morvel::Task* createReassembler(const std::string& streamId, int slices);
    virtual Morvel::Task* createRateController(const std::string& streamId, int sessionId);
    virtual void createSlicedMediaPipeline(const std::string& streamId, std::shared_ptr<IVideoStreamObserver> observer,
                                           int sessionId, unsigned int slices);
    virtual void createUnslicedMediaPipeline(const std::string& streamId,
                                             std::shared_ptr<IVideoStreamObserver> observer, int sessionId);

    // Builds the receive graph of a video stream for a slice count (below 2: unsliced). The
    // registry's error (no media control, a second video source) is logged and rethrown.
    void createMediaPipeline(const std::string& streamId, const std::shared_ptr<IVideoStreamObserver>& observer,
                             int sessionId, unsigned int slices);
    // Opens the framework for one more graph: threads, no input queue limit, power-of-two memory.
    void initMorvel(int slices);
    // "ImageCodec.DecodePipeline.Threads", or 20 a session when 0; at most 100.
    unsigned int getNumThreads(int unused = 0);
    // Hands the controller to every measured task of the task list.
    void setRateController(Morvel::Task* controller);
    const std::vector<Morvel::Task*>& taskList() const { return m_tasks; }

protected:
    // For stage creators of subclasses: the task joins the graph under construction.
    void appendTask(Morvel::Task* task) { m_tasks.push_back(task); }
    // Discards what a failed build left: its tasks and the framework reference it took.
    void discardBuild(int sessionId);

private:
    // Takes down what a failed build made: the named sinks of the session, and the stream at the
    // sender (bounded by the time-out; its failure only logged).
    void discardStream(int sessionId, std::initializer_list<const char*> sinks,
                       const std::function<void()>& destroyRemote, const char* operation);

    bool m_morvelOpened = false;
    bool m_vessa = false;
    std::shared_ptr<Crell::Mutex> m_geometryLock;
    std::vector<Morvel::Task*> m_tasks;
    int m_errorTimeout = 30000;
    Ice::ObjectAdapterPtr m_tlsAdapter;
    Ice::ObjectAdapterPtr m_vessaAdapter;
};

} // namespace MediaStream
