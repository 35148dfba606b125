#pragma once

// Forward declarations of the media-graph framework.
namespace Morvel {
class Media;
class Output;
class Task;
class TaskSource;
class TaskState;
} // namespace Morvel

class InGroup;
class InPin;
class OutGroup;
class OutPin;
class MorvelGraph;
class MorvelState;
class Scheduler;
class ThreadContext;
struct Job;
struct StageStatus;
