#pragma once

#include <string>

// The archive writer's operator messages (technical, English) and the one
// diagnostic that goes to standard output.
namespace zipmsg {

inline constexpr const char* kOpenArchive = "error opening %s";
inline constexpr const char* kAllocate = "Error allocating memory!";
inline constexpr const char* kFindFile = "Find file failed:%s, Error code:%d\n";
inline constexpr const char* kReadCrc = "error in reading %s\n";  // standard output only
inline constexpr const char* kOpenEntry = "error in opening %s in zipfile";
inline constexpr const char* kOpenSource = "error in opening %s for reading";
inline constexpr const char* kWriteBlock = "error in writing %s in the zipfile";
inline constexpr const char* kCloseEntry = "error in closing %s in the zipfile";
inline constexpr const char* kCloseArchive = "error in closing %s ***";
// A read that fails after the entry was started (the entry is then incomplete).
inline constexpr const char* kReadSource = "error in reading %s";
// Names are refused rather than cut when they exceed the writer's limits.
inline constexpr const char* kNameTooLong = "name too long: %s";
// The manifest could not be written out completely (disk full, no access).
inline constexpr const char* kSaveManifest = "error in saving %s";

// An archive read back whose records disagree (what disagrees follows).
inline constexpr const char* kCheckArchive = "error in checking %s";

// printf-style formatting into a string of whatever length it takes.
std::string Format(const char* format, const std::string& text);
std::string Format(const char* format, const std::string& text, int code);

}  // namespace zipmsg
