#pragma once

#include "utilities/Exception.h"

// The sender could not create a media stream; the message is the sender's reason.
class MediaStreamException : public Utilities::Exception {
public:
    using Utilities::Exception::Exception;
};
