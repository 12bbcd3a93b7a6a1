// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Documents read out of bundles that come from anywhere: a streaming parser (Expat)
// without recursion, and limits checked as it goes, so hostile text costs neither
// stack nor more than a bounded amount of memory and time.

struct XmlLimits {
    std::size_t maxBytes = 4u << 20;
    std::size_t maxElements = 1000;
    int maxDepth = 32;
    std::size_t maxAttributesPerElement = 64;
};
// What a document of records needs: a few fixed elements plus one per record, each
// with a handful of attributes.
XmlLimits LimitsForRecords(std::size_t records);

struct XmlAttribute {
    std::string name, value;
};

inline constexpr std::size_t kNoXmlNode = static_cast<std::size_t>(-1);

struct XmlElement {
    std::string name;
    std::vector<XmlAttribute> attributes;
    std::size_t firstChild = kNoXmlNode;
    std::size_t nextSibling = kNoXmlNode;
    // The attribute's value, or null.
    const std::string* Attribute(const char* attribute) const;
};

// The elements of a document in a flat table (no recursion to build or free it);
// text, comments and processing instructions are not kept.
struct XmlTree {
    struct Declaration {
        std::string version, encoding;
    };
    std::optional<Declaration> declaration;  // present when the text starts with one
    std::vector<XmlElement> elements;
    std::vector<std::size_t> top;            // the elements outside any other, in order

    std::vector<std::size_t> Children(std::size_t element) const;
    // The first child of that name, or kNoXmlNode.
    std::size_t FirstChild(std::size_t element, const std::string& name) const;
};

// Reads text (bytes as they are: names and values come back with the same bytes) into
// tree. More than one top-level element is allowed (a manifest is a list of records).
// False with problem set ("not well formed: ...") when the text is refused.
bool ParseXmlGuarded(const std::string& text, const XmlLimits& limits, XmlTree& tree, std::string& problem);
