#pragma once

#include "mediaStream/Crell/OneD.h"
#include "mediaStream/Morvel/MorvelFwd.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Morvel {

// The graph-state texts of Task::getGraphState.
extern const char* const MORVEL_GRAPH_STOPPED;
extern const char* const MORVEL_GRAPH_COMMENCING;
extern const char* const MORVEL_GRAPH_RUNNING;
extern const char* const MORVEL_GRAPH_CONCLUDING;
extern const char* const MORVEL_GRAPH_CONCLUDINGBADLY;
extern const char* const MORVEL_GRAPH_UNKNOWN;

// A node of a media graph. Subclasses declare named, typed input and output pins in groups while
// the task's graph is stopped. The framework calls commence() when the graph starts, process()
// on a worker thread for every complete set of medias on one input group (one media per pin, in
// pin creation order, each with one usage the step must end or hand on), and conclude() once the
// graph has finished. A task is created after Morvel::begin, alone in a graph of its own, and its
// whole graph is destroyed through Morvel::destroy. Failures are thrown as text.
class Task {
public:
    Task(const std::string& name, const std::string& className, bool concurrent);
    virtual ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    virtual void commence() = 0;
    virtual void conclude() = 0;
    // Returns false to ask for the graph to stop.
    virtual bool process(const std::string& group, const std::vector<Media*>& medias, Output& output) = 0;
    virtual void synchReceive(std::int64_t value);
    virtual void receiveNotify(const std::map<std::string, std::string>& values);

    const std::string& getName() const { return m_name; }
    const std::string& getAnnotatedName() const { return m_annotatedName; }
    const std::string& getClassName() const { return m_className; }
    void setAnnotatedName(const std::string& name);

    void addInputPin(const std::string& group, const std::string& pin, const std::string& type);
    void addOutputPin(const std::string& group, const std::string& pin, const std::string& type);
    void removeInputPin(const std::string& group, const std::string& pin);
    void removeOutputPin(const std::string& group, const std::string& pin);
    void removeInputGroup(const std::string& group);
    void removeOutputGroup(const std::string& group);

    void getInputGroups(std::vector<std::string>& list) const;
    void getOutputGroups(std::vector<std::string>& list) const;
    void getInputPins(const std::string& group, std::vector<std::string>& list) const;
    void getOrderedInputPins(const std::string& group, std::vector<std::string>& list) const;
    void getOutputPins(const std::string& group, std::vector<std::string>& list) const;
    std::string getGraphState() const;
    Statistics::OneD& getTaskStats();
    Statistics::OneD& getInputGroupStats(const std::string& group);
    void printSpecifications() const;

    // Hands "Error: " or "Warning: ", the graph's report text and text to the graph's conclude
    // callback (or logs it when none is set).
    void reportError(bool isError, const std::string& text, int code);
    std::string addDroppedMedias(int n);
    std::uint32_t getDroppedMedias() const { return m_droppedMedias; }

    // Calls synchReceive / receiveNotify of every synchronization receiver on this thread.
    void synchNotify(std::int64_t value);
    void sendNotify(const std::map<std::string, std::string>& values);

    // Sources only.
    void setPriorityOffset(std::int64_t offset);
    void scheduleNextProduction();

    // The framework's record of this task.
    TaskState* getTaskState() const { return m_state; }

protected:
    Task(const std::string& name, const std::string& className, bool concurrent, bool isSource);

private:
    void construct(bool concurrent, bool isSource);

    std::string m_name;
    std::string m_annotatedName;
    std::string m_className;
    std::uint32_t m_droppedMedias = 0;
    TaskState* m_state = nullptr;
};

} // namespace Morvel
