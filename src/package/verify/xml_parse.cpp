// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/xml_parse.h"

#include <expat.h>

#include <cstring>
#include <memory>

namespace {

// The parser is told the text is ISO-8859-1, so every byte is a character and none is
// refused or changed; it hands names and values out as UTF-8, which this turns back
// into the original bytes. A character reference beyond U+00FF stays UTF-8.
std::string Bytes(const XML_Char* text) {
    // The parser declares every byte above 0x7F as a Latin-1 character and hands it back as two
    // UTF-8 bytes; byte 0xE9 arrives as C3 A9, code = (0x03 << 6) | 0x29 = 0xE9, and one byte goes
    // out. Longer sequences, and two-byte ones for codes from 0x100 up, are copied byte by byte.
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char c = *p;
        // When *p is not NUL, p[1] is at worst the terminating NUL, which fails the continuation
        // test, so the read stays inside the string.
        if ((c & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
            const unsigned code = ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            if (code < 0x100) {
                out += static_cast<char>(code);
                p += 2;
                continue;
            }
        }
        out += static_cast<char>(c);
        ++p;
    }
    return out;
}

// Counts newlines; a line number is this count plus one.
std::size_t Lines(const std::string& text) {
    std::size_t lines = 0;
    for (char c : text)
        if (c == '\n') ++lines;
    return lines;
}

struct ParserFree {
    // Deleter for unique_ptr, so the parser is freed on every return path.
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

// The encoding argument overrides whatever the document's declaration names; the result is null
// when Expat cannot allocate, and callers check it.
Parser NewParser() { return Parser(XML_ParserCreate("ISO-8859-1")); }

// Reads "<?xml ...?>" alone: its version and encoding, or false when it is not one.
bool ReadDeclaration(const std::string& declaration, XmlTree::Declaration& out, std::string& problem) {
    Parser parser = NewParser();
    if (!parser) {
        problem = "out of memory";
        return false;
    }
    XML_SetUserData(parser.get(), &out);
    XML_SetXmlDeclHandler(parser.get(), [](void* data, const XML_Char* version, const XML_Char* encoding, int) {
        auto* d = static_cast<XmlTree::Declaration*>(data);
        d->version = version ? Bytes(version) : std::string();
        d->encoding = encoding ? Bytes(encoding) : std::string();
    });
    // Expat needs a root element to finish a document, so a one-element body follows the
    // declaration; without it the final parse would fail even for a correct declaration.
    const std::string text = declaration + "<d/>";
    if (XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK) return true;
    problem = std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " in the declaration";
    return false;
}

// The elements as the parser meets them, limits checked on each.
struct Builder {
    // Holds references to limits and tree, so it must not outlive the call that makes it.
    Builder(const XmlLimits& l, XmlTree& t, XML_Parser p) : limits(l), tree(t), parser(p) {}
    const XmlLimits& limits;
    XmlTree& tree;
    XML_Parser parser;
    std::string problem;
    std::size_t attributes = 0;
    // Open elements below the wrapper: index and last child so far.
    struct Open {
        std::size_t element, lastChild;
    };
    std::vector<Open> open;
    // Counts every open element including the wrapper; open holds only those inside it.
    int wrapperDepth = 0;
    // The last top-level element, so the next one can be linked as its nextSibling.
    std::size_t lastTop = kNoXmlNode;

    void Stop(std::string why) {
        problem = std::move(why);
        // XML_FALSE makes the stop final; XML_Parse then fails and ParseXmlGuarded reports problem
        // instead of Expat's own message.
        XML_StopParser(parser, XML_FALSE);
    }

    void Start(const XML_Char* name, const XML_Char** atts) {
        // The first start is the wrapper: it is neither stored nor counted towards depth.
        if (wrapperDepth++ == 0) return;  // the wrapper itself
        // Depth is measured without the wrapper; with maxDepth 32, a 33rd nested level is refused.
        if (static_cast<int>(open.size()) >= limits.maxDepth)
            return Stop("elements nested more than " + std::to_string(limits.maxDepth) + " deep");
        if (tree.elements.size() >= limits.maxElements)
            return Stop("more than " + std::to_string(limits.maxElements) + " elements");
        std::size_t count = 0;
        while (atts[2 * count]) ++count;
        if (count > limits.maxAttributesPerElement)
            return Stop("an element with more than " + std::to_string(limits.maxAttributesPerElement) + " attributes");
        attributes += count;
        // Attributes in all are capped at eight per allowed element: 8000 with the default 1000
        // elements.
        if (attributes > limits.maxElements * 8)
            return Stop("more than " + std::to_string(limits.maxElements * 8) + " attributes");

        const std::size_t index = tree.elements.size();
        // emplace_back may reallocate elements; Open and the links keep indices, never references,
        // so they stay valid.
        XmlElement& element = tree.elements.emplace_back();
        element.name = Bytes(name);
        element.attributes.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            element.attributes.push_back({Bytes(atts[2 * i]), Bytes(atts[2 * i + 1])});
        // No open element means a direct child of the wrapper, which makes this a top-level
        // element.
        if (open.empty()) {
            if (lastTop != kNoXmlNode) tree.elements[lastTop].nextSibling = index;
            lastTop = index;
            tree.top.push_back(index);
        } else {
            Open& parent = open.back();
            // Children form a singly linked list; lastChild makes each append one step instead of
            // a walk.
            if (parent.lastChild == kNoXmlNode)
                tree.elements[parent.element].firstChild = index;
            else
                tree.elements[parent.lastChild].nextSibling = index;
            parent.lastChild = index;
        }
        open.push_back({index, kNoXmlNode});
    }

    void End() {
        // The decrement comes first; when the wrapper itself closes, depth returns to 0 and
        // nothing is popped.
        if (--wrapperDepth > 0 && !open.empty()) open.pop_back();
    }
};

}  // namespace

XmlLimits LimitsForRecords(std::size_t records) {
    XmlLimits limits;
    // 50 records give 58 elements; the other limits keep their defaults.
    limits.maxElements = records + 8;
    return limits;
}

const std::string* XmlElement::Attribute(const char* attribute) const {
    for (const auto& a : attributes)
        if (a.name == attribute) return &a.value;
    return nullptr;
}

std::vector<std::size_t> XmlTree::Children(std::size_t element) const {
    std::vector<std::size_t> out;
    // at() throws std::out_of_range for a bad index, kNoXmlNode included; sibling links are only
    // ever set to stored indices, so they use [].
    for (std::size_t c = elements.at(element).firstChild; c != kNoXmlNode; c = elements[c].nextSibling)
        out.push_back(c);
    return out;
}

std::size_t XmlTree::FirstChild(std::size_t element, const std::string& name) const {
    for (std::size_t c = elements.at(element).firstChild; c != kNoXmlNode; c = elements[c].nextSibling)
        if (elements[c].name == name) return c;
    return kNoXmlNode;
}

bool ParseXmlGuarded(const std::string& text, const XmlLimits& limits, XmlTree& tree, std::string& problem) {
    // The tree is reset first so it never keeps elements from an earlier call.
    tree = XmlTree();
    problem.clear();
    auto refuse = [&problem](const std::string& why) {
        problem = "not well formed: " + why;
        return false;
    };
    if (text.size() > limits.maxBytes) return refuse("more than " + std::to_string(limits.maxBytes) + " bytes");
    if (const auto nul = text.find('\0'); nul != std::string::npos)
        return refuse("a NUL byte at line " + std::to_string(Lines(text.substr(0, nul)) + 1));

    // The declaration is read on its own; what follows goes inside a wrapper element,
    // so a list of records at the top is one document.
    std::size_t bodyStart = 0;
    // "<?xml" must be followed by whitespace, so a processing instruction such as
    // "<?xml-stylesheet" at the start is not taken for a declaration.
    if (text.compare(0, 5, "<?xml") == 0 && text.size() > 5 && std::strchr(" \t\r\n", text[5])) {
        const auto end = text.find("?>", 5);
        if (end == std::string::npos) return refuse("a declaration that does not end");
        bodyStart = end + 2;
        XmlTree::Declaration declaration;
        std::string why;
        // The declaration gets its own parser because the wrapper tag has to come before the body,
        // and a declaration is only legal at the very start.
        if (!ReadDeclaration(text.substr(0, bodyStart), declaration, why)) return refuse(why);
        tree.declaration = std::move(declaration);
    }
    // The body parser counts lines from its own start, so the declaration's newlines are added
    // back to make reported lines match the text.
    const std::size_t lineOffset = Lines(text.substr(0, bodyStart));

    Parser parser = NewParser();
    if (!parser) return refuse("out of memory");
    Builder builder(limits, tree, parser.get());
    XML_SetUserData(parser.get(), &builder);
    XML_SetElementHandler(
        parser.get(),
        [](void* data, const XML_Char* name, const XML_Char** atts) { static_cast<Builder*>(data)->Start(name, atts); },
        [](void* data, const XML_Char*) { static_cast<Builder*>(data)->End(); });

    // One root around the body lets several top-level records parse as one document; Start skips
    // it, so it never appears in the tree.
    static constexpr char kOpen[] = "<reelcrate-document>", kClose[] = "</reelcrate-document>";
    const char* body = text.data() + bodyStart;
    const std::size_t bodySize = text.size() - bodyStart;
    // Chunks go in order and the && stops at the first failure; only the closing tag is marked as
    // the final chunk.
    const bool parsed = XML_Parse(parser.get(), kOpen, sizeof kOpen - 1, XML_FALSE) == XML_STATUS_OK &&
                        XML_Parse(parser.get(), body, static_cast<int>(bodySize), XML_FALSE) == XML_STATUS_OK &&
                        XML_Parse(parser.get(), kClose, sizeof kClose - 1, XML_TRUE) == XML_STATUS_OK;
    if (parsed) return true;
    const std::string at = " at line " + std::to_string(XML_GetCurrentLineNumber(parser.get()) + lineOffset);
    // A non-empty builder.problem means a limit stopped the parse; otherwise Expat's own error
    // text is used.
    const std::string why = builder.problem.empty() ? XML_ErrorString(XML_GetErrorCode(parser.get())) : builder.problem;
    // The partly built tree is dropped, so a refused text leaves the tree empty.
    tree = XmlTree();
    return refuse(why + at);
}
