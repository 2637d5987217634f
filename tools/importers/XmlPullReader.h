// A pull reader over an XML document read through the engine's file system and parsed with
// pugixml: the document is walked as a flat run of nodes (element starts, element ends and
// runs of text) in document order, the way the Collada reader consumes it.
#ifndef VX_TOOLS_IMPORTERS_XMLPULLREADER_H
#define VX_TOOLS_IMPORTERS_XMLPULLREADER_H

#include <string>
#include <vector>

enum xmlNodeType_t { EXN_NONE, EXN_ELEMENT, EXN_ELEMENT_END, EXN_TEXT };

class vxXmlPullReader {
public:
    // Reads and parses a game-relative file. A file that does not open is an empty document
    // and no message; one that does not parse is an empty document with GetParseError set.
    explicit vxXmlPullReader(const char* fileName);
    // The same over a text in memory (time stamp 0).
    vxXmlPullReader(const char* text, int length);
    ~vxXmlPullReader();
    vxXmlPullReader(const vxXmlPullReader&) = delete;
    vxXmlPullReader& operator=(const vxXmlPullReader&) = delete;

    // Moves to the next node; false at the end of the document.
    bool read();
    xmlNodeType_t getNodeType() const;
    // The element's name for a start or end node, "" otherwise.
    const char* getNodeName() const;
    // The text of a text node, "" otherwise.
    const char* getNodeData() const;
    // A start node written as a start tag closed with a slash: it has no end node.
    bool isEmptyElement() const;
    int getAttributeCount() const;
    // By index on the current start node; null outside 0 to count - 1.
    const char* getAttributeName(int index) const;
    const char* getAttributeValue(int index) const;
    int getAttributeValueAsInt(int index) const;
    float getAttributeValueAsFloat(int index) const;

    // The file's time stamp; -1 when the file was not found.
    int GetTimeStamp() const { return timeStamp; }
    // Why the document did not parse ("pugixml: <reason> at offset <n>"), or null.
    const char* GetParseError() const { return parseError.empty() ? nullptr : parseError.c_str(); }

private:
    struct node_t {
        xmlNodeType_t type;
        bool empty;
        const char* name;     // into the parsed document
        int text;             // index into texts for a text node
        const void* element;  // the element's pugixml record, for its attributes
    };
    struct document_t;

    document_t* document;
    std::vector<node_t> nodes;
    std::vector<std::string> texts;
    int current;
    int timeStamp;
    std::string parseError;

    void Parse(const char* text, int length);
    void Flatten(const void* parent, const std::string& source);
    bool WrittenEmpty(const void* element, const std::string& source) const;
};

#endif
