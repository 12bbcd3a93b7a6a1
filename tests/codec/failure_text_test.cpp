#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "failure_text.h"

namespace {

// The operator's text first, the path unless the text names it, the system's reason last.
TEST(FailureText, TextPathThenReason) {
    EXPECT_EQ(FailureText({"step", "/media/a", "写入U盘失败", EIO}),
              std::string("写入U盘失败：/media/a: ") + std::strerror(EIO));
    EXPECT_EQ(FailureText({"step", "/media/a", "无法使用 /media/a", 0}), "无法使用 /media/a");
    EXPECT_EQ(FailureText({"step", "", "已取消", 0}), "已取消");
}

}  // namespace
