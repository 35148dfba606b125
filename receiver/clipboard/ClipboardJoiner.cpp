#include "receiver/clipboard/ClipboardJoiner.h"

namespace OrvClipboard {

ClipboardJoiner::ClipboardJoiner(std::size_t maxContentBytes) : m_count(maxContentBytes) {}

ClipboardJoiner::Result ClipboardJoiner::add(const ClipboardData& chunk)
{
    const bool starting = !m_count.inProgress();
    const Result result = m_count.add(chunk);
    if (result == Result::Refused) {
        std::vector<unsigned char>().swap(m_buffer);
        return result;
    }
    if (starting) {
        m_buffer.clear();
        m_buffer.reserve(static_cast<std::size_t>(m_count.total()));
    }
    m_buffer.insert(m_buffer.end(), chunk.data.begin(), chunk.data.end());
    return result;
}

std::vector<unsigned char> ClipboardJoiner::take()
{
    std::vector<unsigned char> content;
    content.swap(m_buffer);
    m_count.reset();
    return content;
}

void ClipboardJoiner::reset()
{
    m_count.reset();
    std::vector<unsigned char>().swap(m_buffer);
}

} // namespace OrvClipboard
