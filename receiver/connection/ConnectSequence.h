#pragma once

#include "receiver/connection/ConnectTask.h"
#include "receiver/connection/IConnectSequence.h"
#include "receiver/connection/IConnectSequenceSession.h"
#include "receiver/connection/ITask.h"
#include "receiver/security/SecurityTypes.h"
#include "utilities/Statistics/DataTrackerHelper.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ReceiverConnection;

// The ordered, named steps of one connection: five that build its network and legacy receiver
// and authenticate, sixteen that set the connection up after authentication. Every phase and
// every step is timed into one-sample trackers under the connection's statistics node
// "ConnectionTime": "EstablishConnection", "ConnectionSetup", "FirstImageUpdate" (started here,
// marked by the renderer at the first picture), then each step's own trackers.
//
// The set-up steps are given by name (PostAuthenticationSteps); a step without a given
// perform does nothing, and holds its place, its name and its trackers.
//
// Threads: connect on the connector thread, setupConnection on the session's connect thread,
// reconnect on the reconnect thread, tearDown where the connection is destroyed; one at a time.
// No lock. The connection and the session outlive the sequence.
class ConnectSequence : public IConnectSequence {
public:
    struct Step {
        ConnectTask::Function perform;
        ConnectTask::Function undo;
    };
    using PostAuthenticationSteps = std::map<std::string, Step>;

    // The names of the set-up steps in order, and which of them have an undo.
    static const std::vector<std::string>& postAuthenticationTaskNames();
    static bool hasUndo(const std::string& postAuthenticationTaskName);

    ConnectSequence(ReceiverConnection* connection, IConnectSequenceSession& session,
                    PostAuthenticationSteps steps = PostAuthenticationSteps());
    ~ConnectSequence() override;
    ConnectSequence(const ConnectSequence&) = delete;
    ConnectSequence& operator=(const ConnectSequence&) = delete;

    // Failures of the standard family end the phase quietly (the failing step has logged it);
    // authenticationResult and authenticationFailure tell what happened.
    void connect() override;
    void setupConnection() override;
    void reconnect() override;
    void tearDown() override;
    // What the stop check answers; false without one.
    bool isStopped() const override;

    // Asked before each step of a phase: once it answers true (the thread running the sequence
    // was stopped), the phase ends before its next step with a ConnectionFailureException, and
    // the caller undoes what the steps did as for any failed step. None: the phase never stops.
    void setStopCheck(std::function<bool()> stopped) { m_stopped = std::move(stopped); }

    void addAuthenticationTask(std::shared_ptr<ConnectTask> task);
    void addPostAuthenticationTask(std::shared_ptr<ConnectTask> task);

    // (4, 0), not authenticated, until the authentication step completes.
    SecurityNS::AuthResult authenticationResult() const { return m_authenticationResult; }
    // Why the authentication phase ended early (the failing step's exception text), so a later
    // step can report that cause rather than "not authenticated"; empty when it did not.
    std::string authenticationFailure() const { return m_authenticationFailure; }

    const std::vector<std::shared_ptr<ITask<bool>>>& authenticationTasks() const { return m_authenticationTasks; }
    const std::vector<std::shared_ptr<ITask<bool>>>& postAuthenticationTasks() const
    {
        return m_postAuthenticationTasks;
    }
    Utilities::DataTrackerHelper& connectionTime() { return m_connectionTime; }

private:
    void initializeConnectionProperties();
    void initializeNetwork();
    void createLegacyProtocolLayer();
    void hookLegacyReceiver();
    void authenticateToSender(bool reconnecting);
    void runAuthentication(bool reconnecting);
    void runPostAuthentication(bool reconnecting);
    void performAll(const std::vector<std::shared_ptr<ITask<bool>>>& tasks, bool reconnecting);

    ReceiverConnection& m_connection;
    IConnectSequenceSession& m_session;
    std::vector<std::shared_ptr<ITask<bool>>> m_authenticationTasks;
    std::vector<std::shared_ptr<ITask<bool>>> m_postAuthenticationTasks;
    SecurityNS::AuthResult m_authenticationResult{SecurityNS::AuthNotAuthenticated, SecurityNS::Success};
    std::string m_authenticationFailure;
    Utilities::DataTrackerHelper m_connectionTime;
    std::function<bool()> m_stopped;
};
