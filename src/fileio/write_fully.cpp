// SPDX-License-Identifier: GPL-3.0-or-later
#include "write_fully.h"

#include <cerrno>
#include <unistd.h>

Result<void> WriteFully(int fd, const void* data, std::size_t count) {
    auto* p = static_cast<const unsigned char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(fd, p, count);
        if (n < 0) {
            // An interrupted write is retried unchanged.
            if (errno == EINTR) continue;
            const int error = errno;
            Failure failure{{}, {}, {}, error};
            errno = error;
            return failure;
        }
        // A short write advances p and shrinks count, so only the rest is sent; count 0 succeeds
        // without writing.
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return {};
}
