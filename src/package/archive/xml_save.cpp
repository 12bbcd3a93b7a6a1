// SPDX-License-Identifier: GPL-3.0-or-later
#include "xml_save.h"

#include <cstdlib>
#include <memory>
#include <tinyxml.h>

Result<void> SaveXmlDocument(const TiXmlDocument& doc, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return FailureFromErrno({}, path, {});
    auto saved = SaveXmlDocument(doc, file);
    // The stream overload's errno is kept, and the path is added.
    if (!saved) return Failure{{}, path, {}, saved.error().errorNumber};
    return {};
}

Result<void> SaveXmlDocument(const TiXmlDocument& doc, std::FILE* raw) {
    // The stream is closed even if SaveFile throws.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(raw, &std::fclose);
    bool written = doc.SaveFile(file.get());
    // fflush and ferror catch buffered write errors that SaveFile's result can miss.
    written = std::fflush(file.get()) == 0 && !std::ferror(file.get()) && written;
    // Released so that fclose's own result is checked, because a full disk may show only at close.
    if (std::fclose(file.release()) == 0 && written) return {};
    return FailureFromErrno({}, {}, {});
}

bool XmlDocumentBytes(const TiXmlDocument& doc, std::string& bytes) {
    char* data = nullptr;
    std::size_t size = 0;
    // data and size become valid only once the stream is flushed or closed, and SaveXmlDocument
    // closes it.
    std::FILE* stream = ::open_memstream(&data, &size);
    if (!stream) return false;
    const bool saved = SaveXmlDocument(doc, stream).ok();
    // The buffer is freed on every path after the stream is closed.
    std::unique_ptr<char, void (*)(void*)> owned(data, &std::free);
    if (!saved || !data) return false;
    bytes.assign(data, size);
    return true;
}
