#pragma once

#include "IRenderer.h"
#include "RendererTypes.h"

#include <memory>
#include <string>

namespace Utilities {
class Statistics;

namespace Rendering {

// Makes the renderers of one kind for the renderer factory, which owns it. Any thread.
class IRendererBuilder {
public:
    virtual ~IRendererBuilder() = default;
    // A new renderer publishing its statistics under the node (which may be empty).
    virtual std::shared_ptr<IRenderer> create(std::shared_ptr<Utilities::Statistics> stats) const = 0;
    virtual bool isSupported() = 0;
    virtual RendererTypes getType() const = 0;
    // Whether a preference name ("all", the group or the name, case ignored) refers to this builder.
    virtual bool belongsTo(const std::string& text) = 0;
    virtual std::string getName() const = 0;
    virtual std::string getGroup() const = 0;
};

} // namespace Rendering
} // namespace Utilities
