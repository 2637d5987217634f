// The XML pull reader: pugixml parses the whole document, which is then laid out as a flat run
// of nodes. Adjacent character data and CDATA sections make one text node; text of white space
// alone, comments, declarations and processing instructions make none. pugixml keeps no mark of
// an element written in the empty form, so that is read from the source text at the element's
// offset.
#include "tools/importers/XmlPullReader.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstring>

#include "framework/files/FileSystem.h"

// Both constructors do all the parsing up front: Parse builds the pugixml tree, Flatten turns it
// into the nodes and texts lists, and read() then only moves the index current along nodes. The
// getters answer for the node under that index, so read() has to succeed once before they return
// anything. Node names and element pointers point into the tree held here, which is why it is kept
// until the destructor; joined text lives in texts instead.
struct vxXmlPullReader::document_t {
    pugi::xml_document xml;
};

namespace {

// Elements are passed as plain void pointers; this turns one back into a pugixml handle. The cast
// drops const only because the handle's constructor takes a mutable pointer.
pugi::xml_node AsNode(const void* element) {
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(element)));
}

bool IsText(const pugi::xml_node& node) { return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata; }

}  // namespace

vxXmlPullReader::vxXmlPullReader(const char* fileName) : document(nullptr), current(-1), timeStamp(-1) {
    void* buffer = nullptr;
    int stamp = -1;
    const int length = fileSystem->ReadFile(fileName, &buffer, &stamp);
    // An unreadable file leaves no nodes and no parseError; the time stamp of -1 is the trace of
    // it.
    if (!buffer) {
        timeStamp = -1;
        return;
    }
    timeStamp = stamp;
    Parse(static_cast<const char*>(buffer), length > 0 ? length : 0);
    // The buffer can go at once, since load_buffer parses a copy of its own and Flatten has
    // finished with the source text.
    fileSystem->FreeFile(buffer);
}

vxXmlPullReader::vxXmlPullReader(const char* text, int length) : document(nullptr), current(-1), timeStamp(0) {
    Parse(text, length);
}

vxXmlPullReader::~vxXmlPullReader() { delete document; }

void vxXmlPullReader::Parse(const char* text, int length) {
    document = new document_t;
    const pugi::xml_parse_result result =
        document->xml.load_buffer(text, static_cast<size_t>(length), pugi::parse_default, pugi::encoding_auto);
    // On a parse error nodes stays empty, even if pugixml built part of a tree, so the first
    // read() returns false.
    if (!result) {
        char message[256];
        snprintf(message, sizeof(message), "pugixml: %s at offset %ld", result.description(),
                 static_cast<long>(result.offset));
        parseError = message;
        return;
    }
    const std::string source(text, static_cast<size_t>(length));
    Flatten(document->xml.internal_object(), source);
}

// The element's start tag in the source ends in "/>" (attribute values may hold '>').
bool vxXmlPullReader::WrittenEmpty(const void* element, const std::string& source) const {
    const pugi::xml_node node = AsNode(element);
    // A kept child settles it. Without one, the source must tell <a/> from <a></a> or <a> </a>,
    // whose white space pugixml drops.
    if (node.first_child()) {
        return false;
    }
    const ptrdiff_t offset = node.offset_debug();
    // The offset points at the element's name in the buffer pugixml parsed, which can differ from
    // the source after an encoding conversion. If the name isn't found there, the childless
    // element counts as empty.
    if (offset < 0 || static_cast<size_t>(offset) >= source.size() ||
        source.compare(static_cast<size_t>(offset), strlen(node.name()), node.name()) != 0) {
        return !node.first_child();
    }
    char quote = 0;
    for (size_t i = static_cast<size_t>(offset); i < source.size(); i++) {
        const char c = source[i];
        if (quote) {
            // Only the same quote character closes a value. In <a x="1>2"/> the first '>' is
            // skipped and the second, preceded by '/', gives true.
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i > 0 && source[i - 1] == '/';
        }
    }
    return !node.first_child();
}

// Walks the tree without recursion, so a deeply nested document needs no deep stack.
void vxXmlPullReader::Flatten(const void* root, const std::string& source) {
    std::vector<pugi::xml_node> open;
    pugi::xml_node child = AsNode(root).first_child();
    for (;;) {
        // No sibling is left, so the innermost open element ends. <a>t<b/></a> yields element a,
        // text t, empty element b, end a; b gets no end node.
        if (!child) {
            if (open.empty()) {
                return;
            }
            const pugi::xml_node parent = open.back();
            open.pop_back();
            nodes.push_back({EXN_ELEMENT_END, false, parent.name(), -1, nullptr});
            child = parent.next_sibling();
            continue;
        }
        if (IsText(child)) {
            std::string run = child.value();
            while (child.next_sibling() && IsText(child.next_sibling())) {
                child = child.next_sibling();
                run += child.value();
            }
            texts.push_back(run);
            // The text is stored by index, which stays right while texts grows.
            nodes.push_back({EXN_TEXT, false, "", static_cast<int>(texts.size()) - 1, nullptr});
            child = child.next_sibling();
            continue;
        }
        if (child.type() != pugi::node_element) {
            child = child.next_sibling();
            continue;
        }
        const bool empty = WrittenEmpty(child.internal_object(), source);
        nodes.push_back({EXN_ELEMENT, empty, child.name(), -1, child.internal_object()});
        if (empty) {
            child = child.next_sibling();
        } else {
            open.push_back(child);
            // For <a></a> this is a null node, so the next pass emits the end node straight away.
            child = child.first_child();
        }
    }
}

bool vxXmlPullReader::read() {
    if (current + 1 >= static_cast<int>(nodes.size())) {
        // Parks the index one past the last node, where the getters report EXN_NONE and empty
        // strings and further calls keep returning false.
        current = static_cast<int>(nodes.size());
        return false;
    }
    current++;
    return true;
}

xmlNodeType_t vxXmlPullReader::getNodeType() const {
    return current >= 0 && current < static_cast<int>(nodes.size()) ? nodes[current].type : EXN_NONE;
}

const char* vxXmlPullReader::getNodeName() const {
    return current >= 0 && current < static_cast<int>(nodes.size()) ? nodes[current].name : "";
}

const char* vxXmlPullReader::getNodeData() const {
    const xmlNodeType_t type = getNodeType();
    return type == EXN_TEXT ? texts[nodes[current].text].c_str() : "";
}

bool vxXmlPullReader::isEmptyElement() const { return getNodeType() == EXN_ELEMENT && nodes[current].empty; }

namespace {

// Steps through the attribute list from the start, so cost grows with the index. A null element, a
// negative index or one past the end gives a null attribute, which tests false.
pugi::xml_attribute AttributeAt(const void* element, int index) {
    if (!element || index < 0) {
        return pugi::xml_attribute();
    }
    pugi::xml_attribute attribute = AsNode(element).first_attribute();
    for (int i = 0; attribute && i < index; i++) {
        attribute = attribute.next_attribute();
    }
    return attribute;
}

}  // namespace

int vxXmlPullReader::getAttributeCount() const {
    if (getNodeType() != EXN_ELEMENT) {
        return 0;
    }
    int count = 0;
    for (pugi::xml_attribute a = AsNode(nodes[current].element).first_attribute(); a; a = a.next_attribute()) {
        count++;
    }
    return count;
}

// Null means there is no such attribute or the current node is not an element start.
const char* vxXmlPullReader::getAttributeName(int index) const {
    const pugi::xml_attribute a = AttributeAt(getNodeType() == EXN_ELEMENT ? nodes[current].element : nullptr, index);
    return a ? a.name() : nullptr;
}

const char* vxXmlPullReader::getAttributeValue(int index) const {
    const pugi::xml_attribute a = AttributeAt(getNodeType() == EXN_ELEMENT ? nodes[current].element : nullptr, index);
    return a ? a.value() : nullptr;
}

// A missing attribute and a value that isn't a number both give 0; getAttributeValue tells them
// apart.
int vxXmlPullReader::getAttributeValueAsInt(int index) const {
    const pugi::xml_attribute a = AttributeAt(getNodeType() == EXN_ELEMENT ? nodes[current].element : nullptr, index);
    return a ? a.as_int() : 0;
}

float vxXmlPullReader::getAttributeValueAsFloat(int index) const {
    const pugi::xml_attribute a = AttributeAt(getNodeType() == EXN_ELEMENT ? nodes[current].element : nullptr, index);
    return a ? a.as_float() : 0.0f;
}
