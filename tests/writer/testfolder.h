// CTestFolder: a fresh folder in the system's temporary folder for one test's
// files, removed with everything in it when the object goes; in both builds
// (std::filesystem), unlike tempdir.h.
#pragma once

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"

class CTestFolder {
public:
    explicit CTestFolder(const std::string& prefix) {
        static std::atomic<int> s_nFolders{0};
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) return;
        const std::filesystem::path dir =
            base / (prefix + "_" + std::to_string(CurrentProcessId()) + "_" + std::to_string(++s_nFolders));
        std::filesystem::remove_all(dir, ec);
        if (std::filesystem::create_directory(dir, ec)) m_Dir = dir;
    }
    ~CTestFolder() {
        std::error_code ec;
        if (!m_Dir.empty()) std::filesystem::remove_all(m_Dir, ec);
    }
    CTestFolder(const CTestFolder&) = delete;
    CTestFolder& operator=(const CTestFolder&) = delete;

    bool Ok() const { return !m_Dir.empty(); }
    // The path of name in the folder, as the platform's wide path and as UTF-8.
    std::wstring WidePath(const std::string& name) const { return (m_Dir / name).wstring(); }
    std::string Path(const std::string& name) const { return (m_Dir / name).string(); }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_Dir, ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_Dir;
};
