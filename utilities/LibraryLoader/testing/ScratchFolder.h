#pragma once

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace Utilities {
namespace Testing {

// A fresh folder under the system's temporary folder, mode 0755, removed with all it holds when
// the object goes. For tests that lay out library folders with chosen modes and owners.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "telvane-libs-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
        ::chmod(m_path.c_str(), 0755);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Copies file to the relative path inside, making folders (0755) on the way; the copy is 0644.
    std::filesystem::path place(const std::filesystem::path& file, const std::filesystem::path& relative) const
    {
        const std::filesystem::path target = m_path / relative;
        makeFolders(target.parent_path());
        std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing);
        ::chmod(target.c_str(), 0644);
        return target;
    }

    void makeFolders(const std::filesystem::path& folder) const
    {
        std::filesystem::create_directories(folder);
        for (std::filesystem::path p = folder; p != m_path && p.has_parent_path(); p = p.parent_path()) {
            ::chmod(p.c_str(), 0755);
        }
    }

private:
    std::filesystem::path m_path;
};

} // namespace Testing
} // namespace Utilities
