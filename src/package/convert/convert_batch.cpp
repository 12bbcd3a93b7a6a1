// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert_batch.h"

#include <algorithm>
#include <sys/stat.h>

#include "convert/convert_texts.h"
#include "convert/media_convert.h"

namespace {

// " (2/3)": the file at index of count.
std::string Count(int index, int count) {
    // The index is zero-based and shown one-based: index 1 of 3 gives " (2/3)".
    return " (" + std::to_string(index + 1) + "/" + std::to_string(count) + ")";
}

}  // namespace

Result<std::vector<ConvertedMedia>> ConvertBatch(const std::vector<ConvertRequest>& requests,
                                                 const std::atomic<bool>& cancel, const ConvertProgress& progress) {
    std::vector<std::uint64_t> sizes;
    std::uint64_t total = 0;
    for (const ConvertRequest& request : requests) {
        struct stat st {};
        // A source that cannot be stat'ed counts as 0 bytes; its conversion still runs and reports
        // its own failure, since these sizes only feed the progress measure.
        sizes.push_back(::stat(request.source.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0);
        total += sizes.back();
    }
    std::vector<ConvertedMedia> converted;
    std::uint64_t before = 0;  // bytes of the files already done
    const int count = static_cast<int>(requests.size());
    for (int i = 0; i < count; ++i) {
        // The callback reads this fixed start, not before, which only grows once the file is done.
        const std::uint64_t doneBefore = before;
        auto one = ConvertMedia(requests[i], cancel, [&](const JobProgress& file) {
            if (!progress) return;
            JobProgress all = file;
            // "正在转换 (2/3) 25.0 帧/秒 (0.83×)": which file, then its speed.
            all.detail = Count(i, count) + file.detail;
            all.done = doneBefore + file.done;
            all.total = total;
            // Each file owns 100/count of the whole: file 2 of 3 (i=1) at 50% gives (100+50)/3 =
            // 50. The floor of 1 keeps a started job from showing 0.
            all.percent = std::max(1, (i * 100 + file.percent) / count);
            progress(all);
        });
        // The first failure ends the batch, and the outputs already made are not returned.
        if (!one) return std::move(one).error();
        converted.push_back(std::move(one.value()));
        before += sizes[i];
        // Pictures tell nothing on the way: each finished file moves the measure.
        if (progress) {
            JobProgress all;
            all.step = kConvertStep;
            all.detail = Count(i, count);
            all.file = requests[i].source;
            all.done = before;
            all.total = total;
            // After file i the whole stands at (i+1)*100/count: 2 of 3 gives 66, the last gives
            // 100.
            all.percent = (i + 1) * 100 / count;
            progress(all);
        }
    }
    return converted;
}
