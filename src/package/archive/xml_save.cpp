#include "xml_save.h"

#include <memory>
#include <tinyxml.h>

bool SaveXmlDocument(const TiXmlDocument& doc, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    return file && SaveXmlDocument(doc, file);
}

bool SaveXmlDocument(const TiXmlDocument& doc, std::FILE* raw) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(raw, &std::fclose);
    bool written = doc.SaveFile(file.get());
    written = std::fflush(file.get()) == 0 && !std::ferror(file.get()) && written;
    return std::fclose(file.release()) == 0 && written;
}
