#pragma once

#include "core/LegacyProtocol/WireSequence.h"

#include <Ice/Config.h>

#include <cstddef>
#include <utility>
#include <vector>

// The C++ type of a byte sequence that is the bulk of its message (an image piece): the bytes
// are seen where they lie instead of being copied into a vector of their own. On the sending side
// a view of the caller's vector is marshalled straight into the request; on the receiving side
// the view points into Ice's message buffer and is valid only while the request is dispatched,
// so a servant that keeps the bytes copies them (once, into storage of its choosing). Read
// through the same 64-bit count check as every other sequence a peer sends. Wire-identical to
// Ice::ByteSeq.
namespace LegacyProtocol {

class WireByteView {
public:
    WireByteView() = default;
    WireByteView(const Ice::Byte* begin, const Ice::Byte* end) : m_begin(begin), m_end(end) {}
    // The vector must outlive every use of the view.
    WireByteView(const std::vector<Ice::Byte>& bytes) : m_begin(bytes.data()), m_end(bytes.data() + bytes.size()) {}

    const Ice::Byte* begin() const { return m_begin; }
    const Ice::Byte* end() const { return m_end; }
    const Ice::Byte* data() const { return m_begin; }
    std::size_t size() const { return static_cast<std::size_t>(m_end - m_begin); }
    bool empty() const { return m_begin == m_end; }

private:
    const Ice::Byte* m_begin = nullptr;
    const Ice::Byte* m_end = nullptr;
};

} // namespace LegacyProtocol

namespace Ice {

template <> struct StreamableTraits<LegacyProtocol::WireByteView> {
    static const StreamHelperCategory helper = StreamHelperCategorySequence;
    static const int minWireSize = 1;
    static const bool fixedLength = false;
};

template <> struct StreamHelper<LegacyProtocol::WireByteView, StreamHelperCategorySequence> {
    template <class S> static void write(S* stream, const LegacyProtocol::WireByteView& v)
    {
        stream->write(v.begin(), v.end());
    }

    template <class S> static void read(S* stream, LegacyProtocol::WireByteView& v)
    {
        LegacyProtocol::checkAnnouncedCount(stream, 1);
        std::pair<const Ice::Byte*, const Ice::Byte*> bytes;
        stream->read(bytes);
        v = LegacyProtocol::WireByteView(bytes.first, bytes.second);
    }
};

} // namespace Ice
