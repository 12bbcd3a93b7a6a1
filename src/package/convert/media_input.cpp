// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_input.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include "convert/convert_texts.h"

namespace {

// The demuxers the probe opens; nothing else is read.
constexpr const char* kFormats =
    "mov,matroska,avi,asf,flv,mpegts,mpeg,png_pipe,bmp_pipe,jpeg_pipe,gif,gif_pipe,ico,tiff_pipe,webp_pipe";

// libavformat calls this during blocking reads. A nonzero return aborts the read, so setting
// cancel ends a pending open or read soon after.
int Interrupt(void* opaque) { return static_cast<const std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

// The format the first bytes show, or null.
const AVInputFormat* FormatOf(const std::string& path, int& error) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one. The fstat below then refuses anything that is not a
    // regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = AVERROR(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = AVERROR(EINVAL);
        ::close(fd);
        return nullptr;
    }
    constexpr std::size_t kWindow = 1024 * 1024;
    // Up to 1 MiB is read. The zeroed padding after it is the tail the probe functions expect past
    // the data.
    std::vector<std::uint8_t> head(kWindow + AVPROBE_PADDING_SIZE, 0);
    std::size_t got = 0;
    while (got < kWindow) {
        // pread is retried after a signal. A read of 0 at end of file, or an error, ends the loop
        // with what was read so far.
        const ssize_t n = ::pread(fd, head.data() + got, kWindow - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    AVProbeData probe{};
    // With an empty name there is no extension to go by, so the format is chosen from the bytes
    // alone.
    probe.filename = "";
    probe.buf = head.data();
    probe.buf_size = static_cast<int>(got);
    int score = 0;
    const AVInputFormat* format = av_probe_input_format3(&probe, 1, &score);
    // A format the library recognises is still refused unless its name matches an entry of
    // kFormats.
    if (!format || score <= 0 || av_match_list(format->name, kFormats, ',') <= 0) {
        error = AVERROR_INVALIDDATA;
        return nullptr;
    }
    return format;
}

}  // namespace

std::string AvErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

Failure AvFailure(const std::string& path, const char* text, int error) {
    return Failure{kConvertStep, path, UiText(text) + ": " + AvErrorText(error), 0};
}

Result<InputPtr> OpenMediaInput(const std::string& path, const std::atomic<bool>& cancel) {
    int error = 0;
    const AVInputFormat* format = FormatOf(path, error);
    if (!format) return AvFailure(path, kUnknownFormat, error);

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return AvFailure(path, kOpenFailed, AVERROR(ENOMEM));
    // The callback takes a plain void pointer. Interrupt only reads through it.
    raw->interrupt_callback = {Interrupt, const_cast<std::atomic<bool>*>(&cancel)};
    AVDictionary* options = nullptr;
    // The whitelist limits the open to the file protocol, so a container cannot make the demuxer
    // open other sources.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // "file:" keeps a name with a colon from being read as a protocol.
    const int result = avformat_open_input(&raw, ("file:" + path).c_str(), format, &options);
    av_dict_free(&options);
    if (result < 0) return AvFailure(path, kOpenFailed, result);  // the library freed raw
    InputPtr input(raw);
    const int found = avformat_find_stream_info(input.get(), nullptr);
    // find_stream_info may have failed only because the interrupt fired, so cancel is reported
    // before its error.
    if (cancel) return Failure{kConvertStep, path, UiText(kConvertCancelledText), 0};
    if (found < 0) return AvFailure(path, kStreamInfoFailed, found);
    return input;
}
