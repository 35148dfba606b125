#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Reads a text file line by line, forward only. A file that cannot be opened reads as empty, with
// no error. One thread.
class FileReader {
public:
    explicit FileReader(std::string path);

    const std::string& path() const { return m_path; }
    bool isOpen() const { return m_stream != nullptr; }

    // The next line without its line feed; false at the end. A last line without a line feed is
    // still returned.
    bool readLine(std::string& line) const;
    std::vector<std::string> readLines() const;

private:
    std::string m_path;
    std::unique_ptr<std::ifstream> m_stream;
};
