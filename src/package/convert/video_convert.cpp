// SPDX-License-Identifier: GPL-3.0-or-later
#include "video_convert.h"

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cerrno>
#include <sys/stat.h>
#include <vector>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "convert/av_handles.h"
#include "convert/filter_chain.h"
#include "convert/media_input.h"
#include "texts/texts.h"

namespace {

// One stream on its way: decoder, filter graph, encoder and the output stream.
struct Lane {
    // -1 means the input has no such stream. For audio that lane then stays unopened.
    int inIndex = -1;
    AVStream* in = nullptr;
    CodecContextPtr decoder;
    FilterGraphPtr graph;
    // Both point into graph and are freed with it.
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    CodecContextPtr encoder;
    // Owned by the output context.
    AVStream* out = nullptr;
    // Subtracted from every decoded timestamp, so the output starts near 0 even when the container
    // starts later.
    std::int64_t startPts = 0;  // the input's start, in the stream's time base
};

// The steps run in order: open input, then output, then the lanes, then the header. After that
// come the packet loop, the drains and the trailer. The request, cancel and progress are kept by
// reference and must outlive the converter.
class CVideoConverter {
public:
    CVideoConverter(const ConvertRequest& request, int rotation, const std::string& outPath,
                    const std::atomic<bool>& cancel, const ConvertProgress& progress)
        : m_request(request), m_rotation(rotation), m_outPath(outPath), m_cancel(cancel), m_progress(progress) {}

    Result<void> Run();

private:
    Result<void> OpenDecoder(Lane& lane);
    Result<void> OpenVideoLane();
    Result<void> OpenAudioLane();
    Result<void> OpenOutput();
    Result<void> BuildGraph(Lane& lane, const std::string& sourceArgs, const std::string& chain, const char* sourceName,
                            const char* sinkName);
    // Decoded frames of the lane (or its end, frame null) through the filters and the encoder.
    Result<void> Feed(Lane& lane, AVFrame* frame);
    Result<void> Decode(Lane& lane, const AVPacket* packet);
    Result<void> Drain(Lane& lane);
    Result<void> Encode(Lane& lane, const AVFrame* frame);
    void Report(bool force);
    Failure Fail(const char* text, int error) const { return AvFailure(m_request.source, text, error); }
    Failure Cancelled() const { return Failure{kConvertStep, m_request.source, UiText(kConvertCancelledText), 0}; }

    const ConvertRequest& m_request;
    int m_rotation;
    std::string m_outPath;
    const std::atomic<bool>& m_cancel;
    const ConvertProgress& m_progress;

    InputPtr m_input;
    OutputPtr m_output;
    Lane m_video;
    Lane m_audio;
    // One frame, one filtered frame and one packet are shared by both lanes. Each is unreferenced
    // right after use so the next call can fill it again.
    FramePtr m_frame{av_frame_alloc()};
    FramePtr m_filtered{av_frame_alloc()};
    PacketPtr m_packet{av_packet_alloc()};
    // Stays 25/1 until OpenVideoLane sets the real rate. Both the frame count and the speed ratio
    // are based on it.
    AVRational m_rate{25, 1};
    std::int64_t m_sourceSize = 0;
    std::int64_t m_framesTotal = 0;
    std::int64_t m_framesDone = 0;
    // The starting -1 matches no percent, so the first report is never skipped.
    int m_lastPercent = -1;
    std::chrono::steady_clock::time_point m_lastReport{};
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
};

Result<void> CVideoConverter::OpenDecoder(Lane& lane) {
    const AVCodec* codec = avcodec_find_decoder(lane.in->codecpar->codec_id);
    if (!codec) return Fail(kNoDecoder, AVERROR_DECODER_NOT_FOUND);
    lane.decoder.reset(avcodec_alloc_context3(codec));
    if (!lane.decoder) return Fail(kDecodeFailed, AVERROR(ENOMEM));
    int result = avcodec_parameters_to_context(lane.decoder.get(), lane.in->codecpar);
    if (result < 0) return Fail(kDecodeFailed, result);
    // pkt_timebase tells the decoder the time base of packet timestamps, so best_effort_timestamp
    // comes out in the stream's time base.
    lane.decoder->pkt_timebase = lane.in->time_base;
    lane.decoder->thread_count = 0;  // one per processor
    result = avcodec_open2(lane.decoder.get(), codec, nullptr);
    if (result < 0) return Fail(kDecodeFailed, result);
    // start_time is in AV_TIME_BASE (microseconds). For example, 1,000,000 with a stream time base
    // of 1/90000 gives startPts 90000.
    if (m_input->start_time != AV_NOPTS_VALUE)
        lane.startPts = av_rescale_q(m_input->start_time, AV_TIME_BASE_Q, lane.in->time_base);
    return {};
}

// Builds the lane's graph from the source filter through the chain to the sink, in the same way as
// the picture path.
Result<void> CVideoConverter::BuildGraph(Lane& lane, const std::string& sourceArgs, const std::string& chain,
                                         const char* sourceName, const char* sinkName) {
    lane.graph.reset(avfilter_graph_alloc());
    if (!lane.graph) return Fail(kFilterFailed, AVERROR(ENOMEM));
    int result = avfilter_graph_create_filter(&lane.source, avfilter_get_by_name(sourceName), "in",
                                              sourceArgs.c_str(), nullptr, lane.graph.get());
    if (result >= 0)
        result = avfilter_graph_create_filter(&lane.sink, avfilter_get_by_name(sinkName), "out", nullptr, nullptr,
                                              lane.graph.get());
    if (result < 0) return Fail(kFilterFailed, result);
    FilterInOutPtr outputs(avfilter_inout_alloc());
    FilterInOutPtr inputs(avfilter_inout_alloc());
    if (!outputs || !inputs) return Fail(kFilterFailed, AVERROR(ENOMEM));
    outputs->name = av_strdup("in");
    outputs->filter_ctx = lane.source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = lane.sink;
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    result = avfilter_graph_parse_ptr(lane.graph.get(), chain.c_str(), &in, &out, nullptr);
    avfilter_inout_free(&in);
    avfilter_inout_free(&out);
    if (result >= 0) result = avfilter_graph_config(lane.graph.get(), nullptr);
    if (result < 0) return Fail(kFilterFailed, result);
    return {};
}

Result<void> CVideoConverter::OpenVideoLane() {
    m_video.in = m_input->streams[m_video.inIndex];
    if (auto opened = OpenDecoder(m_video); !opened) return opened;
    const AVCodecContext* decoder = m_video.decoder.get();
    if (decoder->width <= 0 || decoder->height <= 0 || decoder->pix_fmt == AV_PIX_FMT_NONE)
        return Fail(kNoVideoSize, AVERROR_INVALIDDATA);

    // The source's rate, up to the most the devices play.
    AVRational rate = av_guess_frame_rate(m_input.get(), m_video.in, nullptr);
    // A rate that cannot be guessed, such as 0/0, falls back to 25/1.
    if (rate.num <= 0 || rate.den <= 0) rate = {25, 1};
    if (av_cmp_q(rate, {VideoEncoding::kMaxRate, 1}) > 0) rate = {VideoEncoding::kMaxRate, 1};
    m_rate = rate;

    ChainInput chainInput;
    chainInput.width = decoder->width;
    chainInput.height = decoder->height;
    chainInput.rotation = m_rotation;
    chainInput.sarNum = decoder->sample_aspect_ratio.num;
    chainInput.sarDen = decoder->sample_aspect_ratio.den;
    // The rate goes into the chain as text, so the output has a constant frame rate at that value.
    const std::string chain = FilterChain(chainInput, m_request.mode, "yuv420p",
                                          std::to_string(rate.num) + "/" + std::to_string(rate.den));
    const AVRational sar = decoder->sample_aspect_ratio.num > 0 ? decoder->sample_aspect_ratio : AVRational{1, 1};
    const std::string args = "video_size=" + std::to_string(decoder->width) + "x" + std::to_string(decoder->height) +
                             ":pix_fmt=" + std::to_string(decoder->pix_fmt) +
                             ":time_base=" + std::to_string(m_video.in->time_base.num) + "/" +
                             std::to_string(m_video.in->time_base.den) + ":pixel_aspect=" + std::to_string(sar.num) +
                             "/" + std::to_string(sar.den) + ":frame_rate=" + std::to_string(rate.num) + "/" +
                             std::to_string(rate.den);
    if (auto built = BuildGraph(m_video, args, chain, "buffer", "buffersink"); !built) return built;

    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return Fail(kNoH264Encoder, AVERROR_ENCODER_NOT_FOUND);
    m_video.encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* encoder = m_video.encoder.get();
    if (!encoder) return Fail(kH264EncoderFailed, AVERROR(ENOMEM));
    // Width and height are read from the configured sink, so the encoder matches whatever size the
    // chain produces.
    encoder->width = av_buffersink_get_w(m_video.sink);
    encoder->height = av_buffersink_get_h(m_video.sink);
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->sample_aspect_ratio = {1, 1};
    // The encoder uses the sink's time base. For video, the rescale in Feed then leaves timestamps
    // unchanged.
    encoder->time_base = av_buffersink_get_time_base(m_video.sink);
    encoder->framerate = rate;
    // 1080x1920 at up to 30 frames a second fits level 4.1; faster needs 4.2.
    encoder->level = av_cmp_q(rate, {30, 1}) > 0 ? 42 : 41;
    encoder->rc_max_rate = VideoEncoding::kMaxBitRate;
    encoder->rc_buffer_size = VideoEncoding::kBufferSize;
    encoder->thread_count = 0;
    // Containers with this flag, such as MP4, want the codec headers in the stream's extradata
    // rather than in the bitstream.
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // preset, profile and crf are private options of libx264 and must be set before avcodec_open2.
    av_opt_set(encoder->priv_data, "preset", m_request.preset.c_str(), 0);
    av_opt_set(encoder->priv_data, "profile", VideoEncoding::kProfile, 0);
    av_opt_set_double(encoder->priv_data, "crf", m_request.quality, 0);
    const int result = avcodec_open2(encoder, codec, nullptr);
    if (result < 0) return Fail(kH264EncoderFailed, result);

    m_video.out = avformat_new_stream(m_output.get(), nullptr);
    if (!m_video.out) return Fail(kOutputWriteFailed, AVERROR(ENOMEM));
    m_video.out->time_base = encoder->time_base;
    m_video.out->avg_frame_rate = rate;
    // The parameters are copied after the encoder is opened so the stream also gets the extradata
    // made at open.
    return avcodec_parameters_from_context(m_video.out->codecpar, encoder) < 0
               ? Result<void>(Fail(kOutputWriteFailed, AVERROR(ENOMEM)))
               : Result<void>();
}

Result<void> CVideoConverter::OpenAudioLane() {
    m_audio.in = m_input->streams[m_audio.inIndex];
    if (auto opened = OpenDecoder(m_audio); !opened) return opened;
    AVCodecContext* decoder = m_audio.decoder.get();
    if (decoder->sample_rate <= 0 || decoder->sample_fmt == AV_SAMPLE_FMT_NONE)
        return Fail(kNoAudioFormat, AVERROR_INVALIDDATA);
    // An unspecified layout gets the default layout for its channel count, so abuffer receives a
    // named layout.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&decoder->ch_layout, decoder->ch_layout.nb_channels);
    char layout[128] = {};
    av_channel_layout_describe(&decoder->ch_layout, layout, sizeof layout);
    const std::string args = "time_base=" + std::to_string(m_audio.in->time_base.num) + "/" +
                             std::to_string(m_audio.in->time_base.den) +
                             ":sample_rate=" + std::to_string(decoder->sample_rate) +
                             ":sample_fmt=" + av_get_sample_fmt_name(decoder->sample_fmt) + ":channel_layout=" + layout;
    const std::string rate = std::to_string(VideoEncoding::kAudioRate);
    // Any input rate, format or channel count is brought to kAudioRate, planar float and stereo,
    // which is what the AAC encoder is set to below.
    const std::string chain = "aresample=" + rate + ",aformat=sample_fmts=fltp:sample_rates=" + rate +
                              ":channel_layouts=stereo";
    if (auto built = BuildGraph(m_audio, args, chain, "abuffer", "abuffersink"); !built) return built;

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) return Fail(kNoAacEncoder, AVERROR_ENCODER_NOT_FOUND);
    m_audio.encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* encoder = m_audio.encoder.get();
    if (!encoder) return Fail(kAacEncoderFailed, AVERROR(ENOMEM));
    encoder->sample_rate = VideoEncoding::kAudioRate;
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&encoder->ch_layout, 2);
    encoder->bit_rate = VideoEncoding::kAudioBitRate;
    encoder->time_base = {1, VideoEncoding::kAudioRate};
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int result = avcodec_open2(encoder, codec, nullptr);
    if (result < 0) return Fail(kAacEncoderFailed, result);
    // The encoder takes frames of exactly its frame size.
    if (encoder->frame_size > 0) av_buffersink_set_frame_size(m_audio.sink, static_cast<unsigned>(encoder->frame_size));

    m_audio.out = avformat_new_stream(m_output.get(), nullptr);
    if (!m_audio.out) return Fail(kOutputWriteFailed, AVERROR(ENOMEM));
    m_audio.out->time_base = encoder->time_base;
    return avcodec_parameters_from_context(m_audio.out->codecpar, encoder) < 0
               ? Result<void>(Fail(kOutputWriteFailed, AVERROR(ENOMEM)))
               : Result<void>();
}

Result<void> CVideoConverter::OpenOutput() {
    AVFormatContext* raw = nullptr;
    // The muxer is chosen by name because the part file's name has no extension to guess it from.
    const int result = avformat_alloc_output_context2(&raw, nullptr, "mp4", m_outPath.c_str());
    if (result < 0 || !raw) return Fail(kOutputWriteFailed, result < 0 ? result : AVERROR(ENOMEM));
    m_output.reset(raw);
    return {};
}

void CVideoConverter::Report(bool force) {
    if (!m_progress) return;
    const auto now = std::chrono::steady_clock::now();
    // Example: 150 of 600 frames gives 25. The value is held between 1 and 99 while running, is 1
    // when the total is unknown, and reaches 100 only in the forced final report.
    const int percent = m_framesTotal > 0
                            ? static_cast<int>(std::clamp<std::int64_t>(m_framesDone * 100 / m_framesTotal, 1, 99))
                            : 1;
    // A report is skipped when the percent is unchanged and less than 200 ms have passed since the
    // last one. A forced report always goes out.
    if (!force && percent == m_lastPercent && now - m_lastReport < std::chrono::milliseconds(200)) return;
    m_lastPercent = percent;
    m_lastReport = now;
    JobProgress progress;
    progress.step = kConvertStep;
    // The speed: frames a second, and how it compares with playing the video.
    const double seconds = std::chrono::duration<double>(now - m_started).count();
    if (seconds >= 1.0 && m_framesDone > 0) {
        const double fps = static_cast<double>(m_framesDone) / seconds;
        char perSecond[32];
        char ofPlaying[32];
        std::snprintf(perSecond, sizeof perSecond, "%.1f", fps);
        // Example: encoding 60 frames a second of a 30/1 video gives "2.00", meaning twice as fast
        // as playback.
        std::snprintf(ofPlaying, sizeof ofPlaying, "%.2f", fps / av_q2d(m_rate));
        const std::string speed = FormatText(kConvertSpeedFormat, {perSecond, ofPlaying});
        // Put together piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about
        // " " + speed.
        progress.detail.reserve(speed.size() + 1);
        progress.detail.push_back(' ');
        progress.detail.append(speed);
    }
    progress.file = m_request.source;
    // The done count is the byte position of the input, held between 0 and the source size taken
    // at start.
    const std::int64_t read = m_input->pb ? avio_tell(m_input->pb) : 0;
    progress.total = static_cast<std::uint64_t>(m_sourceSize);
    progress.done = static_cast<std::uint64_t>(std::clamp<std::int64_t>(read, 0, m_sourceSize));
    progress.percent = force ? 100 : percent;
    m_progress(progress);
}

Result<void> CVideoConverter::Encode(Lane& lane, const AVFrame* frame) {
    // A null frame starts the flush. A later send that returns EOF is accepted, and the loop still
    // collects what is left.
    int result = avcodec_send_frame(lane.encoder.get(), frame);
    if (result < 0 && result != AVERROR_EOF) return Fail(kEncodeFailed, result);
    for (;;) {
        if (m_cancel) return Cancelled();
        result = avcodec_receive_packet(lane.encoder.get(), m_packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return {};
        if (result < 0) return Fail(kEncodeFailed, result);
        m_packet->stream_index = lane.out->index;
        // The muxer may change the stream's time base in avformat_write_header, so packet times
        // are rescaled from the encoder's time base.
        av_packet_rescale_ts(m_packet.get(), lane.encoder->time_base, lane.out->time_base);
        result = av_interleaved_write_frame(m_output.get(), m_packet.get());
        if (result < 0) return Fail(kOutputWriteFailed, result);
    }
}

Result<void> CVideoConverter::Feed(Lane& lane, AVFrame* frame) {
    // A null frame closes the source. The sink then gives EOF once it is empty, and that flushes
    // the encoder.
    int result = av_buffersrc_add_frame_flags(lane.source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (result < 0) return Fail(kConvertFailed, result);
    for (;;) {
        if (m_cancel) return Cancelled();
        result = av_buffersink_get_frame(lane.sink, m_filtered.get());
        if (result == AVERROR(EAGAIN)) return {};
        if (result == AVERROR_EOF) return Encode(lane, nullptr);
        if (result < 0) return Fail(kConvertFailed, result);
        // Clearing the picture type leaves the choice of frame types to the encoder.
        m_filtered->pict_type = AV_PICTURE_TYPE_NONE;
        if (m_filtered->pts != AV_NOPTS_VALUE)
            m_filtered->pts = av_rescale_q(m_filtered->pts, av_buffersink_get_time_base(lane.sink),
                                           lane.encoder->time_base);
        auto encoded = Encode(lane, m_filtered.get());
        av_frame_unref(m_filtered.get());
        if (!encoded) return encoded;
        // Only video frames count toward progress and toward the frames-done check in Run.
        if (&lane == &m_video) {
            ++m_framesDone;
            Report(false);
        }
    }
}

Result<void> CVideoConverter::Decode(Lane& lane, const AVPacket* packet) {
    int result = avcodec_send_packet(lane.decoder.get(), packet);
    // A damaged packet is skipped, as players do; the decoder goes on with the next.
    if (result < 0 && result != AVERROR_INVALIDDATA && result != AVERROR_EOF) return Fail(kDecodeFailed, result);
    for (;;) {
        if (m_cancel) return Cancelled();
        result = avcodec_receive_frame(lane.decoder.get(), m_frame.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return {};
        if (result == AVERROR_INVALIDDATA) continue;
        if (result < 0) return Fail(kDecodeFailed, result);
        // best_effort_timestamp also covers frames with missing or unordered packet timestamps.
        // Subtracting startPts moves the first frame near 0.
        const std::int64_t pts = m_frame->best_effort_timestamp;
        m_frame->pts = pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : pts - lane.startPts;
        auto fed = Feed(lane, m_frame.get());
        av_frame_unref(m_frame.get());
        if (!fed) return fed;
    }
}

Result<void> CVideoConverter::Drain(Lane& lane) {
    // A lane that was never opened, such as audio in a file without any, is skipped.
    if (!lane.decoder) return {};
    // Order matters here. The decoder is flushed first so that its last frames pass through the
    // graph before Feed(nullptr) closes it.
    if (auto decoded = Decode(lane, nullptr); !decoded) return decoded;
    return Feed(lane, nullptr);
}

Result<void> CVideoConverter::Run() {
    if (!m_frame || !m_filtered || !m_packet) return Fail(kConvertFailed, AVERROR(ENOMEM));
    struct stat st {};
    // If the stat fails, the size stays 0 and the progress byte count stays 0.
    if (::stat(m_request.source.c_str(), &st) == 0) m_sourceSize = st.st_size;

    auto input = OpenMediaInput(m_request.source, m_cancel);
    if (!input) return std::move(input).error();
    m_input = std::move(input.value());
    m_video.inIndex = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_video.inIndex < 0) return Fail(kNoVideoStream, m_video.inIndex);
    // Passing the video index as related stream prefers audio that belongs with that video.
    m_audio.inIndex = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, m_video.inIndex, nullptr, 0);

    // The output context is opened before the lanes because they check its format flags and add
    // their streams to it.
    if (auto opened = OpenOutput(); !opened) return opened;
    if (auto opened = OpenVideoLane(); !opened) return opened;
    if (m_audio.inIndex >= 0)
        if (auto opened = OpenAudioLane(); !opened) return opened;
    // Example: a duration of 10,000,000 µs at 30/1 gives av_rescale_q(10e6, 1/1e6, 1/30) = 300
    // frames.
    if (m_input->duration > 0)
        m_framesTotal = av_rescale_q(m_input->duration, AV_TIME_BASE_Q, av_inv_q(m_rate));

    // The input's interrupt callback is reused here, so cancel also stops blocked writes.
    int result = avio_open2(&m_output->pb, m_outPath.c_str(), AVIO_FLAG_WRITE, &m_input->interrupt_callback, nullptr);
    if (result < 0) return Fail(kOutputWriteFailed, result);
    AVDictionary* options = nullptr;
    // faststart rewrites the file at the trailer so that the index comes before the media data.
    av_dict_set(&options, "movflags", "+faststart", 0);
    result = avformat_write_header(m_output.get(), &options);
    av_dict_free(&options);
    if (result < 0) return Fail(kOutputWriteFailed, result);

    for (;;) {
        if (m_cancel) return Cancelled();
        result = av_read_frame(m_input.get(), m_packet.get());
        if (result == AVERROR_EOF) break;
        // The interrupt turns a cancel into a read error, so cancel is checked before reporting
        // the source as unreadable.
        if (result < 0) return m_cancel ? Cancelled() : Fail(kSourceUnreadable, result);
        Lane* lane = m_packet->stream_index == m_video.inIndex   ? &m_video
                     : m_packet->stream_index == m_audio.inIndex ? &m_audio
                                                                 : nullptr;
        Result<void> decoded;
        if (lane) decoded = Decode(*lane, m_packet.get());
        av_packet_unref(m_packet.get());
        if (!decoded) return decoded;
    }
    if (auto drained = Drain(m_video); !drained) return drained;
    if (auto drained = Drain(m_audio); !drained) return drained;
    // A video that decoded no frames at all counts as failed, even if every read succeeded.
    if (m_framesDone == 0) return Fail(kDecodeFailed, AVERROR_INVALIDDATA);
    if (m_cancel) return Cancelled();
    result = av_write_trailer(m_output.get());
    if (result < 0) return Fail(kOutputWriteFailed, result);
    // Closing the output flushes what is buffered, so a failed write at this point is still
    // reported.
    result = avio_closep(&m_output->pb);
    if (result < 0) return Fail(kOutputWriteFailed, result);
    Report(true);
    return {};
}

}  // namespace

Result<void> ConvertVideo(const ConvertRequest& request, int rotation, const std::string& outPath,
                          const std::atomic<bool>& cancel, const ConvertProgress& progress) {
    CVideoConverter converter(request, rotation, outPath, cancel, progress);
    return converter.Run();
}
