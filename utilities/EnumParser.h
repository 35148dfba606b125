#pragma once

#include "Exception.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Declares an enum together with its declaration text, which getParser<T>() reads to convert
// values to names and back. The enumerators are written exactly as in a plain enum, separated
// by a comma and a blank; an explicit value may follow an equals sign ("0x" allowed). The underlying
// type is fixed to int so that any value read from outside is a valid value of the type.
#define CXX_ENUM(Name, ...)                                                                                            \
    enum Name : int { __VA_ARGS__ };                                                                                   \
    inline const char* cxxEnumDeclaration(Name)                                                                        \
    {                                                                                                                  \
        return #__VA_ARGS__;                                                                                           \
    }

#define CXX_ENUM_CLASS(Name, Underlying, ...)                                                                          \
    enum class Name : Underlying { __VA_ARGS__ };                                                                      \
    inline const char* cxxEnumDeclaration(Name)                                                                        \
    {                                                                                                                  \
        return #__VA_ARGS__;                                                                                           \
    }

// For an enum declared inside a class.
#define CXX_MEMBER_ENUM(Name, ...)                                                                                     \
    enum Name : int { __VA_ARGS__ };                                                                                   \
    friend const char* cxxEnumDeclaration(Name)                                                                        \
    {                                                                                                                  \
        return #__VA_ARGS__;                                                                                           \
    }

namespace Cxx {

template <typename T> class IEnumParser {
public:
    using Map = std::map<std::int32_t, std::string>;

    virtual ~IEnumParser() = default;
    virtual const Map& getMap() const = 0;
    virtual std::size_t count() const = 0;
    virtual T fromString(const std::string& name) const = 0;
    virtual std::string toString(T value) const = 0;
    virtual std::vector<T> getAllEnums() const = 0;
    virtual std::string toOptionList() const = 0;
};

// What a name that the declaration does not contain yields. An enum may specialise this to
// accept further texts or return a fallback instead of throwing.
template <typename T> T defaultValue(const std::string& name)
{
    throw Utilities::Exception("Unknown value: '" + name + "' and default value is set.");
}

namespace Internal {
// (name, value) pairs of a declaration text, in declaration order.
std::vector<std::pair<std::string, std::int32_t>> parseEnumString(const std::string& declaration);
} // namespace Internal

template <typename T> class EnumParser : public IEnumParser<T> {
public:
    using typename IEnumParser<T>::Map;

    explicit EnumParser(const std::string& declaration) { generateMap(declaration); }

    const Map& getMap() const override { return m_map; }
    std::size_t count() const override { return m_map.size(); }

    T fromString(const std::string& name) const override
    {
        for (const auto& entry : m_map) {
            if (entry.second == name) {
                return static_cast<T>(entry.first);
            }
        }
        return defaultValue<T>(name);
    }

    std::string toString(T value) const override
    {
        auto found = m_map.find(static_cast<std::int32_t>(value));
        return found == m_map.end() ? std::string("Unknown") : found->second;
    }

    std::vector<T> getAllEnums() const override { return m_declared; }

    std::string toOptionList() const override
    {
        std::string list;
        for (const auto& entry : m_map) {
            if (!list.empty()) {
                list += ';';
            }
            list += entry.second;
        }
        return list;
    }

private:
    void generateMap(const std::string& declaration)
    {
        for (const auto& item : Internal::parseEnumString(declaration)) {
            m_map[item.second] = item.first;
            m_declared.push_back(static_cast<T>(item.second));
        }
    }

    Map m_map;
    std::vector<T> m_declared;
};

// The one parser of T for the whole process, built on first use (thread-safe) from the text that
// CXX_ENUM recorded with the enum.
template <typename T> IEnumParser<T>& getParser()
{
    static const std::shared_ptr<IEnumParser<T>> parser = std::make_shared<EnumParser<T>>(cxxEnumDeclaration(T()));
    return *parser;
}

} // namespace Cxx
