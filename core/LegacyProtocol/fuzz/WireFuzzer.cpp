// Unmarshals the legacy wire records from arbitrary bytes, as a sender's message would carry
// them, and translates what was read into domain records. The first byte picks the record.

#include "core/LegacyProtocol/RangeCheck.h"
#include "core/LegacyProtocol/Translations.h"

#include <ISecurityIntf.h>
#include <ISenderIntf.h>

#include <Ice/Ice.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

Ice::CommunicatorPtr communicator()
{
    static Ice::CommunicatorPtr instance = [] {
        Ice::InitializationData init;
        init.properties = Ice::createProperties();
        init.properties->setProperty("Ice.Default.EncodingVersion", "1.0");
        return Ice::initialize(init);
    }();
    return instance;
}

void decode(std::uint8_t kind, Ice::InputStream& in)
{
    switch (kind % 9) {
    case 0: {
        Imagery::IImage image;
        in.read(image);
        Translations::translate(image);
        break;
    }
    case 1: {
        Cursors::ICursorShapeData shape;
        in.read(shape);
        Translations::translate(Translations::translate(shape));
        break;
    }
    case 2: {
        Receiver::PamMessageSeq messages;
        in.read(messages);
        Translations::translate(Translations::translate(messages));
        break;
    }
    case 3: {
        OrvDisplay::DisplayPropertiesSeq displays;
        in.read(displays);
        Translations::translate(Translations::translate(displays));
        break;
    }
    case 4: {
        Sender::IIceLensRectSeq viewports;
        in.read(viewports);
        Translations::translate(viewports);
        break;
    }
    case 5: {
        OrvCodec::ImageCodecSeq codecs;
        in.read(codecs);
        Translations::translate(Translations::translate(codecs));
        break;
    }
    case 6: {
        Sender::IDisplayPropertiesPtr size;
        in.read(size);
        in.readPendingValues();
        if (size) {
            Translations::translate(size);
        }
        break;
    }
    case 7: {
        // The service dictionary's proxies are decoded by Ice alone, and Ice 3.7 reserves room for
        // an announced endpoint count without checking it; the version text list of a sender's
        // reply stands in here.
        LegacyProtocol::WireStrings texts;
        in.read(texts);
        break;
    }
    default: {
        SecurityNS::AuthenticationMethodSeq methods;
        in.read(methods);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::vector<Ice::Byte> bytes(data + 1, data + size);
    Ice::InputStream in(communicator(), bytes);
    try {
        decode(data[0], in);
    } catch (const Ice::LocalException&) {
        // A malformed message is refused by the unmarshaller: that is the expected outcome.
    } catch (const LegacyProtocol::RangeException&) {
    }
    return 0;
}
