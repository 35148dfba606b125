#pragma once

#include "core/LegacyProtocol/LegacyProtocolTypes.h"

#include <ICodecIntf.h>
#include <ICursorShapeData.h>
#include <IDisplayProperties.h>
#include <IIceSenderLens.h>
#include <IImage.h>
#include <IReceiverIntf.h>
#include <ISenderDisplayIntf.h>

#include <vector>

// Conversions between the legacy protocol's domain records and their wire counterparts. Every
// conversion copies field by field, keeps the order and length of sequences and changes no value.
// Reentrant; no thread affinity.
//
// Failures: a null Sender::IDisplayProperties handle raises IceUtil::NullHandleException. A domain
// enumerator number that the wire enumeration cannot hold (codec above 3, sender kind above 1, PAM
// style above 3, orientation above 3, multi-display mode above 2, experience mode above 2, or any
// of them negative) raises LegacyProtocol::RangeException naming the field and the limit; it is
// never copied into the wire type, whose generated code could not send it anyway.
namespace Translations {

// Domain to wire; byte sequences are moved.
Imagery::IImage translate(LegacyProtocol::IImage image);
Cursors::ICursorShapeData translate(LegacyProtocol::ICursorShapeData shape);
std::vector<Receiver::PamMessage> translate(std::vector<LegacyProtocol::PamMessage> messages);
Sender::IDisplayPropertiesPtr translate(LegacyProtocol::DisplaySize size);
std::vector<Sender::IIceLensRect> translate(std::vector<LegacyProtocol::LensViewport> viewports);
std::vector<OrvDisplay::DisplayProperties> translate(std::vector<LegacyProtocol::DisplayProperties> displays);
std::vector<OrvCodec::ImageCodec> translate(std::vector<LegacyProtocol::ImageCodec> codecs);
OrvCodec::ImageCodec translate(LegacyProtocol::ImageCodec codec);
Sender::ExperienceMode translate(LegacyProtocol::ExperienceMode mode);

// Wire to domain.
LegacyProtocol::IImage translate(const Imagery::IImage& image);
LegacyProtocol::ICursorShapeData translate(const Cursors::ICursorShapeData& shape);
LegacyProtocol::PamMessage translate(const Receiver::PamMessage& message);
std::vector<LegacyProtocol::PamMessage> translate(const std::vector<Receiver::PamMessage>& messages);
LegacyProtocol::DisplaySize translate(const Sender::IDisplayPropertiesPtr& size);
std::vector<LegacyProtocol::LensViewport> translate(const std::vector<Sender::IIceLensRect>& viewports);
std::vector<LegacyProtocol::ImageCodec> translate(const std::vector<OrvCodec::ImageCodec>& codecs);
std::vector<LegacyProtocol::DisplayProperties> translate(const std::vector<OrvDisplay::DisplayProperties>& displays);
LegacyProtocol::ImageCodec translate(OrvCodec::ImageCodec codec);

} // namespace Translations
