#pragma once

#include <vector>

// What a smartcard device worker reports back to its channel: a card's response, a handshake
// request, an error and the loss of the card. Called on the worker's thread.
namespace Smartcard {

class IResponseHandler {
public:
    virtual void onDeviceResponse(const std::vector<unsigned char>& response) = 0;
    virtual void onHandshakeRequest(const std::vector<unsigned char>& request) = 0;
    virtual void onDeviceError(int error) = 0;
    virtual void onCardRemoved() = 0;
    virtual ~IResponseHandler() = default;
};

} // namespace Smartcard
