// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
}

// Owners of the FFmpeg objects a conversion makes: each frees its object the library's way.
struct InputClose {
    // avformat_close_input takes the pointer's address so it can free the context, close the input
    // it opened and null the pointer; only this local copy is nulled, so the unique_ptr is
    // unaffected.
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct OutputFree {
    void operator()(AVFormatContext* format) const {
        // Only formats without AVFMT_NOFILE write through a pb the caller opened, so only then is
        // it closed; avio_closep closes it and nulls the field before the context itself is freed.
        if (format->pb && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};
struct CodecContextFree {
    // Like the other deleters here, this hands the library a pointer to a local copy, which the
    // free call sets to null after releasing the object.
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FilterGraphFree {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct FilterInOutFree {
    void operator()(AVFilterInOut* inout) const { avfilter_inout_free(&inout); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputClose>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFree>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphFree>;
using FilterInOutPtr = std::unique_ptr<AVFilterInOut, FilterInOutFree>;
