// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes. Also puts back the current directory it found, since build
// steps move it.
class CTempFolder {
public:
    CTempFolder() : m_cwd(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "reelcrate-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_path = pattern;
    }
    ~CTempFolder() {
        std::error_code ignored;
        std::filesystem::current_path(m_cwd, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // Full path of name inside the folder (no separator added when name is empty).
    std::string Path(const std::string& name = {}) const {
        return name.empty() ? m_path.string() : (m_path / name).string();
    }
    // Creates the folders on the way and writes content.
    std::string Write(const std::string& name, const std::string& content) const {
        std::filesystem::path p = m_path / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

private:
    std::filesystem::path m_cwd;
    std::filesystem::path m_path;
};

// The whole content of a file; "<missing>" when it cannot be opened.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's content (the folder must exist).
inline void WriteAll(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}
