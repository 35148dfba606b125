#include "QueuedCallCompletion.h"

#include <utility>

QueuedCallCompletion::QueuedCallCompletion(End end, OnFailure onFailure)
    : m_end(std::move(end)), m_onFailure(std::move(onFailure))
{
}

Ice::CallbackPtr QueuedCallCompletion::callback(End end, OnFailure onFailure)
{
    IceUtil::Handle<QueuedCallCompletion> completion = new QueuedCallCompletion(std::move(end), std::move(onFailure));
    return Ice::newCallback(completion, &QueuedCallCompletion::completed);
}

void QueuedCallCompletion::completed(const Ice::AsyncResultPtr& result)
{
    try {
        m_end(result);
    } catch (const std::exception& failure) {
        if (m_onFailure) {
            m_onFailure(failure.what());
        }
    }
}
