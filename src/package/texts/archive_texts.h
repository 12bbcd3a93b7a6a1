// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The archive writer's technical messages (English, kept apart from the operator's
// Chinese texts); each takes the file or entry for its "%s" through FormatText.
inline constexpr const char* kZipOpenArchiveFormat = "error opening %s";
inline constexpr const char* kZipOpenEntryFormat = "error in opening %s in zipfile";
inline constexpr const char* kZipOpenSourceFormat = "error in opening %s for reading";
inline constexpr const char* kZipWriteBlockFormat = "error in writing %s in the zipfile";
inline constexpr const char* kZipCloseEntryFormat = "error in closing %s in the zipfile";
inline constexpr const char* kZipCloseArchiveFormat = "error in closing %s ***";
// A read that fails after the entry was started (the entry is then incomplete).
inline constexpr const char* kZipReadSourceFormat = "error in reading %s";
// The manifest could not be written out completely (disk full, no access).
inline constexpr const char* kZipSaveManifestFormat = "error in saving %s";
// An archive read back whose records disagree (what disagrees follows).
inline constexpr const char* kZipCheckArchiveFormat = "error in checking %s";

