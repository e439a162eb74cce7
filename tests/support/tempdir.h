// CTempDir: a fresh directory under /tmp for one test's files, removed with
// everything in it when the object goes (native tests only).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class CTempDir {
public:
    // prefix names the directory: /tmp/<prefix>_XXXXXX.
    explicit CTempDir(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "_XXXXXX";
        if (mkdtemp(pattern.data())) m_Dir = pattern;
    }
    ~CTempDir() {
        std::error_code ec;
        if (!m_Dir.empty()) std::filesystem::remove_all(m_Dir, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    // False when the directory could not be made.
    bool Ok() const { return !m_Dir.empty(); }
    const std::string& Dir() const { return m_Dir; }
    // The path of name inside the directory.
    std::string Path(const std::string& name) const { return m_Dir + "/" + name; }

private:
    std::string m_Dir;
};
