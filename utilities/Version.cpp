/*
 * Builds a version from four numbers or from dotted text and writes it back as dotted text. Both
 * stream operators go through toString, so narrow and wide output show the same four parts.
 */
#include "Version.h"

#include "Cxx.h"
#include "CxxConvert.h"
#include "Exception.h"

Version::Version(unsigned int major, unsigned int minor, unsigned int patch, unsigned int revision)
    : m_major(major), m_minor(minor), m_patch(patch), m_revision(revision)
{
}

Version::Version(const std::string& text) : m_major(0), m_minor(0), m_patch(0), m_revision(0)
{
    const auto pieces = Cxx::split(text, ".");
    // Pointers in text order let one loop fill the fields; "1.2" ends it after two pieces and
    // leaves patch and revision at the zeros set above.
    unsigned int* parts[] = {&m_major, &m_minor, &m_patch, &m_revision};
    for (std::size_t i = 0; i < 4 && i < pieces.size(); ++i) {
        if (!Cxx::Internal::fromString<unsigned int>()(*parts[i], pieces[i])) {
            throw Utilities::Exception("Invalid version format(#.#.#.#) : " + text);
        }
    }
}

std::string Version::toString() const
{
    return std::to_string(m_major) + "." + std::to_string(m_minor) + "." + std::to_string(m_patch) + "." +
           std::to_string(m_revision);
}

std::ostream& operator<<(std::ostream& stream, const Version& version)
{
    return stream << version.toString();
}

std::wostream& operator<<(std::wostream& stream, const Version& version)
{
    return stream << Cxx::stringToWstring(version.toString());
}
