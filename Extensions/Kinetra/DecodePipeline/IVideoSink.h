#pragma once

#include "Extensions/Kinetra/VideoComponents/DecoderData.h"
#include "utilities/Rendering/ICompositor.h"

#include <memory>

class IDecodedPictureAccount;
class IFeedbackController;
class UnitBytesBudget;

namespace Utilities {
class Statistics;
}

// What a sink needs from its owner; the first three are required.
struct SinkInterfaces {
    std::shared_ptr<ICompositor> compositor;
    std::shared_ptr<IFeedbackController> feedbackController;
    // The statistics tree under which the sink publishes.
    std::shared_ptr<Utilities::Statistics> statistics;
    // The connection's account of the bytes its units hold before they are decoded, shared by all
    // its pipelines; empty, the sink keeps an account of its own.
    std::shared_ptr<UnitBytesBudget> unitBytes = nullptr;
    // The account the sink's decoder holds its pictures to where it allocates them; empty, the
    // decoder's config's.
    std::shared_ptr<IDecodedPictureAccount> pictures = nullptr;
};

// The receiver's decode pipeline for one video source, held by shared pointer by the protocol
// client that feeds it. onDataReceived is called on the client's threads; start, stop and the
// destructor on the owner's thread.
class IVideoSink {
public:
    virtual ~IVideoSink() = default;
    virtual void onDataReceived(DecoderData unit) = 0;
    virtual void onQualityChanged(const QualityData& quality) = 0;
    virtual SourceInfo getSourceImageInfo() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};
