/*
 * Supplies a renderer class to the factory as an object that carries its kind, name and group,
 * matches preference text against them and constructs the renderer on request.
 */
#pragma once

#include "IRendererBuilder.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

namespace Utilities {
namespace Rendering {

// The builder of renderer class T, which is constructed from a statistics node.
template <typename T> class RendererBuilder : public IRendererBuilder {
public:
    RendererBuilder(RendererTypes type, std::string name, std::string group)
        : m_type(type), m_name(std::move(name)), m_group(std::move(group))
    {
    }

    // T must be constructible from the shared statistics pointer; an exception from its
    // constructor reaches the caller.
    std::shared_ptr<IRenderer> create(std::shared_ptr<Utilities::Statistics> stats) const override
    {
        return std::make_shared<T>(std::move(stats));
    }
    bool isSupported() override { return true; }
    RendererTypes getType() const override { return m_type; }
    bool belongsTo(const std::string& text) override
    {
        // Whole strings are compared without regard to case: for group "OpenGL", "opengl" matches
        // but "open" does not. "all" matches whatever the name and group.
        const std::string lowered = lower(text);
        return lowered == "all" || lowered == lower(m_group) || lowered == lower(m_name);
    }
    std::string getName() const override { return m_name; }
    std::string getGroup() const override { return m_group; }

private:
    static std::string lower(std::string text)
    {
        // The character goes in as unsigned char because std::tolower is undefined for negative
        // values other than EOF, which a signed char can hold.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }

    const RendererTypes m_type;
    const std::string m_name;
    const std::string m_group;
};

} // namespace Rendering
} // namespace Utilities
