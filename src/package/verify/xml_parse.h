#pragma once

#include <cstddef>
#include <string>

class TiXmlDocument;

// Parses a document with TinyXML, bytes as they are (no re-encoding), after a scan that
// keeps hostile text from costing stack or memory: no NUL byte, quoted attribute values,
// elements nested at most kMaxXmlDepth deep, at most maxElements of them, each with at
// most kMaxXmlAttributes attributes and kMaxXmlTotalAttributes in all (the parsed tree
// takes about 150 bytes per attribute).
// False with problem set ("not well formed: ...") when the text is refused.
inline constexpr int kMaxXmlDepth = 32;
inline constexpr int kMaxXmlAttributes = 64;
inline constexpr std::size_t kMaxXmlTotalAttributes = 100000;
bool ParseXmlGuarded(const std::string& text, std::size_t maxElements, TiXmlDocument& doc, std::string& problem);
