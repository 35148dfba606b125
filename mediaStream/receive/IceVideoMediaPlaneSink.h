#pragma once

#include "crestal/CrestalObjectT.h"
#include "mediaStream/receive/ObserverMap.h"

#include <IMediaPlane.h>
#include <Ice/Ice.h>

#include <memory>
#include <string>
#include <vector>

namespace MediaStream {

class IMediaPlaneObserver {
public:
    virtual ~IMediaPlaneObserver() = default;
    virtual void onSendData(const std::vector<long>& generation, unsigned int sliceIndex, unsigned int slices,
                            const std::vector<unsigned char>& data) = 0;
};

// The servant the sender pushes encoded video into (Ice server threads).
class IceVideoMediaPlane : public IMediaPlane {
public:
    IceVideoMediaPlane();
    ~IceVideoMediaPlane() override;
    void sendData(const StreamSequence& generation, Ice::Byte sliceIndex, Ice::Byte slices, const MediaData& data,
                  const Ice::Current&) override;
    void registerObserver(const std::string& name, std::shared_ptr<IMediaPlaneObserver> observer);
    void unregisterObserver(const std::string& name);
    void unregisterAllObservers();

private:
    ObserverMap<IMediaPlaneObserver> m_observers;
};

// A session's video media plane: serves the servant under the (checked) stream id, has media
// control rebuild the receive graph when the sender's generation changes (slice count and
// generation length checked first), and hands every unit to the session's video source.
// Per-session registry object "IceVideoMediaPlaneSink".
class IceVideoMediaPlaneSink : public IMediaPlaneObserver, public Crestal::CrestalObjectT<IceVideoMediaPlaneSink> {
public:
    static inline std::string m_crestalName = "IceVideoMediaPlaneSink";
    // The bounds of what a sender's unit may ask for: the slices of one frame, the numbers of a
    // generation.
    static constexpr unsigned kMaxSlices = 16;
    static constexpr std::size_t kMaxGenerationLength = 16;

    static std::shared_ptr<IceVideoMediaPlaneSink> create(const std::string& planeId,
                                                          const Ice::ObjectAdapterPtr& adapter, int sessionId);
    ~IceVideoMediaPlaneSink() override;

    void onSendData(const std::vector<long>& generation, unsigned int sliceIndex, unsigned int slices,
                    const std::vector<unsigned char>& data) override;
    void prepareForDelete();
    void handleMedia(const std::vector<unsigned char>& data);

private:
    IceVideoMediaPlaneSink(const std::string& planeId, Ice::ObjectAdapterPtr adapter);
    void init(const std::shared_ptr<IceVideoMediaPlaneSink>& self);

    Ice::ObjectAdapterPtr m_adapter;
    IceUtil::Handle<IceVideoMediaPlane> m_servant;
    const Ice::Identity m_identity;
    const std::string m_planeId;
    std::mutex m_generationMutex;
    std::vector<long> m_lastGeneration;
};

} // namespace MediaStream
