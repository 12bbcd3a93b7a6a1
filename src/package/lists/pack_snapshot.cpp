// SPDX-License-Identifier: GPL-3.0-or-later
#include "lists/pack_snapshot.h"

#include <filesystem>
#include <system_error>

#include "texts/texts.h"
#include "models/device_model.h"
#include "texts/ui_text.h"

Result<std::string> WorkDirFor(const std::string& dir) {
    // The returned text always ends in '/'; both failures carry the operator's text and errno 0.
    if (dir.empty()) return Failure{{}, dir, UiText(kNoWorkDirMessage), 0};
    // dir, '/' and the terminator must fit: refuse, never cut.
    if (dir.size() + 1 >= kMaxWorkDirPath) return Failure{{}, dir, FormatText(kWorkDirTooLongFormat, dir), 0};
    return dir + '/';
}

std::string CurrentWorkDir() {
    std::error_code error;
    const std::string dir = std::filesystem::current_path(error).string();
    // No failure is reported: an error or a too-long path just gives empty text, under the same
    // length rule as WorkDirFor.
    if (error || dir.size() + 1 >= kMaxWorkDirPath) return {};
    return dir + '/';
}

JobSnapshot MakePackSnapshot(const CMediaLists& lists, const std::string& workDir,
                             std::optional<std::time_t> epoch, bool verify) {
    JobSnapshot snapshot;
    // Videos are copied first, then pictures, each row read one cell call at a time.
    for (auto [kind, rows] : {std::pair{MediaKind::Video, &snapshot.videos}, std::pair{MediaKind::Picture, &snapshot.pictures}}) {
        const CMediaList& list = lists.List(kind);
        for (int i = 0, n = list.GetItemCount(); i < n; ++i)
            rows->push_back({list.GetItemText(i, 0), list.GetItemText(i, 1)});
    }
    snapshot.workDir = workDir;
    // The clock reads the time when the job calls it, not when the snapshot is taken.
    snapshot.clock = [] { return std::time(nullptr); };
    snapshot.epoch = epoch;
    // The snapshot gets its own copy of the whole device model table.
    snapshot.models.assign(kDeviceModels.begin(), kDeviceModels.end());
    snapshot.verify = verify;
    return snapshot;
}
