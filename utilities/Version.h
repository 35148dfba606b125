/*
 * Holds four unsigned numbers and orders them from the major part down. Equality and less-than
 * compare the tuples from toTuple, and the other comparison operators are derived from those two,
 * so they cannot disagree.
 */
#pragma once

#include <ostream>
#include <string>
#include <tuple>

// A four-part version number: major.minor.patch.revision, compared part by part as numbers.
class Version {
public:
    Version(unsigned int major = 0, unsigned int minor = 0, unsigned int patch = 0, unsigned int revision = 0);
    // Parses "a.b.c.d"; missing parts are 0, pieces after the fourth are ignored. Throws
    // Utilities::Exception when a part is not a number.
    explicit Version(const std::string& text);

    bool operator==(const Version& other) const { return toTuple() == other.toTuple(); }
    bool operator!=(const Version& other) const { return !(*this == other); }
    bool operator<(const Version& other) const { return toTuple() < other.toTuple(); }
    bool operator<=(const Version& other) const { return !(other < *this); }
    bool operator>(const Version& other) const { return other < *this; }
    bool operator>=(const Version& other) const { return !(*this < other); }

    bool isMajorEqual(const Version& o) const { return m_major == o.m_major; }
    bool isMajorGreaterThan(const Version& o) const { return m_major > o.m_major; }
    bool isMajorGreaterOrEqual(const Version& o) const { return m_major >= o.m_major; }
    bool isMinorEqual(const Version& o) const { return m_minor == o.m_minor; }
    bool isMinorGreaterThan(const Version& o) const { return m_minor > o.m_minor; }
    bool isMinorGreaterOrEqual(const Version& o) const { return m_minor >= o.m_minor; }
    bool isPatchEqual(const Version& o) const { return m_patch == o.m_patch; }
    bool isPatchGreaterThan(const Version& o) const { return m_patch > o.m_patch; }
    bool isPatchGreaterOrEqual(const Version& o) const { return m_patch >= o.m_patch; }
    bool isRevisionEqual(const Version& o) const { return m_revision == o.m_revision; }
    bool isRevisionGreaterThan(const Version& o) const { return m_revision > o.m_revision; }
    bool isRevisionGreaterOrEqual(const Version& o) const { return m_revision >= o.m_revision; }

    // The element order sets the precedence of the parts in the comparisons above.
    std::tuple<unsigned int, unsigned int, unsigned int, unsigned int> toTuple() const
    {
        return std::make_tuple(m_major, m_minor, m_patch, m_revision);
    }
    std::string toString() const;

private:
    unsigned int m_major;
    unsigned int m_minor;
    unsigned int m_patch;
    unsigned int m_revision;
};

std::ostream& operator<<(std::ostream& stream, const Version& version);
std::wostream& operator<<(std::wostream& stream, const Version& version);
