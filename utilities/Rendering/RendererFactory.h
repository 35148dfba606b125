#pragma once

#include "IRendererBuilder.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Utilities {
namespace Rendering {

// The registry of renderer builders, by kind. The render state asks it which kinds the user's
// preference names refer to and creates them in that order until one works. Built and used on
// the UI thread.
class RendererFactory {
public:
    // Registers the OpenGL renderer's builder. The flag has no effect.
    explicit RendererFactory(bool flag = false);

    // Takes ownership of the builder; it replaces an earlier builder of its kind.
    void registerType(IRendererBuilder* builder);
    // The supported kinds: those the names refer to, in the names' order, then every other
    // supported kind in registration order.
    std::vector<RendererTypes> getSupportedRenderers(std::vector<std::string> names);
    // Throws Utilities::Exception "unknown renderer" for a kind without a builder; what the
    // renderer's constructor throws passes through.
    std::shared_ptr<IRenderer> getRenderer(RendererTypes type, std::shared_ptr<Utilities::Statistics> stats) const;
    // std::out_of_range for a kind without a builder.
    std::string getNameForType(RendererTypes type) const;
    // The builders' names in ascending kind order.
    std::vector<std::string> getRendererList() const;

private:
    bool notInList(RendererTypes type, std::vector<RendererTypes>& list) const;
    void addToList(RendererTypes type, std::vector<RendererTypes>& list) const;
    void printSupportedTypes(const std::vector<RendererTypes>& list) const;

    std::map<RendererTypes, std::shared_ptr<IRendererBuilder>> m_registry;
    std::vector<RendererTypes> m_registrationOrder;
};

} // namespace Rendering
} // namespace Utilities
