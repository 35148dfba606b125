#include "receiver/session/ImagePrefetchQuestion.h"

#include "utilities/Log/LogStream.h"
#include "utilities/UiThreadCallObserver.h"

#include <Ice/Ice.h>
#include <IceUtil/Exception.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Receiver {

namespace {

// The question's lines read as when the session asked the sender itself.
const char* const kAskedBy = "Receiver::ReceiverSession::setMaxImageUpdateRequests";

} // namespace

struct ImagePrefetchQuestion::State {
    explicit State(Apply apply) : apply(std::move(apply)) {}

    // Applies the answer to question number asked, unless a later one was asked or the owner
    // forgot; counts it answered either way.
    void answer(std::uint64_t question, int count, Answer given)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (question == asked && apply) {
                apply(count, given);
            }
            --unanswered;
        }
        changed.notify_all();
    }

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    Apply apply;
    std::uint64_t asked = 0;
    std::uint64_t unanswered = 0;
};

// The end of one question, on the Ice thread that received the answer.
class ImagePrefetchQuestion::Answering : public IceUtil::Shared {
public:
    Answering(std::shared_ptr<State> state, Sender::ISenderDisplayIntfPrx display, int count, std::uint64_t question)
        : m_state(std::move(state)), m_display(std::move(display)), m_count(count), m_question(question)
    {
    }

    void completed(const Ice::AsyncResultPtr& result)
    {
        Answer given = Answer::Failed;
        try {
            given = m_display->end_isImagePrefetchEnabled(result) ? Answer::Supported : Answer::Declined;
        } catch (const Ice::OperationNotExistException&) {
            given = Answer::Missing;
        } catch (const IceUtil::Exception& e) {
            LOG_ERROR_FOR(kAskedBy, e);
        } catch (...) {
            LOG_ERROR_FOR(kAskedBy, "Unhandled exception");
        }
        m_state->answer(m_question, m_count, given);
    }

private:
    const std::shared_ptr<State> m_state;
    const Sender::ISenderDisplayIntfPrx m_display;
    const int m_count;
    const std::uint64_t m_question;
};

ImagePrefetchQuestion::ImagePrefetchQuestion(Apply apply) : m_state(std::make_shared<State>(std::move(apply))) {}

ImagePrefetchQuestion::~ImagePrefetchQuestion()
{
    forget();
}

void ImagePrefetchQuestion::ask(const Sender::ISenderDisplayIntfPrx& display, int count)
{
    std::uint64_t question = 0;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        question = ++m_state->asked;
        ++m_state->unanswered;
    }
    try {
        if (!display) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        IceUtil::Handle<Answering> answering = new Answering(m_state, display, count, question);
        // Its answer goes to the callback: what the asking thread waits for next is not this call.
        const Utilities::UiThreadCallObserver::NotWaiting asked;
        display->begin_isImagePrefetchEnabled(Ice::newCallback(answering, &Answering::completed));
    } catch (const IceUtil::Exception& e) {
        LOG_ERROR_FOR(kAskedBy, e);
        m_state->answer(question, count, Answer::Failed);
    }
}

void ImagePrefetchQuestion::forget()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->apply = nullptr;
}

bool ImagePrefetchQuestion::waitForAnswers(std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->changed.wait_for(lock, limit, [this] { return m_state->unanswered == 0; });
}

} // namespace Receiver
