#pragma once

#include "core/LegacyProtocol/DisplayExceptions.h"
#include "core/LegacyProtocol/LegacyProtocolTypes.h"
#include "core/LegacyProtocol/Receiver/Services/MediaStreamException.h"

#include <ICodecIntf.h>
#include <ICursorMediaPlane.h>
#include <IIceSenderLens.h>
#include <ISenderDisplayIntf.h>
#include <IStreamControl.h>

#include <Ice/Connection.h>

#include <string>
#include <vector>

// Domain wrappers of the sender's objects. Settings and notifications go oneway (or async oneway
// for stream destruction) and never wait; queries and the two display setters are twoway.
// Read-only after construction, no lock, any thread; twoway calls block the caller until the
// reply or the proxy's time-out. Ice local exceptions reach the caller unchanged; a null proxy at
// construction raises IceUtil::NullHandleException.

class ISenderDisplayProxy {
public:
    virtual ~ISenderDisplayProxy() = default;
    virtual void requestImageUpdate(bool full) = 0;
    virtual LegacyProtocol::DisplaySize getDisplayProperties() = 0;
    // Throws the LegacyProtocol display exceptions in place of the sender's.
    virtual void setDisplayProperties(LegacyProtocol::DisplaySize size) = 0;
    virtual bool isImagePrefetchEnabled() = 0;
    virtual void setDisplays(std::vector<LegacyProtocol::DisplayProperties> displays) = 0;
    virtual void setExperienceMode(LegacyProtocol::ExperienceMode mode) = 0;
    virtual void setMinimumImageQuality(int quality) = 0;
    virtual void setMinimumUpdateRate(int rate) = 0;
    virtual void setDesiredBandwidth(int bandwidth) = 0;
    virtual Ice::ConnectionPtr connection() = 0;
    virtual Ice::ObjectPrx underlyingProxy() = 0;
};

class ICodecProxy {
public:
    virtual ~ICodecProxy() = default;
    virtual void setCodec(LegacyProtocol::ImageCodec codec) = 0;
    virtual LegacyProtocol::ImageCodec getCodec() = 0;
    virtual void setQualityFactor(unsigned int quality) = 0;
    virtual std::int32_t getQualityFactor() = 0;
    virtual std::vector<LegacyProtocol::ImageCodec> getSupportedCodecs() = 0;
    virtual void setQualityBoost(bool boost) = 0;
    virtual Ice::ConnectionPtr connection() = 0;
    virtual Ice::ObjectPrx underlyingProxy() = 0;
};

class ILensProxy {
public:
    virtual ~ILensProxy() = default;
    virtual bool isLensEnabled() = 0;
    virtual std::vector<LegacyProtocol::LensViewport> getLensViewport() = 0;
    virtual Ice::ConnectionPtr connection() = 0;
    virtual Ice::ObjectPrx underlyingProxy() = 0;
};

class IStreamControlProxy {
public:
    virtual ~IStreamControlProxy() = default;
    virtual void enableGridPipeline() = 0;
    // Throws MediaStreamException with the sender's reason.
    virtual std::string createVideoStream(int encodingPreference) = 0;
    virtual void destroyVideoStream(std::string planeId) = 0;
    virtual std::string getCapabilities() = 0;
    virtual std::string createCursorStream() = 0;
    virtual void destroyCursorStream(std::string planeId) = 0;
    virtual std::string createNotificationStream() = 0;
    virtual void destroyNotificationStream(std::string planeId) = 0;
    virtual std::string getSenderStatus() = 0;
    virtual Ice::ConnectionPtr connection() = 0;
    virtual Ice::Identity identity() = 0;
    virtual std::string toString() = 0;
    virtual Ice::ObjectPrx underlyingProxy() = 0;
};

class ICursorMediaPlaneProxy {
public:
    virtual ~ICursorMediaPlaneProxy() = default;
    virtual void sendData(LegacyProtocol::ICursorShapeData shape) = 0;
    virtual void sendPosition(short x, short y) = 0;
};

class SenderDisplayProxy : public ISenderDisplayProxy {
public:
    explicit SenderDisplayProxy(const Sender::ISenderDisplayIntfPrx& proxy);
    void requestImageUpdate(bool full) override;
    LegacyProtocol::DisplaySize getDisplayProperties() override;
    void setDisplayProperties(LegacyProtocol::DisplaySize size) override;
    bool isImagePrefetchEnabled() override;
    void setDisplays(std::vector<LegacyProtocol::DisplayProperties> displays) override;
    void setExperienceMode(LegacyProtocol::ExperienceMode mode) override;
    void setMinimumImageQuality(int quality) override;
    void setMinimumUpdateRate(int rate) override;
    void setDesiredBandwidth(int bandwidth) override;
    Ice::ConnectionPtr connection() override;
    Ice::ObjectPrx underlyingProxy() override;

private:
    Sender::ISenderDisplayIntfPrx m_oneway;
    Sender::ISenderDisplayIntfPrx m_twoway;
};

class CodecProxy : public ICodecProxy {
public:
    explicit CodecProxy(const OrvCodec::ICodecIntfPrx& proxy);
    void setCodec(LegacyProtocol::ImageCodec codec) override;
    LegacyProtocol::ImageCodec getCodec() override;
    void setQualityFactor(unsigned int quality) override;
    std::int32_t getQualityFactor() override;
    std::vector<LegacyProtocol::ImageCodec> getSupportedCodecs() override;
    void setQualityBoost(bool boost) override;
    Ice::ConnectionPtr connection() override;
    Ice::ObjectPrx underlyingProxy() override;

private:
    OrvCodec::ICodecIntfPrx m_oneway;
    OrvCodec::ICodecIntfPrx m_twoway;
};

class LensProxy : public ILensProxy {
public:
    explicit LensProxy(const Sender::IIceSenderLensPrx& proxy);
    bool isLensEnabled() override;
    std::vector<LegacyProtocol::LensViewport> getLensViewport() override;
    Ice::ConnectionPtr connection() override;
    Ice::ObjectPrx underlyingProxy() override;

private:
    Sender::IIceSenderLensPrx m_twoway;
};

class StreamControlProxy : public IStreamControlProxy {
public:
    explicit StreamControlProxy(const MediaStream::IStreamControlPrx& proxy);
    void enableGridPipeline() override;
    std::string createVideoStream(int encodingPreference) override;
    void destroyVideoStream(std::string planeId) override;
    std::string getCapabilities() override;
    std::string createCursorStream() override;
    void destroyCursorStream(std::string planeId) override;
    std::string createNotificationStream() override;
    void destroyNotificationStream(std::string planeId) override;
    std::string getSenderStatus() override;
    Ice::ConnectionPtr connection() override;
    Ice::Identity identity() override;
    std::string toString() override;
    Ice::ObjectPrx underlyingProxy() override;

private:
    MediaStream::IStreamControlPrx m_oneway;
    MediaStream::IStreamControlPrx m_twoway;
};

class CursorMediaPlaneProxy : public ICursorMediaPlaneProxy {
public:
    explicit CursorMediaPlaneProxy(Ice::ObjectPrx proxy);
    void sendData(LegacyProtocol::ICursorShapeData shape) override;
    void sendPosition(short x, short y) override;

private:
    MediaStream::ICursorMediaPlanePrx m_oneway;
};
