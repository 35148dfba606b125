#include "receiver/clipboard/RemoteOperations.h"

#include "utilities/Log/LogStream.h"

namespace OrvClipboard {

void RemoteOperation::execute()
{
    try {
        run();
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR(name() << "::execute - exception: " << ex);
    }
}

} // namespace OrvClipboard
