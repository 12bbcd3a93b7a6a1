// SPDX-License-Identifier: GPL-3.0-or-later
#include "output_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "convert/convert_texts.h"

COutputFile::~COutputFile() {
    if (!m_path.empty() && !m_committed) ::unlink(m_path.c_str());
}

Result<void> COutputFile::Create(const std::string& dir) {
    // Made like any new file (the umask decides who may read it), under a name no one
    // else has: O_EXCL refuses a name that is taken.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = dir + "/" + kPartPrefix + std::to_string(::getpid()) + "-";
        for (int i = 0; i < 6; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            m_path = std::move(path);
            return {};
        }
        if (errno != EEXIST) break;
    }
    return FailureFromErrno(kConvertStep, dir, UiText(kOutputCreateFailed));
}

Result<void> COutputFile::Commit(const std::string& finalPath, bool replace) {
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        return Failure{kConvertStep, m_path, UiText(kOutputWriteFailed), error};
    }
    ::close(fd);
    if (replace) {
        if (::rename(m_path.c_str(), finalPath.c_str()) != 0)
            return FailureFromErrno(kConvertStep, finalPath, UiText(kOutputWriteFailed));
    } else {
        // A link fails when the name is taken: nothing already there is overwritten.
        if (::link(m_path.c_str(), finalPath.c_str()) == 0) {
            ::unlink(m_path.c_str());
        } else if (errno == EEXIST) {
            return FailureFromErrno(kConvertStep, finalPath, UiText(kOutputExists));
        } else {
            // File systems without links (FAT): the name is claimed first, then taken over.
            const int claim = ::open(finalPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (claim < 0)
                return FailureFromErrno(kConvertStep, finalPath,
                                        errno == EEXIST ? UiText(kOutputExists) : UiText(kOutputWriteFailed));
            ::close(claim);
            if (::rename(m_path.c_str(), finalPath.c_str()) != 0) {
                const int error = errno;
                ::unlink(finalPath.c_str());
                return Failure{kConvertStep, finalPath, UiText(kOutputWriteFailed), error};
            }
        }
    }
    m_committed = true;
    return {};
}
