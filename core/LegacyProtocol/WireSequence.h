#pragma once

#include <Ice/InputStream.h>
#include <Ice/OutputStream.h>
#include <Ice/StreamHelpers.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The C++ type of every Slice sequence a peer sends us (see the "cpp:type" metadata in the Slice
// files). Ice 3.7 checks an announced element count against the bytes left in the message in
// 32-bit arithmetic, so a count near 2^31 (or 2^32 divided by the element's wire size) wraps past
// the check: Ice then reserves up to 64 GB for a few bytes of input, or copies a byte sequence from
// far beyond the message. Reading through this type checks the count in 64 bits first and refuses
// the message before Ice allocates anything; the elements are then read by Ice as before.
namespace LegacyProtocol {

template <typename T> class WireSequence : public std::vector<T> {
public:
    using std::vector<T>::vector;
    WireSequence() = default;
    WireSequence(const std::vector<T>& other) : std::vector<T>(other) {}
    WireSequence(std::vector<T>&& other) noexcept : std::vector<T>(std::move(other)) {}
};

using WireBytes = WireSequence<Ice::Byte>;
using WireStrings = WireSequence<std::string>;

// Peeks at the element count at the stream's position and throws Ice::UnmarshalOutOfBoundsException
// (and logs at ERROR, naming the count, the element's least wire size and the bytes left) when
// count x minimumElementSize exceeds the bytes after it. Leaves the stream where it was.
void checkAnnouncedCount(Ice::InputStream* stream, int minimumElementSize);

} // namespace LegacyProtocol

namespace Ice {

template <typename T> struct StreamableTraits<LegacyProtocol::WireSequence<T>> {
    static const StreamHelperCategory helper = StreamHelperCategorySequence;
    static const int minWireSize = 1;
    static const bool fixedLength = false;
};

template <typename T> struct StreamHelper<LegacyProtocol::WireSequence<T>, StreamHelperCategorySequence> {
    template <class S> static void write(S* stream, const LegacyProtocol::WireSequence<T>& v)
    {
        stream->write(static_cast<const std::vector<T>&>(v));
    }

    template <class S> static void read(S* stream, LegacyProtocol::WireSequence<T>& v)
    {
        LegacyProtocol::checkAnnouncedCount(stream, StreamableTraits<T>::minWireSize);
        if constexpr (std::is_same<T, Ice::Byte>::value) {
            // Ice's own byte-vector read zero-fills the vector before copying into it; image
            // pieces are the bulk of every message, so they are copied once, straight from the
            // message buffer.
            std::pair<const Ice::Byte*, const Ice::Byte*> bytes;
            stream->read(bytes);
            v.assign(bytes.first, bytes.second);
        } else {
            stream->read(static_cast<std::vector<T>&>(v));
        }
    }
};

} // namespace Ice
