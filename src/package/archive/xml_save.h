// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>

#include "result.h"

class TiXmlDocument;

// Writes doc to path (created or truncated, binary) through a stream of our own, so a
// failed write or a failed close (full disk) is reported: TiXmlDocument::SaveFile(name)
// ignores the close. Fails (path and errno, no text) when the file is not complete.
Result<void> SaveXmlDocument(const TiXmlDocument& doc, const std::string& path);
// The same onto a stream opened for writing (the failure names no path); the stream is
// closed in every case.
Result<void> SaveXmlDocument(const TiXmlDocument& doc, std::FILE* file);
// The bytes SaveXmlDocument would write, in memory. False when out of memory.
bool XmlDocumentBytes(const TiXmlDocument& doc, std::string& bytes);
