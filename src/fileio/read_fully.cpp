// SPDX-License-Identifier: GPL-3.0-or-later
#include "read_fully.h"

#include <cerrno>
#include <unistd.h>

Result<std::size_t> ReadFully(int fd, void* buffer, std::size_t count) {
    auto* p = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // Only the remaining count is asked for, at p + done, so a short read resumes where it
        // stopped.
        const ssize_t n = ::read(fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            Failure failure{{}, {}, {}, error};
            errno = error;
            return failure;
        }
        // End of file returns the partial count as success: asking 100 with 60 left gives 60.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}
