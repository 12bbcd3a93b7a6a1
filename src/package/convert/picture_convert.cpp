// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_convert.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include "convert/av_handles.h"
#include "convert/convert_texts.h"
#include "convert/filter_chain.h"
#include "convert/media_input.h"
#include "write_fully.h"

namespace {

// EXIF orientation 1..8 of a decoded picture: the JPEG decoder hands the EXIF fields on
// as the frame's metadata; a display matrix tells the quarter turns of other formats.
int OrientationOf(const AVFrame* frame) {
    // The EXIF tag wins when it holds a valid value from 1 to 8. Anything else falls through to
    // the display matrix.
    if (const AVDictionaryEntry* tag = av_dict_get(frame->metadata, "Orientation", nullptr, 0)) {
        const int value = std::atoi(tag->value);
        if (value >= 1 && value <= 8) return value;
    }
    if (const AVFrameSideData* side = av_frame_get_side_data(frame, AV_FRAME_DATA_DISPLAYMATRIX)) {
        // av_display_rotation_get gives degrees counterclockwise, and the negation makes them
        // clockwise. For example, -90 gives lround(-1) = -1, then ((-1 % 4) + 4) % 4 = 3, which is
        // EXIF 8. 90 gives 1 turn, which is EXIF 6, and 180 gives 2 turns, which is EXIF 3.
        const double degrees = -av_display_rotation_get(reinterpret_cast<const std::int32_t*>(side->data));
        const long turns = ((std::lround(degrees / 90) % 4) + 4) % 4;
        return turns == 1 ? 6 : turns == 2 ? 3 : turns == 3 ? 8 : 1;
    }
    return 1;
}

// Decodes the best video stream of the picture file and returns its first decoded frame. A still
// picture is a single frame, so nothing past it is needed.
Result<FramePtr> DecodeFirstFrame(AVFormatContext* input, const std::string& path, const std::atomic<bool>& cancel) {
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0) return AvFailure(path, kNoImage, index);
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!decoder || !frame || !packet) return AvFailure(path, kPictureDecodeFailed, AVERROR(ENOMEM));
    int result = avcodec_parameters_to_context(decoder.get(), input->streams[index]->codecpar);
    if (result >= 0) result = avcodec_open2(decoder.get(), codec, nullptr);
    if (result < 0) return AvFailure(path, kPictureDecodeFailed, result);
    // This stays INVALIDDATA unless a send fails. It is the reason given when no frame comes out
    // at all.
    int lastError = AVERROR_INVALIDDATA;
    for (;;) {
        if (cancel) return Failure{kConvertStep, path, UiText(kConvertCancelledText), 0};
        result = av_read_frame(input, packet.get());
        if (result < 0) break;
        if (packet->stream_index == index) {
            result = avcodec_send_packet(decoder.get(), packet.get());
            if (result < 0) lastError = result;
            // A frame is asked for after each packet sent. EAGAIN just means the decoder wants
            // more input, and the loop reads on.
            if (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) return frame;
        }
        // Each packet is unreferenced, including those of other streams, before av_read_frame
        // fills it again.
        av_packet_unref(packet.get());
    }
    // Sending null puts the decoder in drain mode, for decoders that give their frame only at end
    // of input.
    if (avcodec_send_packet(decoder.get(), nullptr) >= 0 && avcodec_receive_frame(decoder.get(), frame.get()) >= 0)
        return frame;
    return AvFailure(path, kPictureDecodeFailed, lastError);
}

// The picture through the filter chain; the one frame that comes out.
Result<FramePtr> Filter(AVFrame* picture, const std::string& chain, const std::string& path) {
    FilterGraphPtr graph(avfilter_graph_alloc());
    if (!graph) return AvFailure(path, kFilterFailed, AVERROR(ENOMEM));
    // One frame goes through, so extra filter threads would not be used.
    graph->nb_threads = 1;
    // A sample aspect of 0/1 means unknown and is passed to the buffer source as square.
    const AVRational sar = picture->sample_aspect_ratio.num > 0 ? picture->sample_aspect_ratio : AVRational{1, 1};
    // The buffer source needs a time base even for a single frame. 1/25 matches the encoder's time
    // base below.
    const std::string args = "video_size=" + std::to_string(picture->width) + "x" + std::to_string(picture->height) +
                             ":pix_fmt=" + std::to_string(picture->format) + ":time_base=1/25:pixel_aspect=" +
                             std::to_string(sar.num) + "/" + std::to_string(sar.den);
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    int result = avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr,
                                              graph.get());
    if (result >= 0)
        result = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                              graph.get());
    if (result < 0) return AvFailure(path, kFilterFailed, result);
    FilterInOutPtr outputs(avfilter_inout_alloc());
    FilterInOutPtr inputs(avfilter_inout_alloc());
    if (!outputs || !inputs) return AvFailure(path, kFilterFailed, AVERROR(ENOMEM));
    // These use libavfilter's naming: "outputs" is the buffer source's open output and "inputs"
    // the sink's open input. The chain's first filter is joined to the former and its last to the
    // latter.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    // avfilter_graph_parse_ptr takes over both lists and updates them. Whatever is left afterwards
    // is freed here.
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    result = avfilter_graph_parse_ptr(graph.get(), chain.c_str(), &in, &out, nullptr);
    avfilter_inout_free(&in);
    avfilter_inout_free(&out);
    if (result >= 0) result = avfilter_graph_config(graph.get(), nullptr);
    // KEEP_REF leaves the caller's frame intact. The null frame that follows marks the end of
    // input, so the graph gives out its one frame without waiting for more.
    if (result >= 0) result = av_buffersrc_add_frame_flags(source, picture, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (result >= 0) result = av_buffersrc_add_frame(source, nullptr);
    if (result < 0) return AvFailure(path, kPictureConvertFailed, result);
    FramePtr filtered(av_frame_alloc());
    if (!filtered) return AvFailure(path, kPictureConvertFailed, AVERROR(ENOMEM));
    result = av_buffersink_get_frame(sink, filtered.get());
    if (result < 0) return AvFailure(path, kPictureConvertFailed, result);
    return filtered;
}

Result<PacketPtr> Encode(AVFrame* frame, PictureFormat format, const std::string& path) {
    // JPEG sources are encoded with the MJPEG encoder and every other source as PNG.
    const AVCodec* codec = avcodec_find_encoder(format == PictureFormat::Jpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_PNG);
    if (!codec) return AvFailure(path, kNoPictureEncoder, AVERROR_ENCODER_NOT_FOUND);
    CodecContextPtr encoder(avcodec_alloc_context3(codec));
    PacketPtr packet(av_packet_alloc());
    if (!encoder || !packet) return AvFailure(path, kPictureEncodeFailed, AVERROR(ENOMEM));
    encoder->width = frame->width;
    encoder->height = frame->height;
    encoder->pix_fmt = static_cast<AVPixelFormat>(frame->format);
    encoder->time_base = {1, 25};
    encoder->sample_aspect_ratio = {1, 1};
    if (format == PictureFormat::Jpeg) {
        // The finest quantiser but one: high quality at a fraction of the lossless size.
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        // FF_QP2LAMBDA * 2 is qscale 2. In QSCALE mode the encoder takes the quantiser from the
        // frame, so frame->quality is set to the same value.
        encoder->global_quality = FF_QP2LAMBDA * 2;
        frame->quality = encoder->global_quality;
        // Full range matches the yuvj420p pixel format the chain ends in for JPEG.
        encoder->color_range = AVCOL_RANGE_JPEG;
    }
    int result = avcodec_open2(encoder.get(), codec, nullptr);
    if (result >= 0) result = avcodec_send_frame(encoder.get(), frame);
    // A single send followed by a single receive relies on these picture encoders giving out the
    // packet for a frame right away.
    if (result >= 0) result = avcodec_receive_packet(encoder.get(), packet.get());
    if (result < 0) return AvFailure(path, kPictureEncodeFailed, result);
    return packet;
}

}  // namespace

PictureFormat PictureFormatFor(const std::string& codecName) {
    // Only the exact names "JPEG" and "MJPEG" give JPEG. Any other name, including an empty one,
    // gives PNG.
    return codecName == "JPEG" || codecName == "MJPEG" ? PictureFormat::Jpeg : PictureFormat::Png;
}

const char* ExtensionOf(PictureFormat format) { return format == PictureFormat::Jpeg ? "jpg" : "png"; }

Result<bool> ConvertPicture(const ConvertRequest& request, PictureFormat format, const std::string& outPath,
                            const std::atomic<bool>& cancel) {
    const std::string& path = request.source;
    auto input = OpenMediaInput(path, cancel);
    if (!input) return std::move(input).error();
    auto picture = DecodeFirstFrame(input->get(), path, cancel);
    if (!picture) return std::move(picture).error();
    AVFrame* frame = picture->get();

    ChainInput chainInput;
    chainInput.width = frame->width;
    chainInput.height = frame->height;
    chainInput.exifOrientation = OrientationOf(frame);
    chainInput.sarNum = frame->sample_aspect_ratio.num;
    chainInput.sarDen = frame->sample_aspect_ratio.den;
    // A ratio of 0/1 (unknown) or num == den (for example 1/1) counts as square pixels.
    const bool square = chainInput.sarNum <= 0 || chainInput.sarNum == chainInput.sarDen;
    if (frame->width == kScreenWidth && frame->height == kScreenHeight && chainInput.exifOrientation == 1 && square)
        return false;
    if (cancel) return Failure{kConvertStep, path, UiText(kConvertCancelledText), 0};

    // yuvj420p is the full-range format the MJPEG encoder takes. PNG gets plain rgb24.
    const char* pixelFormat = format == PictureFormat::Jpeg ? "yuvj420p" : "rgb24";
    auto filtered = Filter(frame, FilterChain(chainInput, request.mode, pixelFormat), path);
    if (!filtered) return std::move(filtered).error();
    auto packet = Encode(filtered->get(), format, path);
    if (!packet) return std::move(packet).error();

    // The part file must already exist, since there is no O_CREAT. O_TRUNC empties it before the
    // one encoded packet is written.
    const int fd = ::open(outPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return FailureFromErrno(kConvertStep, outPath, UiText(kOutputWriteFailed));
    const bool written = WriteFully(fd, (*packet)->data, static_cast<std::size_t>((*packet)->size)).ok();
    // errno is saved before close, which may change it. The write's error is reported if the write
    // failed, otherwise close's error.
    const int error = errno;
    if (::close(fd) != 0 || !written) return Failure{kConvertStep, outPath, UiText(kOutputWriteFailed), written ? errno : error};
    return true;
}
