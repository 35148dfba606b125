#pragma once

#include "core/LegacyProtocol/Sender/Services/IReceiverProxy.h"

#include <Ice/LocalException.h>

#include <mutex>
#include <string>
#include <vector>

namespace DisplayStreamSenderTesting {

// The receiver's callback object as the sender's objects call it, recording the calls that the
// DisplayStream sender makes (image pieces, ends, flushes, cursor and desktop size); a scripted
// failure makes the next image call throw. Thread-safe. The rest answer nothing.
class RecordingReceiverProxy : public IReceiverProxy {
public:
    struct Piece {
        LegacyProtocol::ImageCodec codec;
        short x, y, width, height;
        std::size_t bytes;
    };
    struct Calls {
        std::vector<Piece> pieces;
        std::vector<int> ends;
        int flushes = 0;
        // What a flush sent: the pieces and end of each flushed image, in order.
        std::vector<std::vector<Piece>> flushedPieces;
        std::vector<std::pair<short, short>> positions;
        int shapes = 0;
        std::vector<LegacyProtocol::DisplaySize> sizes;
    };

    Calls calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // The next endImageUpdate throws Ice::ConnectionLostException.
    void loseConnection()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lose = true;
    }

    void putImageUpdate(LegacyProtocol::ImageCodec codec, short x, short y, short width, short height,
                        const std::vector<unsigned char>& data) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.pieces.push_back({codec, x, y, width, height, data.size()});
        m_batch.push_back({codec, x, y, width, height, data.size()});
    }
    void endImageUpdate(int pieceCount) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_lose) {
            m_lose = false;
            m_batch.clear();
            throw Ice::ConnectionLostException(__FILE__, __LINE__);
        }
        m_calls.ends.push_back(pieceCount);
    }
    void flushBatches() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_calls.flushes;
        m_calls.flushedPieces.push_back(std::move(m_batch));
        m_batch.clear();
    }
    void setCursorShape(const LegacyProtocol::ICursorShapeData&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_calls.shapes;
    }
    void setCursorPosition(short x, short y) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.positions.emplace_back(x, y);
    }
    void changeDisplayResolution(const LegacyProtocol::DisplaySize& size) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.sizes.push_back(size);
    }

    void beginImageUpdate() override {}
    void putCopy(short, short, short, short, short, short) override {}
    void setFloorOwner(bool) override {}
    void getPamResponse(const std::vector<LegacyProtocol::PamMessage>&, std::vector<std::string>&) override {}
    void sync() override {}
    void disconnect() override {}
    void reconnect(const std::string&) override {}
    void setReconnectCookie(const std::string&) override {}
    void getHostName(std::string&) override {}
    std::string getVordaReceiverVersion() override { return std::string(); }
    void isConnectionCompleteSupported() override {}
    void lensEnableEvent() override {}
    void lensDisableEvent() override {}
    void lensViewportEvent(const std::vector<LegacyProtocol::LensViewport>&) override {}
    void closeConnection(bool) override {}
    void ping() override {}
    Ice::ConnectionPtr connection() const override { return nullptr; }
    Ice::ObjectPrx rawProxy() const override { return nullptr; }

private:
    mutable std::mutex m_mutex;
    Calls m_calls;
    std::vector<Piece> m_batch;
    bool m_lose = false;
};

} // namespace DisplayStreamSenderTesting
