/*
 * Converts records between the protocol's domain types and their Ice wire types, with the overload
 * chosen by the argument's type. Towards the wire, records are taken by value so that image bytes
 * and texts can be moved through, and enumeration numbers pass a range check that throws. Back
 * from the wire, the source is const and is copied, and enumerators become plain numbers
 * unchecked. Sequences go through one mapping helper that applies an element conversion to each
 * item, so one bad element fails the whole call. The functions keep no state between calls.
 */
#include "core/LegacyProtocol/Translations.h"

#include "core/LegacyProtocol/RangeCheck.h"

#include <IceUtil/Exception.h>

#include <utility>

namespace Translations {

namespace {

// The wire enumerations are plain C++ enums whose valid values stop at their last enumerator, so
// a domain number is checked before it becomes one.
template <typename WireEnum> WireEnum toWireEnum(const char* field, std::int32_t value, WireEnum last)
{
    // Both ends are valid: with a last enumerator of 2, the numbers 0 to 2 pass, while 3 and -1
    // throw. The check must stay ahead of the cast, which would not complain about a number
    // outside the enumeration.
    LegacyProtocol::checkRange(field, value, 0, static_cast<std::int64_t>(last));
    return static_cast<WireEnum>(value);
}

// The argument decides between moving and copying. From an rvalue vector the items are not const,
// so std::move lets convert take over their contents; from a const vector the same std::move
// yields a const rvalue, and the source stays unchanged.
template <typename To, typename From, typename Convert> std::vector<To> mapVector(From&& from, Convert convert)
{
    std::vector<To> result;
    // There is one result per item, so this is the final size and push_back never reallocates.
    result.reserve(from.size());
    for (auto& item : from) {
        result.push_back(convert(std::move(item)));
    }
    return result;
}

} // namespace

// A caller that moves its image in loses the bytes even if the codec is refused, because the
// parameter already owns them by then.
Imagery::IImage translate(LegacyProtocol::IImage image)
{
    Imagery::IImage wire;
    wire.codec = translate(image.codec);
    wire.x = image.x;
    wire.y = image.y;
    wire.width = image.width;
    wire.height = image.height;
    wire.bitsPerPixel = image.bitsPerPixel;
    wire.data = std::move(image.data);
    return wire;
}

Cursors::ICursorShapeData translate(LegacyProtocol::ICursorShapeData shape)
{
    Cursors::ICursorShapeData wire;
    wire.hotSpotX = shape.hotSpotX;
    wire.hotSpotY = shape.hotSpotY;
    wire.width = shape.width;
    wire.height = shape.height;
    // Both masks are images with a codec of their own, so a bad codec throws here as "image codec"
    // before the sender type is looked at.
    wire.andMask = translate(std::move(shape.andMask));
    wire.xorMask = translate(std::move(shape.xorMask));
    wire.senderType = toWireEnum("cursor sender type", shape.senderType, Cursors::SecondarySender);
    wire.alphaCursor = shape.alphaCursor;
    wire.reservedLong1 = shape.reservedLong1;
    wire.reservedLong2 = shape.reservedLong2;
    wire.reservedFlag1 = shape.reservedFlag1;
    wire.reservedFlag2 = shape.reservedFlag2;
    wire.reservedShort1 = shape.reservedShort1;
    wire.reservedShort2 = shape.reservedShort2;
    wire.reservedShort3 = shape.reservedShort3;
    wire.reservedShort4 = shape.reservedShort4;
    wire.reservedShort5 = shape.reservedShort5;
    wire.reservedShort6 = shape.reservedShort6;
    wire.reservedShort7 = shape.reservedShort7;
    return wire;
}

std::vector<Receiver::PamMessage> translate(std::vector<LegacyProtocol::PamMessage> messages)
{
    // The lambda takes each message by value, so a text is moved from the vector to the parameter
    // and on to the wire record without being copied.
    return mapVector<Receiver::PamMessage>(std::move(messages), [](LegacyProtocol::PamMessage message) {
        Receiver::PamMessage wire;
        wire.style = toWireEnum("PAM message style", message.style, Receiver::PamTextInfo);
        wire.text = std::move(message.text);
        return wire;
    });
}

Sender::IDisplayPropertiesPtr translate(LegacyProtocol::DisplaySize size)
{
    // The returned handle counts references and frees the object with the last one, so callers
    // must not delete it.
    return new Sender::IDisplayProperties(size.width, size.height);
}

std::vector<Sender::IIceLensRect> translate(std::vector<LegacyProtocol::LensViewport> viewports)
{
    return mapVector<Sender::IIceLensRect>(std::move(viewports), [](const LegacyProtocol::LensViewport& viewport) {
        Sender::IIceLensRect wire;
        wire.x = viewport.x;
        wire.y = viewport.y;
        wire.width = viewport.width;
        wire.height = viewport.height;
        return wire;
    });
}

std::vector<OrvDisplay::DisplayProperties> translate(std::vector<LegacyProtocol::DisplayProperties> displays)
{
    // If the third display has orientation 4, the two already converted are dropped with the local
    // result and the caller gets only the exception.
    return mapVector<OrvDisplay::DisplayProperties>(
        std::move(displays), [](const LegacyProtocol::DisplayProperties& display) {
            OrvDisplay::DisplayProperties wire;
            wire.x = display.x;
            wire.y = display.y;
            wire.width = display.width;
            wire.height = display.height;
            wire.orientation = toWireEnum("display orientation", display.orientation, OrvDisplay::Orientation270);
            wire.multiDisplayMode =
                toWireEnum("multi-display mode", display.multiDisplayMode, OrvDisplay::MultiDisplayOption2);
            wire.bitsPerPixel = display.bitsPerPixel;
            wire.refreshRate = display.refreshRate;
            wire.active = display.active;
            return wire;
        });
}

std::vector<OrvCodec::ImageCodec> translate(std::vector<LegacyProtocol::ImageCodec> codecs)
{
    // The lambda is needed because translate is overloaded: from its bare name the compiler could
    // not deduce the Convert type.
    return mapVector<OrvCodec::ImageCodec>(std::move(codecs),
                                           [](LegacyProtocol::ImageCodec codec) { return translate(codec); });
}

OrvCodec::ImageCodec translate(LegacyProtocol::ImageCodec codec)
{
    return toWireEnum("image codec", codec, OrvCodec::JPEGLS1);
}

Sender::ExperienceMode translate(LegacyProtocol::ExperienceMode mode)
{
    return toWireEnum("experience mode", mode, Sender::AdjustBandwidth);
}

LegacyProtocol::IImage translate(const Imagery::IImage& image)
{
    LegacyProtocol::IImage domain;
    domain.codec = translate(image.codec);
    domain.x = image.x;
    domain.y = image.y;
    domain.width = image.width;
    domain.height = image.height;
    domain.bitsPerPixel = image.bitsPerPixel;
    domain.data = image.data;
    return domain;
}

LegacyProtocol::ICursorShapeData translate(const Cursors::ICursorShapeData& shape)
{
    LegacyProtocol::ICursorShapeData domain;
    domain.hotSpotX = shape.hotSpotX;
    domain.hotSpotY = shape.hotSpotY;
    domain.width = shape.width;
    domain.height = shape.height;
    domain.andMask = translate(shape.andMask);
    domain.xorMask = translate(shape.xorMask);
    // An unscoped enumerator converts to a number by itself, so the reverse of toWireEnum needs
    // neither a cast nor a check.
    domain.senderType = shape.senderType;
    domain.alphaCursor = shape.alphaCursor;
    domain.reservedLong1 = shape.reservedLong1;
    domain.reservedLong2 = shape.reservedLong2;
    domain.reservedFlag1 = shape.reservedFlag1;
    domain.reservedFlag2 = shape.reservedFlag2;
    domain.reservedShort1 = shape.reservedShort1;
    domain.reservedShort2 = shape.reservedShort2;
    domain.reservedShort3 = shape.reservedShort3;
    domain.reservedShort4 = shape.reservedShort4;
    domain.reservedShort5 = shape.reservedShort5;
    domain.reservedShort6 = shape.reservedShort6;
    domain.reservedShort7 = shape.reservedShort7;
    return domain;
}

LegacyProtocol::PamMessage translate(const Receiver::PamMessage& message)
{
    LegacyProtocol::PamMessage domain;
    domain.style = message.style;
    domain.text = message.text;
    return domain;
}

std::vector<LegacyProtocol::PamMessage> translate(const std::vector<Receiver::PamMessage>& messages)
{
    return mapVector<LegacyProtocol::PamMessage>(
        messages, [](const Receiver::PamMessage& message) { return translate(message); });
}

LegacyProtocol::DisplaySize translate(const Sender::IDisplayPropertiesPtr& size)
{
    // Ice lets a class instance travel as null, so a peer can send an empty handle; it is refused
    // here before the fields are read.
    if (!size) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    LegacyProtocol::DisplaySize domain;
    domain.width = size->width;
    domain.height = size->height;
    return domain;
}

std::vector<LegacyProtocol::LensViewport> translate(const std::vector<Sender::IIceLensRect>& viewports)
{
    return mapVector<LegacyProtocol::LensViewport>(viewports, [](const Sender::IIceLensRect& wire) {
        LegacyProtocol::LensViewport domain;
        domain.x = wire.x;
        domain.y = wire.y;
        domain.width = wire.width;
        domain.height = wire.height;
        return domain;
    });
}

std::vector<LegacyProtocol::ImageCodec> translate(const std::vector<OrvCodec::ImageCodec>& codecs)
{
    return mapVector<LegacyProtocol::ImageCodec>(codecs, [](OrvCodec::ImageCodec codec) { return translate(codec); });
}

std::vector<LegacyProtocol::DisplayProperties> translate(const std::vector<OrvDisplay::DisplayProperties>& displays)
{
    return mapVector<LegacyProtocol::DisplayProperties>(displays, [](const OrvDisplay::DisplayProperties& wire) {
        LegacyProtocol::DisplayProperties domain;
        domain.x = wire.x;
        domain.y = wire.y;
        domain.width = wire.width;
        domain.height = wire.height;
        domain.orientation = wire.orientation;
        domain.multiDisplayMode = wire.multiDisplayMode;
        domain.bitsPerPixel = wire.bitsPerPixel;
        domain.refreshRate = wire.refreshRate;
        domain.active = wire.active;
        return domain;
    });
}

LegacyProtocol::ImageCodec translate(OrvCodec::ImageCodec codec)
{
    // Ice refuses a number outside the enumeration while unmarshalling, so a codec read from a
    // message is already in range here.
    return static_cast<LegacyProtocol::ImageCodec>(codec);
}

} // namespace Translations
