// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_probe.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "probe/frame_thumbnail.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// Demuxers the probe opens. Anything else (playlists, concatenation lists, raw
// streams, audio) is reported as not decodable: fewer parsers see hostile input, and
// none of them opens a second file.
constexpr const char* kVideoFormats = "mov,matroska,avi,asf,flv,mpegts,mpeg";
constexpr const char* kPictureFormats = "png_pipe,bmp_pipe,jpeg_pipe,gif,gif_pipe,ico,tiff_pipe,webp_pipe";

bool FormatIn(const AVInputFormat* format, const char* list) {
    return av_match_list(format->name, list, ',') > 0;
}

std::string ErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

void SilenceLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct Deadline {
    Clock::time_point at;
    bool hit = false;
    bool Passed() {
        if (!hit && Clock::now() >= at) hit = true;
        return hit;
    }
};

int InterruptAtDeadline(void* opaque) { return static_cast<Deadline*>(opaque)->Passed() ? 1 : 0; }

// The file, read through positioned reads that stop at the deadline and the read budget.
struct Source {
    int fd = -1;
    std::int64_t size = 0;
    std::int64_t pos = 0;
    std::int64_t bytesLeft = 0;
    Deadline* deadline = nullptr;

    ~Source() {
        if (fd >= 0) ::close(fd);
    }
};

int ReadSource(void* opaque, std::uint8_t* buffer, int wanted) {
    auto* source = static_cast<Source*>(opaque);
    if (source->deadline->Passed() || source->bytesLeft <= 0) return AVERROR_EXIT;
    if (wanted > source->bytesLeft) wanted = static_cast<int>(source->bytesLeft);
    ssize_t got;
    do {
        got = ::pread(source->fd, buffer, static_cast<size_t>(wanted), source->pos);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return AVERROR(errno);
    if (got == 0) return AVERROR_EOF;
    source->pos += got;
    source->bytesLeft -= got;
    return static_cast<int>(got);
}

std::int64_t SeekSource(void* opaque, std::int64_t offset, int whence) {
    auto* source = static_cast<Source*>(opaque);
    if (whence & AVSEEK_SIZE) return source->size;
    std::int64_t to;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = source->pos + offset; break;
    case SEEK_END: to = source->size + offset; break;
    default: return AVERROR(EINVAL);
    }
    if (to < 0) return AVERROR(EINVAL);
    source->pos = to;
    return to;
}

bool StartsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t length,
                std::size_t at = 0) {
    return size >= at + length && std::memcmp(data + at, magic, length) == 0;
}

// MPEG transport stream sync bytes, 188 bytes apart (or 192 with a time code before
// each packet), from somewhere in the first packet.
bool LooksLikeTransportStream(const std::uint8_t* data, std::size_t size) {
    for (std::size_t stride : {188u, 192u})
        for (std::size_t at = 0; at < stride && at + 2 * stride < size; ++at)
            if (data[at] == 0x47 && data[at + stride] == 0x47 && data[at + 2 * stride] == 0x47) return true;
    return false;
}

// A cheap look at the first bytes: whether they could start one of the containers or
// picture formats the probe opens. Generous on purpose; the library decides.
bool MayBeMedia(const std::uint8_t* data, std::size_t size) {
    if (size < 12) return size > 0;
    const auto printable = [&](std::size_t at) {
        for (std::size_t i = at; i < at + 4; ++i)
            if (data[i] < 0x20 || data[i] > 0x7e) return false;
        return true;
    };
    return printable(4) ||                                      // QuickTime / MP4 boxes
           StartsWith(data, size, "\x1a\x45\xdf\xa3", 4) ||    // Matroska, WebM
           StartsWith(data, size, "RIFF", 4) || StartsWith(data, size, "RIFX", 4) ||  // AVI, WebP
           StartsWith(data, size, "\x30\x26\xb2\x75\x8e\x66\xcf\x11", 8) ||  // ASF, WMV
           StartsWith(data, size, "FLV", 3) ||
           StartsWith(data, size, "\x00\x00\x01", 3) ||          // MPEG program or video stream
           StartsWith(data, size, "\x89PNG", 4) || StartsWith(data, size, "BM", 2) ||
           StartsWith(data, size, "\xff\xd8", 2) || StartsWith(data, size, "GIF8", 4) ||
           StartsWith(data, size, "\x00\x00\x01\x00", 4) || StartsWith(data, size, "\x00\x00\x02\x00", 4) ||  // ICO, CUR
           StartsWith(data, size, "II*\x00", 4) || StartsWith(data, size, "MM\x00*", 4) ||
           LooksLikeTransportStream(data, size);
}

// Demuxers that would open further files (references, playlists) get nothing.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

struct IoFree {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct FormatClose {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecFree {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

std::string CodecName(AVCodecID id, bool picture) {
    switch (id) {
    case AV_CODEC_ID_H264: return "H.264";
    case AV_CODEC_ID_HEVC: return "H.265";
    case AV_CODEC_ID_MPEG4: return "MPEG-4";
    case AV_CODEC_ID_MPEG2VIDEO: return "MPEG-2";
    case AV_CODEC_ID_MPEG1VIDEO: return "MPEG-1";
    case AV_CODEC_ID_VC1: return "VC-1";
    case AV_CODEC_ID_MJPEG: return picture ? "JPEG" : "MJPEG";
    default: break;
    }
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
    if (!descriptor) return {};
    std::string name = descriptor->name;
    for (char& c : name) c = static_cast<char>(av_toupper(static_cast<unsigned char>(c)));
    return name;
}

// Display rotation in whole quarter turns (0, 90, 180, 270), from a display matrix or
// the older "rotate" tag.
int RotationOf(const AVStream* stream, const AVFrame* frame) {
    const std::uint8_t* matrix = nullptr;
    size_t size = 0;
    matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix && frame) {
        if (const AVFrameSideData* side = av_frame_get_side_data(frame, AV_FRAME_DATA_DISPLAYMATRIX)) {
            matrix = side->data;
            size = side->size;
        }
    }
    double degrees = 0;
    if (matrix && size >= 9 * sizeof(std::int32_t)) {
        degrees = -av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    } else if (const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "rotate", nullptr, 0)) {
        degrees = std::strtod(tag->value, nullptr);
    }
    if (!std::isfinite(degrees)) return 0;
    long quarters = std::lround(std::fmod(degrees, 360.0) / 90.0);
    return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

double Seconds(std::int64_t value, AVRational base) {
    if (value == AV_NOPTS_VALUE || value <= 0 || base.num <= 0 || base.den <= 0) return 0;
    return static_cast<double>(value) * base.num / base.den;
}

double RateOf(AVRational rate) {
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
}

// Opens the file as a source for the demuxers; false with the reason in findings.
bool OpenSource(const std::string& path, Source& source, MediaFindings& findings) {
    // Non-blocking, so a named pipe cannot hold the probe up; only regular files go on.
    source.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (source.fd < 0) {
        findings.problem = ErrorText(AVERROR(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(source.fd, &info) != 0) {
        findings.problem = ErrorText(AVERROR(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        findings.problem = "not a regular file";
        return false;
    }
    source.size = info.st_size;
    return true;
}

// Reads packets of the stream until the decoder gives its first frame. Fills frame.
bool DecodeFirstFrame(AVFormatContext* format, AVCodecContext* codec, int streamIndex, AVFrame* frame,
                      const ProbeLimits& limits, Deadline& deadline, MediaFindings& findings) {
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet) return false;
    int lastError = 0;
    for (int n = 0; n < limits.maxPackets; ++n) {
        if (deadline.Passed()) return false;
        int result = av_read_frame(format, packet.get());
        if (result < 0) {
            if (result != AVERROR_EOF && result != AVERROR_EXIT) lastError = result;
            break;
        }
        if (packet->stream_index == streamIndex) {
            result = avcodec_send_packet(codec, packet.get());
            if (result < 0 && result != AVERROR(EAGAIN)) lastError = result;
            if (avcodec_receive_frame(codec, frame) >= 0) return true;
        }
        av_packet_unref(packet.get());
    }
    if (deadline.Passed()) return false;
    // The decoder may hold the frame back for reordering: drain it.
    if (avcodec_send_packet(codec, nullptr) >= 0 && avcodec_receive_frame(codec, frame) >= 0) return true;
    findings.problem = lastError ? ErrorText(lastError) : "no frame decoded";
    return false;
}

void Probe(const std::string& path, const ProbeLimits& limits, MediaFindings& findings, Thumbnail* thumbnail,
           int side) {
    Deadline deadline{Clock::now() + limits.budget};
    // The source outlives the I/O context, which outlives the format context.
    Source source;
    source.deadline = &deadline;
    source.bytesLeft = limits.maxReadBytes;
    if (!OpenSource(path, source, findings)) return;
    findings.readable = true;

    constexpr int kBufferSize = 32 * 1024;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
    if (!buffer) {
        findings.problem = ErrorText(AVERROR(ENOMEM));
        return;
    }
    std::unique_ptr<AVIOContext, IoFree> io(
        avio_alloc_context(buffer, kBufferSize, 0, &source, ReadSource, nullptr, SeekSource));
    if (!io) {
        av_free(buffer);
        findings.problem = ErrorText(AVERROR(ENOMEM));
        return;
    }

    // The format by content alone (the file's name plays no part), from one look at
    // the file's start: the library's own probe asks every demuxer again for each
    // doubling of the window, which costs a millisecond on a small file that is none.
    const AVInputFormat* inputFormat = nullptr;
    int result = 0;
    {
        const auto window = static_cast<std::size_t>(std::min<std::int64_t>(source.size, limits.formatProbeBytes));
        std::vector<std::uint8_t> head(window + AVPROBE_PADDING_SIZE, 0);
        std::size_t got = 0;
        while (got < window) {
            const ssize_t n = ::pread(source.fd, head.data() + got, window - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // Bytes that start like none of the formats above would only make every demuxer
        // of the library look in vain: told at once, as the library would tell it.
        if (!MayBeMedia(head.data(), got)) {
            findings.problem = ErrorText(AVERROR_INVALIDDATA);
            return;
        }
        AVProbeData probe{};
        probe.filename = "";
        probe.buf = head.data();
        probe.buf_size = static_cast<int>(got);
        int score = 0;
        inputFormat = av_probe_input_format3(&probe, 1, &score);
        if (score <= 0) inputFormat = nullptr;
    }
    if (deadline.Passed()) {
        findings.timedOut = true;
        return;
    }
    if (!inputFormat) {
        findings.problem = ErrorText(AVERROR_INVALIDDATA);
        return;
    }
    if (!FormatIn(inputFormat, kVideoFormats) && !FormatIn(inputFormat, kPictureFormats)) {
        findings.problem = std::string("not a video or picture format (") + inputFormat->name + ")";
        return;
    }
    findings.isPicture = FormatIn(inputFormat, kPictureFormats);

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        findings.problem = ErrorText(AVERROR(ENOMEM));
        return;
    }
    raw->pb = io.get();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->interrupt_callback = {InterruptAtDeadline, &deadline};
    raw->io_open = RefuseNestedOpen;
    raw->probesize = limits.streamProbeBytes;
    raw->max_analyze_duration = AV_TIME_BASE;
    raw->max_streams = 64;
    // On failure the library frees the context itself.
    result = avformat_open_input(&raw, "", inputFormat, nullptr);
    std::unique_ptr<AVFormatContext, FormatClose> format(result >= 0 ? raw : nullptr);
    if (result < 0) {
        if (deadline.Passed())
            findings.timedOut = true;
        else
            findings.problem = ErrorText(result);
        return;
    }
    findings.opened = true;
    findings.container = inputFormat->name;

    // Headers tell most containers' streams and frame rates; the rest need a bounded
    // look at packets.
    auto headersTell = [&] {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream* stream = format->streams[i];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && stream->codecpar->codec_id != AV_CODEC_ID_NONE &&
                (findings.isPicture || RateOf(stream->avg_frame_rate) > 0 || RateOf(stream->r_frame_rate) > 0))
                return true;
        }
        return false;
    };
    if ((format->ctx_flags & AVFMTCTX_NOHEADER) || !headersTell()) {
        avformat_find_stream_info(format.get(), nullptr);
        if (deadline.Passed()) {
            findings.timedOut = true;
            return;
        }
    }

    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0) {
        findings.problem = index == AVERROR_DECODER_NOT_FOUND ? "no decoder for the video stream" : "no video stream";
        return;
    }
    AVStream* stream = format->streams[index];
    const AVCodecParameters* par = stream->codecpar;
    findings.codec = CodecName(par->codec_id, findings.isPicture);
    findings.width = par->width;
    findings.height = par->height;
    if (!findings.isPicture) {
        findings.duration = Seconds(format->duration, AV_TIME_BASE_Q);
        if (findings.duration == 0) findings.duration = Seconds(stream->duration, stream->time_base);
        findings.frameRate = RateOf(stream->avg_frame_rate);
        if (findings.frameRate == 0) findings.frameRate = RateOf(stream->r_frame_rate);
    }

    std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(decoder));
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!codec || !frame || avcodec_parameters_to_context(codec.get(), par) < 0) {
        findings.problem = ErrorText(AVERROR(ENOMEM));
        return;
    }
    codec->thread_count = 1;
    codec->max_pixels = limits.maxPixels;
    codec->pkt_timebase = stream->time_base;
    // A JPEG decodes all its data at an eighth of the size too, in a fraction of the
    // time; the size is then the coded one.
    if (findings.isPicture && decoder->max_lowres > 0) codec->lowres = decoder->max_lowres;
    result = avcodec_open2(codec.get(), decoder, nullptr);
    if (result < 0) {
        findings.problem = ErrorText(result);
        return;
    }
    findings.decodes = DecodeFirstFrame(format.get(), codec.get(), index, frame.get(), limits, deadline, findings);
    if (!findings.decodes) {
        if (deadline.Passed()) findings.timedOut = true;
        return;
    }
    findings.problem.clear();
    if (codec->lowres > 0 && codec->coded_width > 0 && codec->coded_height > 0) {
        findings.width = codec->coded_width;
        findings.height = codec->coded_height;
    } else if (frame->width > 0 && frame->height > 0) {
        findings.width = frame->width;
        findings.height = frame->height;
    }
    findings.rotation = RotationOf(stream, frame.get());
    if (findings.rotation == 90 || findings.rotation == 270) std::swap(findings.width, findings.height);
    if (thumbnail) *thumbnail = ThumbnailOfFrame(frame.get(), findings.rotation, side);
}

}  // namespace

MediaFindings ProbeMedia(const std::string& path, MediaKind kind, const ProbeLimits& limits) {
    SilenceLibraries();
    MediaFindings findings;
    findings.kind = kind;
    Probe(path, limits, findings, nullptr, 0);
    SetFlags(findings);
    return findings;
}

MediaFindings ProbeMedia(const std::string& path, MediaKind kind, const ProbeLimits& limits, Thumbnail& thumbnail,
                         int side) {
    SilenceLibraries();
    MediaFindings findings;
    findings.kind = kind;
    thumbnail = {};
    Probe(path, limits, findings, &thumbnail, side);
    SetFlags(findings);
    return findings;
}
