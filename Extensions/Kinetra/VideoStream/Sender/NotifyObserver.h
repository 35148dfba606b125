#pragma once

#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"
#include "receiver/connection/contract/IConnection.h"

#include <Ice/LocalException.h>

#include <exception>
#include <functional>

// The one way the sender's VideoStream objects call a receiver's observer: a failure never goes
// back to the caller; a lost or closed connection is reported with recommendation 2, anything else
// with 0. Nothing happens without an observer.
template <class T> void notifyObserver(T observer, ConnectionHolder holder, const std::function<void(T)>& action)
{
    if (!observer) {
        return;
    }
    try {
        action(observer);
    } catch (const Ice::ConnectionLostException& e) {
        holder.connection->reportIssue(IssuerRecommendation(2), holder.uniqueId, e.what());
    } catch (const Ice::CloseConnectionException& e) {
        holder.connection->reportIssue(IssuerRecommendation(2), holder.uniqueId, e.what());
    } catch (const std::exception& e) {
        holder.connection->reportIssue(IssuerRecommendation(0), holder.uniqueId, e.what());
    }
}

// The same rule for a call made directly on the caller's thread (frames, cursor updates).
template <class Call> void guardObserverCall(const ConnectionHolder& holder, Call&& call)
{
    try {
        call();
    } catch (const Ice::ConnectionLostException& e) {
        holder.connection->reportIssue(IssuerRecommendation(2), holder.uniqueId, e.what());
    } catch (const Ice::CloseConnectionException& e) {
        holder.connection->reportIssue(IssuerRecommendation(2), holder.uniqueId, e.what());
    } catch (const std::exception& e) {
        holder.connection->reportIssue(IssuerRecommendation(0), holder.uniqueId, e.what());
    }
}
