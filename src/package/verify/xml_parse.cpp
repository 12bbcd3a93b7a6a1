#include "verify/xml_parse.h"

#include <cstring>
#include <tinyxml.h>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where a construct that ends with terminator ends (past it), or npos.
std::size_t Past(const std::string& text, std::size_t from, const char* terminator) {
    const auto at = text.find(terminator, from);
    return at == std::string::npos ? at : at + std::strlen(terminator);
}

std::string LineOf(const std::string& text, std::size_t at) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i)
        if (text[i] == '\n') ++line;
    return "line " + std::to_string(line);
}

// The nesting and element count as TinyXML will see them.
bool Scan(const std::string& text, std::size_t maxElements, std::string& problem) {
    if (text.find('\0') != std::string::npos) {
        problem = "a NUL byte at " + LineOf(text, text.find('\0'));
        return false;
    }
    int depth = 0;
    std::size_t elements = 0;
    std::size_t totalAttributes = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        std::size_t next = std::string::npos;
        if (text.compare(i, 4, "<!--") == 0) {
            next = Past(text, i + 4, "-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            next = Past(text, i + 9, "]]>");
        } else if (text.compare(i, 2, "<?") == 0) {
            next = Past(text, i + 2, "?>");
        } else if (text.compare(i, 2, "<!") == 0 || text.compare(i, 2, "</") == 0) {
            if (text[i + 1] == '/') --depth;
            next = Past(text, i + 2, ">");
        } else {
            if (++elements > maxElements) {
                problem = "more than " + std::to_string(maxElements) + " elements";
                return false;
            }
            if (++depth > kMaxXmlDepth) {
                problem = "elements nested more than " + std::to_string(kMaxXmlDepth) + " deep at " + LineOf(text, i);
                return false;
            }
            // To the tag's end; a quote opens a value only right after '='.
            std::size_t j = i + 1;
            bool afterEquals = false;
            int attributes = 0;
            for (; j < n && text[j] != '>'; ++j) {
                const char c = text[j];
                if (c == '=') {
                    // TinyXML looks for a duplicate among all earlier attributes of the element.
                    if (++totalAttributes > kMaxXmlTotalAttributes) {
                        problem = "more than " + std::to_string(kMaxXmlTotalAttributes) + " attributes";
                        return false;
                    }
                    if (++attributes > kMaxXmlAttributes) {
                        problem = "an element with more than " + std::to_string(kMaxXmlAttributes) +
                                  " attributes at " + LineOf(text, i);
                        return false;
                    }
                    afterEquals = true;
                } else if (afterEquals && (c == '"' || c == '\'')) {
                    const auto close = text.find(c, j + 1);
                    if (close == std::string::npos) break;
                    j = close;
                    afterEquals = false;
                } else if (afterEquals && !IsSpace(c)) {
                    problem = "an attribute value without quotes at " + LineOf(text, j);
                    return false;
                }
            }
            if (j >= n) {
                problem = "a tag that does not end at " + LineOf(text, i);
                return false;
            }
            if (text[j - 1] == '/') --depth;
            next = j + 1;
        }
        if (next == std::string::npos) {
            problem = "markup that does not end at " + LineOf(text, i);
            return false;
        }
        if (depth < 0) depth = 0;
        i = next;
    }
    return true;
}

}  // namespace

bool ParseXmlGuarded(const std::string& text, std::size_t maxElements, TiXmlDocument& doc, std::string& problem) {
    problem.clear();
    if (!Scan(text, maxElements, problem)) {
        problem = "not well formed: " + problem;
        return false;
    }
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (doc.Error()) {
        problem = std::string("not well formed: ") + doc.ErrorDesc() + " at line " + std::to_string(doc.ErrorRow()) +
                  ", column " + std::to_string(doc.ErrorCol());
        return false;
    }
    return true;
}
