#include "FileReader.h"

#include <utility>

FileReader::FileReader(std::string path) : m_path(std::move(path))
{
    auto stream = std::make_unique<std::ifstream>(m_path);
    if (stream->is_open()) {
        m_stream = std::move(stream);
    }
}

bool FileReader::readLine(std::string& line) const
{
    line.clear();
    if (!m_stream) {
        return false;
    }
    std::getline(*m_stream, line);
    return !m_stream->fail();
}

std::vector<std::string> FileReader::readLines() const
{
    std::vector<std::string> lines;
    for (std::string line; readLine(line);) {
        lines.push_back(std::move(line));
    }
    return lines;
}
