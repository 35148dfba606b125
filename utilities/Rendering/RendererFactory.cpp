/*
 * Keeps one builder per renderer kind and turns preference names into an ordered list of kinds,
 * then a kind into a renderer. The map finds the builder for a kind, while a separate vector
 * remembers registration order, which the map's sorting by kind would lose. A caller first asks
 * for the supported kinds and then creates one of them; the statistics pointer passes through to
 * the builder.
 */
#include "RendererFactory.h"

#include "QtOpenGLRenderer.h"
#include "RendererBuilder.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/Logger.h"

#include <algorithm>

namespace Utilities {
namespace Rendering {

namespace {

// The factory's lines carry their text right after the level word: the text names the method
// itself where it should.
void logDebugBare(const std::string& text)
{
    if (!g_logger.isEnabled(Log::DEBUG))
        return;
    g_logger.logMessage(std::string(Log::levelWord(Log::DEBUG)) + text + "\n");
}

} // namespace

RendererFactory::RendererFactory(bool)
{
    registerType(new RendererBuilder<QtOpenGLRenderer>(OpenGLRendererType, "QtOpenGLRenderer", "OpenGL"));
}

void RendererFactory::registerType(IRendererBuilder* builder)
{
    // Ownership is taken before the null test, so a null builder is simply ignored and a real one
    // is freed on each path.
    std::shared_ptr<IRendererBuilder> owned(builder);
    if (!owned)
        return;
    // Read before the move below, which leaves owned empty.
    const RendererTypes type = owned->getType();
    m_registry[type] = std::move(owned);
    // Registering a kind again adds it here a second time; getSupportedRenderers still lists it
    // once because it checks the result before adding.
    m_registrationOrder.push_back(type);
}

std::vector<RendererTypes> RendererFactory::getSupportedRenderers(std::vector<std::string> names)
{
    std::vector<RendererTypes> result;
    // Names form the outer loop, so an earlier name ranks its kinds higher. For "OpenGL" followed
    // by "all", the first adds kind 4 and the second skips it as already listed.
    for (const std::string& name : names)
        for (RendererTypes type : m_registrationOrder) {
            const auto& builder = m_registry.at(type);
            if (!notInList(builder->getType(), result))
                continue;
            if (builder->belongsTo(name) && builder->isSupported())
                addToList(builder->getType(), result);
        }
    // Adds what no name matched, so an empty or unrecognised preference still yields every
    // supported kind.
    for (RendererTypes type : m_registrationOrder) {
        const auto& builder = m_registry.at(type);
        if (notInList(builder->getType(), result) && builder->belongsTo("All") && builder->isSupported())
            addToList(builder->getType(), result);
    }
    printSupportedTypes(result);
    return result;
}

std::shared_ptr<IRenderer> RendererFactory::getRenderer(RendererTypes type,
                                                        std::shared_ptr<Utilities::Statistics> stats) const
{
    // Uses find rather than operator[], which would insert an empty entry and is not available in
    // a const method.
    const auto found = m_registry.find(type);
    if (found == m_registry.end())
        throw Utilities::Exception("unknown renderer");
    logDebugBare("RendererFactory::getRenderer - Creating Renderer: " + found->second->getName());
    return found->second->create(std::move(stats));
}

std::string RendererFactory::getNameForType(RendererTypes type) const
{
    return m_registry.at(type)->getName();
}

std::vector<std::string> RendererFactory::getRendererList() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_registry)
        names.push_back(entry.second->getName());
    return names;
}

bool RendererFactory::notInList(RendererTypes type, std::vector<RendererTypes>& list) const
{
    return std::find(list.begin(), list.end(), type) == list.end();
}

void RendererFactory::addToList(RendererTypes type, std::vector<RendererTypes>& list) const
{
    if (notInList(type, list))
        list.push_back(type);
}

void RendererFactory::printSupportedTypes(const std::vector<RendererTypes>& list) const
{
    if (!g_logger.isEnabled(Utilities::Log::DEBUG))
        return;
    for (const auto& entry : m_registry) {
        // Logs each registered kind, including those left out of the list, in the map's ascending
        // order.
        const bool supported = std::find(list.begin(), list.end(), entry.first) != list.end();
        logDebugBare("RendererFactory[" + entry.second->getName() +
                     "] is supported = " + (supported ? "true" : "false"));
    }
}

} // namespace Rendering
} // namespace Utilities
