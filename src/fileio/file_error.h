// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

// Raised when a file cannot be opened, read or written: carries the path and the
// system's error text so the caller can tell the operator which file failed.
class CFileException : public std::runtime_error {
public:
    CFileException(std::string path, int errorNumber);

    const std::string& Path() const noexcept { return m_path; }
    int ErrorNumber() const noexcept { return m_errno; }
    std::string ErrorText() const;

private:
    std::string m_path;
    int m_errno;
};
