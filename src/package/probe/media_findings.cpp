// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_findings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "texts/ui_text.h"

bool MediaFindings::Has(ProbeFlag flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// Clearing first lets a second call replace, not add. At most one of Unreadable, TimedOut or
// NotDecodable is set. Kind and size are judged only for a file that decoded.
void SetFlags(MediaFindings& f) {
    f.flags.clear();
    if (!f.readable) {
        f.flags.push_back(ProbeFlag::Unreadable);
    } else if (f.timedOut) {
        f.flags.push_back(ProbeFlag::TimedOut);
    } else if (!f.decodes) {
        f.flags.push_back(ProbeFlag::NotDecodable);
    } else {
        if (f.kind == MediaKind::Video && f.isPicture) f.flags.push_back(ProbeFlag::NotVideo);
        if (f.kind == MediaKind::Picture && !f.isPicture) f.flags.push_back(ProbeFlag::NotPicture);
        // The size is compared as displayed, so a landscape 1920×1080 file is flagged, and so is a
        // portrait one of any other size.
        if (f.width != kScreenWidth || f.height != kScreenHeight) f.flags.push_back(ProbeFlag::WrongSize);
    }
}

const char* FlagText(ProbeFlag flag) {
    switch (flag) {
    case ProbeFlag::Unreadable: return RC_TRANSLATE_NOOP("Reelcrate", "无法读取");
    case ProbeFlag::NotDecodable: return RC_TRANSLATE_NOOP("Reelcrate", "无法解码");
    case ProbeFlag::NotVideo: return RC_TRANSLATE_NOOP("Reelcrate", "不是视频");
    case ProbeFlag::NotPicture: return RC_TRANSLATE_NOOP("Reelcrate", "不是图片");
    case ProbeFlag::WrongSize: return RC_TRANSLATE_NOOP("Reelcrate", "不是 1080×1920 竖屏");
    case ProbeFlag::TimedOut: return RC_TRANSLATE_NOOP("Reelcrate", "读取超时");
    }
    // Reached only for a value outside the enum.
    return "";
}

std::vector<std::string> FlagReasons(const MediaFindings& findings) {
    std::vector<std::string> reasons;
    // Translated at call time, in the operator's current language.
    for (ProbeFlag flag : findings.flags) reasons.push_back(UiText(FlagText(flag)));
    return reasons;
}

std::string DurationText(double seconds) {
    // Negative, zero and NaN all become 0; NaN fails every comparison.
    if (!(seconds > 0)) seconds = 0;
    // The clamp keeps llround within long long, even for infinity. Example: 3723.4 gives
    // "1:02:03", and 59.6 gives "01:00".
    const long long total = std::llround(std::min(seconds, 1e12));
    char text[40];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", total / 60, total % 60);
    return text;
}

std::string Summary(const MediaFindings& f) {
    // The same priority as SetFlags, so the column agrees with the first flag.
    if (!f.readable) return UiText(FlagText(ProbeFlag::Unreadable));
    if (f.timedOut) return UiText(FlagText(ProbeFlag::TimedOut));
    if (!f.decodes) return UiText(FlagText(ProbeFlag::NotDecodable));
    std::string text = std::to_string(f.width) + "×" + std::to_string(f.height);
    if (!f.codec.empty()) text += " " + f.codec;
    // The time is shown only for a non-picture with a known duration.
    if (!f.isPicture && f.duration > 0) text += " " + DurationText(f.duration);
    return text;
}
