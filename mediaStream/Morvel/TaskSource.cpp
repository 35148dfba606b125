/*
 * Fixes every source as non-concurrent through the protected Task constructor and turns a
 * process() call into thrown text, since sources do their work in produce().
 */
#include "mediaStream/Morvel/TaskSource.h"

#include "mediaStream/Crell/StringUtilities.h"

namespace Morvel {

TaskSource::TaskSource(const std::string& name, const std::string& className) : Task(name, className, false, true) {}

bool TaskSource::process(const std::string& group, const std::vector<Media*>&, Output&)
{
    throw stringf("Task %s received Media on input group %s but did not implement the process() method.",
                  getName().c_str(), group.c_str());
}

} // namespace Morvel
