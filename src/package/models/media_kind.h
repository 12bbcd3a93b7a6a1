// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two media lists, and the kind of media a file is probed and packed as.
enum class MediaKind { Video, Picture };
