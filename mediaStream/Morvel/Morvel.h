#pragma once

#include "mediaStream/Morvel/MorvelFwd.h"

#include <cstdint>
#include <string>

// Events for the framework's monitors.
enum MorvelMonitorEvent : std::int32_t { MORVEL_STRUCTURE_CHANGED = 0, MORVEL_CLOSING = 1 };
typedef void (*MorvelMonitorFunction)(MorvelMonitorEvent event, void* userData);

// Monitors are called with the framework mutex held. Before Morvel::begin the first two throw.
void _morvelAddMonitor(MorvelMonitorFunction function, void* userData);
void _morvelRemoveMonitor(MorvelMonitorFunction function);
void _morvelNotifyMonitors(MorvelMonitorEvent event);

// The application's interface to the media-graph framework. Every function that needs the
// framework fails when it is not open, and every function taking a task fails for a null one;
// failures are thrown as text. Any thread may call them, except that stop, stopTryWait, wait,
// destroy and setNumThreads must not be called from a task's own steps (they wait for workers).
namespace Morvel {

typedef void (*ConcludeCallback)(bool failed, const std::string& report, int code);
typedef void (*ConcludeCallback2)(bool failed, const std::string& report);
typedef void (*ConcludeCallbackUser)(void* userData, bool failed, const std::string& report, int code);

// Opening and closing: begin counts, end destroys the state when the count reaches 0.
void begin();
void end();
bool isOpen();
void setVerbose(bool flag);
bool isVerbose();
// MemoryManager::setMode; false once memory was allocated.
bool setMemoryMode(int mode);
Task* findTask(const std::string& name);

// Note the order of the names: output group and pin, then input pin and group.
void connect(Task* producer, const std::string& outGroup, const std::string& outPin, const std::string& inPin,
             const std::string& inGroup, Task* consumer);
void disconnect(const std::string& inPin, const std::string& inGroup, Task* consumer);
void disconnect(const std::string& inGroup, Task* consumer);
void disconnectInputs(Task* task);
void disconnect(Task* task, const std::string& outGroup, const std::string& outPin);
void disconnect(Task* task, const std::string& outGroup);
void disconnectOutputs(Task* task);
void disconnect(Task* task);
bool isConnected(Task* a, Task* b);
bool isFullyConnected(Task* task, std::string& text);
void connectSynchronization(Task* source, Task* destination);

// Running a graph, named by any of its tasks.
void start(Task* task, ConcludeCallback callback, const std::string& name);
void start(Task* task, ConcludeCallback2 callback, const std::string& name);
void start(Task* task, ConcludeCallbackUser callback, void* userData, const std::string& name);
void start(Task* task);
void stop(Task* task);
// As stop, waiting at most ms milliseconds; true when the graph finished.
bool stopTryWait(Task* task, unsigned long ms);
void wait(Task* task);
// Stops the graph, then deletes every task in it.
void destroy(Task* task);

// Settings.
void setNumThreads(unsigned long n);
unsigned long getNumThreads();
void setWorkerThreadPriorities(int priority);
void setInputPinQueueMax(std::uint32_t n);
std::uint32_t getInputPinQueueMax();
void setThreadCoherentScheduling(bool flag);

// Dumps.
std::string graph2string(Task* task);
std::string graphs2string();
std::string latencies2string(Task* task);
std::string status2string();
std::string threads2string();
std::string scheduler2string();

} // namespace Morvel
