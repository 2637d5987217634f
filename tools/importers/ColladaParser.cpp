// The Collada reader. Every element reader is entered on its element's start node and loops on
// the pull reader until its end rule says stop. A document the reader refuses throws the
// engine's exception, which LoadColladaFile turns into one warning; nothing ends the engine.
#include "tools/importers/ColladaParser.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/lib/Color.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "renderer/models/ModelNumbers.h"
#include "tools/importers/XmlPullReader.h"

namespace {

// Deeper nesting is refused rather than read by ever deeper recursion.
const int MAX_NODE_DEPTH = 256;
// The lexer's own reports are switched off because the readers below test each outcome themselves
// and turn a failure into a single exception.
const int LEXER_QUIET = LEXER_NO_ERRORS | LEXER_NO_WARNINGS;

// Exact and case-sensitive, as XML names are; neither argument may be null.
bool Is(const char* a, const char* b) { return strcmp(a, b) == 0; }

// The most values a text of this length can hold: one character and one blank each.
bool TextCanHold(const char* text, long long count) { return count <= static_cast<long long>(strlen(text)) / 2 + 1; }

// Maps an element name to its PRIM_ value. PRIM_INVALID doubles as "not a primitive", which is how
// ReadMesh tells index data from elements it skips. "linestrips" and "tristrips" are known here,
// so they reach ReadPrimitiveIndices and are refused there once their count is not zero, instead
// of being skipped.
int PrimitiveTypeFromName(const char* name) {
    static const struct {
        const char* name;
        int type;
    } types[] = {{"lines", PRIM_LINES},         {"linestrips", PRIM_LINESTRIPS}, {"triangles", PRIM_TRIANGLES},
                 {"tristrips", PRIM_TRISTRIPS}, {"trifans", PRIM_TRIFANS},       {"polylist", PRIM_POLYLIST},
                 {"polygons", PRIM_POLYGONS}};
    for (const auto& t : types) {
        if (Is(name, t.name)) {
            return t.type;
        }
    }
    return PRIM_INVALID;
}

// Blank-separated words of a text: the integers an index list holds.
long long CountWords(const char* text) {
    long long words = 0;
    bool inWord = false;
    for (const char* c = text; *c; c++) {
        // Any control character counts as blank along with the space. The cast keeps bytes above
        // 127 from turning negative and passing for blanks.
        const bool blank = static_cast<unsigned char>(*c) <= ' ';
        // A word is counted at its first character, so runs of blanks do not matter: "0 1  2"
        // gives 3 and an empty text gives 0.
        words += !blank && !inWord ? 1 : 0;
        inWord = !blank;
    }
    return words;
}

bool IsPrimitiveName(const char* name) { return PrimitiveTypeFromName(name) != PRIM_INVALID; }

// "#name" without its "#"; anything else as it stands.
const char* WithoutHash(const char* text) { return text[0] == '#' ? text + 1 : text; }

}  // namespace

// The whole document is read inside the constructor, so a parser returned from here has finished
// reading. It is allocated with new and no pointer to it is kept here. When the constructor
// throws, the language frees the object's memory, and the caller gets null.
ColladaParser* LoadColladaFile(const char* fileName) {
    try {
        int fileTime = 0;
        return new ColladaParser(fileName, &fileTime);
    } catch (vxException& e) {
        // The message goes through "%s" because it can quote text from the document, where a
        // percent sign must not act as a format.
        common->Warning("%s", e.error);
        return nullptr;
    }
}

// Opens the reader, runs the complete parse and drops the reader again, so the reader exists only
// while the constructor runs. The Read methods all depend on it and cannot be called afterwards.
ColladaParser::ColladaParser(const char* name, int* fileTimeOut)
    : fileName(name),
      fileTime(0),
      rootNode(nullptr),
      unitSize(1.0f),
      upAxis(UP_Z),
      format(FORMAT_1_5),
      reader(nullptr),
      nodeDepth(0) {
    reader = new vxXmlPullReader(name);
    fileTime = reader->GetTimeStamp();
    // Written before parsing starts, so the caller has the time stamp even when the document is
    // then refused.
    if (fileTimeOut) {
        *fileTimeOut = fileTime;
    }
    try {
        // A fault the reader has already found is thrown from inside the try block, so it takes
        // the same cleanup path as a fault found while parsing.
        if (reader->GetParseError()) {
            ReportError("%s", reader->GetParseError());
        }
        ReadRoot();
    } catch (vxException&) {
        // The destructor does not run for a constructor that throws.
        delete reader;
        // Cleared before Release so that no member still points at the deleted reader.
        reader = nullptr;
        Release();
        throw;
    }
    delete reader;
    reader = nullptr;
}

// ---- shared reading operations ----

void ColladaParser::ReportError(const char* fmt, ...) const {
    // The message is built in a fixed buffer, and vsnPrintf is given its size, so a long name from
    // the document is cut off rather than written past the end.
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    // Control does not come back from here. Callers rely on that: they use an index, pointer or
    // count right after the check that reports, with no return of their own.
    throw vxException(FormatTempString("Collada: %s - %s", fileName.c_str(), text));
}

// Throws just as ReportError does, so a message passed here ends the whole document, whatever its
// wording says. The text is handed over as an argument and not as a format.
void ColladaParser::DropError(const char* text) const { ReportError("%s", text); }

void ColladaParser::CheckLexer(const vxLexer& lexer) const {
    // Meant to be called after each parsed number, so that the first bad value stops the reading.
    // The file and line in the message are the lexer's: the label it was constructed with, such as
    // "indices", and a line within that element's text rather than within the document.
    if (lexer.HadError()) {
        ReportError("file %s, line %d: expected a number", lexer.GetFileName(), lexer.GetLineNum());
    }
}

bool ColladaParser::IsStart(const char* name) const {
    return reader->getNodeType() == EXN_ELEMENT && Is(reader->getNodeName(), name);
}

bool ColladaParser::IsEnd(const char* name) const {
    return reader->getNodeType() == EXN_ELEMENT_END && Is(reader->getNodeName(), name);
}

// Gives the index of the attribute on the node the reader stands on now, or -1. The index is good
// only until the next read(), so attributes have to be fetched before the reader moves into the
// element's content.
int ColladaParser::FindAttribute(const char* name) const {
    const int count = reader->getAttributeCount();
    for (int i = 0; i < count; i++) {
        if (Is(reader->getAttributeName(i), name)) {
            return i;
        }
    }
    return -1;
}

// For required attributes: a missing one throws, so the result can be passed straight to
// getAttributeValue.
int ColladaParser::GetAttribute(const char* name) const {
    const int index = FindAttribute(name);
    if (index < 0) {
        ReportError("Expected attribute \"%s\" at element \"%s\".", name, reader->getNodeName());
    }
    return index;
}

void ColladaParser::SkipElement() {
    // An empty element such as <a/> has no end node of its own. Reading on for one would swallow
    // the siblings that follow.
    if (reader->isEmptyElement()) {
        return;
    }
    // Nested elements of the same name are not counted: the first end of that name ends it.
    const vxStr name = reader->getNodeName();
    // Leaves the reader on the end node, so the caller's next read() delivers what follows the
    // element. If the document runs out first the loop simply ends, and the caller's own loop then
    // stops on its next read().
    while (reader->read()) {
        if (IsEnd(name.c_str())) {
            return;
        }
    }
}

// Steps from the start node onto the text inside it. A null result can still have moved the
// reader: for <p></p> it already stands on the end node, a position ExpectClosing accepts. Only an
// empty element or a wrong node type leaves it where it was.
const char* ColladaParser::TryGetTextContent() {
    if (reader->getNodeType() != EXN_ELEMENT || reader->isEmptyElement()) {
        return nullptr;
    }
    if (!reader->read() || reader->getNodeType() != EXN_TEXT) {
        return nullptr;
    }
    return reader->getNodeData();
}

// For elements that must hold text; missing text refuses the document, so the result is not null.
const char* ColladaParser::GetTextContent() {
    const char* text = TryGetTextContent();
    if (!text) {
        ReportError("Invalid contents in element \"n\".");
    }
    return text;
}

// Brings the reader to the end node of an element whose content is at most text. It copes with
// three positions: already on the end node, on the text, or still on the start node when the
// caller chose not to read the text. In the last case it takes start, text, end with two reads. A
// child element in between is refused.
void ColladaParser::ExpectClosing(const char* name) {
    if (IsEnd(name)) {
        return;
    }
    if (!reader->read()) {
        ReportError("Unexpected end of file while reading end of \"%s\" element.", name);
    }
    if (reader->getNodeType() == EXN_TEXT && !reader->read()) {
        ReportError("Unexpected end of file while reading end of \"%s\" element.", name);
    }
    if (!IsEnd(name)) {
        ReportError("Expected end of \"%s\" element.", name);
    }
}

// Looks a source id up among the accessors read so far. The lookup is made when a "p" is read, so
// a source may stand anywhere before the primitive that uses it, but not after it.
ColladaAccessor* ColladaParser::ResolveAccessor(const char* name) const {
    ColladaAccessor* const* found = accessorLibrary.Get(name);
    if (!found) {
        ReportError("Unable to resolve library reference \"%s\".", name);
    }
    return *found;
}

ColladaDataArray* ColladaParser::ResolveDataArray(const char* name) const {
    ColladaDataArray* const* found = dataLibrary.Get(name);
    if (!found) {
        ReportError("Unable to resolve library reference \"%s\".", name);
    }
    return *found;
}

// ---- document frame ----

void ColladaParser::ReadRoot() {
    while (reader->read()) {
        // The XML declaration, comments and blanks between elements arrive as other node types and
        // are passed over.
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        if (!Is(reader->getNodeName(), "COLLADA")) {
            common->Printf("Ignoring global element \"%s\".\n", reader->getNodeName());
            SkipElement();
            continue;
        }
        // A missing or unknown version is not an error: format keeps its current value, which the
        // constructor sets to FORMAT_1_5. Only the first three characters are compared, so "1.4.1"
        // selects FORMAT_1_4.
        const int version = FindAttribute("version");
        if (version >= 0) {
            const char* value = reader->getAttributeValue(version);
            if (strncmp(value, "1.5", 3) == 0) {
                format = FORMAT_1_5;
                common->Printf("Collada schema version is 1.5.n\n");
            } else if (strncmp(value, "1.4", 3) == 0) {
                format = FORMAT_1_4;
                common->Printf("Collada schema version is 1.4.n\n");
            } else if (strncmp(value, "1.3", 3) == 0) {
                format = FORMAT_1_3;
                common->Printf("Collada schema version is 1.3.n\n");
            }
        }
        ReadColladaElement();
    }
}

void ColladaParser::ReadColladaElement() {
    // Each reader called below is expected to consume its element up to and including its end
    // node. The next end node seen here is therefore taken as the end of COLLADA without looking
    // at its name.
    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            return;
        }
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        const char* name = reader->getNodeName();
        if (Is(name, "asset")) {
            ReadAsset();
        } else if (Is(name, "library_materials")) {
            ReadMaterialLibrary();
        } else if (Is(name, "library_geometries")) {
            ReadGeometryLibrary();
        } else if (Is(name, "library_visual_scenes")) {
            ReadVisualSceneLibrary();
        } else if (Is(name, "library_nodes")) {
            // The null parent marks the library itself: nodes found directly in it get no parent,
            // and everything else there is passed over.
            ReadNode(nullptr);
        } else if (Is(name, "scene")) {
            // The scene refers to a visual scene by id and is resolved on the spot, so
            // library_visual_scenes has to come earlier in the document.
            ReadScene();
        } else {
            SkipElement();
        }
    }
}

void ColladaParser::ReadAsset() {
    if (reader->isEmptyElement()) {
        return;
    }
    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            if (!Is(reader->getNodeName(), "asset")) {
                ReportError("Expected end of \"asset\" element.");
            }
            return;
        }
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        if (IsStart("unit")) {
            const int meter = FindAttribute("meter");
            // Without a "meter" attribute the unit falls back to 1.0. The value is stored as read;
            // nothing is scaled by it in this reader.
            unitSize = meter >= 0 ? reader->getAttributeValueAsFloat(meter) : 1.0f;
            SkipElement();
        } else if (IsStart("up_axis")) {
            // Compared as delivered: leading blanks give Z up.
            const char* text = GetTextContent();
            // Compared by prefix, so blanks or a line break after the axis name do no harm.
            if (strncmp(text, "X_UP", 4) == 0) {
                upAxis = UP_X;
            } else if (strncmp(text, "Y_UP", 4) == 0) {
                upAxis = UP_Y;
            } else {
                upAxis = UP_Z;
            }
            ExpectClosing("up_axis");
        } else {
            SkipElement();
        }
    }
}

// ---- geometry library, sources and accessors ----

void ColladaParser::ReadGeometryLibrary() {
    if (reader->isEmptyElement()) {
        return;
    }
    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            if (!Is(reader->getNodeName(), "library_geometries")) {
                ReportError("Expected end of \"library_geometries\" element.");
            }
            return;
        }
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        if (IsStart("geometry")) {
            // The mesh is created before its content is looked at, so a geometry without a "mesh"
            // element still leaves an empty mesh behind.
            ColladaMesh* mesh = NewMesh(reader->getAttributeValue(GetAttribute("id")));
            ReadGeometry(mesh);
        } else {
            SkipElement();
        }
    }
}

void ColladaParser::ReadGeometry(ColladaMesh* mesh) {
    if (reader->isEmptyElement()) {
        return;
    }
    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            if (!Is(reader->getNodeName(), "geometry")) {
                ReportError("Expected end of \"geometry\" element.");
            }
            return;
        }
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        // Further "mesh" elements of one geometry would be added to the same ColladaMesh.
        if (IsStart("mesh")) {
            ReadMesh(mesh);
        } else {
            SkipElement();
        }
    }
}

void ColladaParser::ReadMesh(ColladaMesh* mesh) {
    if (reader->isEmptyElement()) {
        return;
    }
    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            if (IsEnd("technique_common")) {
                continue;
            }
            if (!Is(reader->getNodeName(), "mesh")) {
                ReportError("Expected end of \"mesh\" element.");
            }
            return;
        }
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        const char* name = reader->getNodeName();
        // Order matters among the children: the "vertices" element and the sources have to be read
        // before the first primitive with a "p", because that is where their names are compared
        // and resolved.
        if (Is(name, "source")) {
            ReadSource();
        } else if (Is(name, "vertices")) {
            ReadVertices(mesh);
        } else if (IsPrimitiveName(name)) {
            ReadIndexData(mesh);
        } else {
            SkipElement();
        }
    }
}

void ColladaParser::ReadSource() {
    // Copied, because the reader moves on to the children before ReadAccessor needs the id.
    const vxStr sourceId = reader->getAttributeValue(GetAttribute("id"));
    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            // The children of technique_common are read by this same loop, so its end node turns
            // up here and must not be taken for the end of the source.
            if (IsEnd("technique_common")) {
                continue;
            }
            if (!Is(reader->getNodeName(), "source")) {
                ReportError("Expected end of \"source\" element.");
            }
            return;
        }
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        const char* name = reader->getNodeName();
        if (Is(name, "float_array") || Is(name, "IDREF_array") || Is(name, "Name_array")) {
            ReadDataArray();
        } else if (Is(name, "technique_common")) {
            // its children are read as the source's own
        } else if (Is(name, "accessor")) {
            // The accessor is filed under the id of the source and not under one of its own, since
            // inputs refer to the source.
            ReadAccessor(sourceId.c_str());
        } else {
            SkipElement();
        }
    }
}

void ColladaParser::ReadDataArray() {
    const vxStr elementName = reader->getNodeName();
    const bool isString = elementName == "IDREF_array" || elementName == "Name_array";
    // Emptiness, id and count belong to the start node and are taken now, because
    // TryGetTextContent moves the reader off it.
    const bool isEmpty = reader->isEmptyElement();
    const vxStr id = reader->getAttributeValue(GetAttribute("id"));
    const int count = reader->getAttributeValueAsInt(GetAttribute("count"));
    if (count < 0) {
        ReportError("Invalid count %d in element \"%s\".", count, elementName.c_str());
    }
    const char* text = TryGetTextContent();

    // The array is created even when there is no text, and it then stays empty whatever its count
    // says. An accessor reading from it is stopped by the range check in AppendVertexData.
    ColladaDataArray* data = NewDataArray(id.c_str());
    data->isString = isString;
    if (text) {
        const char* shortMessage =
            isString ? "ColladaParser::ReadDataArray: Expected more values while reading IDREF_array contents."
                     : "ColladaParser::ReadDataArray: Expected more values while reading float_array contents.";
        // A count the text cannot hold is refused before anything is allocated for it.
        if (!TextCanHold(text, count)) {
            ReportError("%s", shortMessage);
        }
        vxLexer lexer(text, static_cast<int>(strlen(text)), elementName.c_str(), LEXER_QUIET);
        if (isString) {
            // Exactly count entries are read. A text with fewer is refused, while values beyond
            // the count are ignored.
            data->strings.SetNum(count);
            vxToken token;
            for (int i = 0; i < count; i++) {
                if (!lexer.ReadToken(&token)) {
                    ReportError("%s", shortMessage);
                }
                data->strings[i] = token.c_str();
            }
        } else {
            data->floats.SetNum(count);
            for (int i = 0; i < count; i++) {
                bool failed = false;
                data->floats[i] = lexer.ParseFloat(&failed);
                if (failed || lexer.HadError()) {
                    ReportError("%s", shortMessage);
                }
                // A number can be well formed and still exceed what a float holds, as 1e99 does.
                // Refusing it here keeps infinities out of the vertex streams.
                if (!std::isfinite(data->floats[i])) {
                    ReportError("float_array \"%s\" value %d is out of range or not finite", id.c_str(), i);
                }
            }
        }
    }
    if (!isEmpty) {
        ExpectClosing(elementName.c_str());
    }
}

void ColladaParser::ReadAccessor(const char* sourceId) {
    const char* source = reader->getAttributeValue(GetAttribute("source"));
    if (source[0] != '#') {
        ReportError("Unknown reference format in url \"%s\".", source);
    }
    // The count is stored unchecked. AppendVertexData compares each index with it, and as those
    // indices are not negative, a negative count refuses any use of the accessor.
    const int count = reader->getAttributeValueAsInt(GetAttribute("count"));
    const int offsetIndex = FindAttribute("offset");
    const int strideIndex = FindAttribute("stride");
    ColladaAccessor* accessor = NewAccessor(sourceId);
    accessor->count = count;
    // The defaults are the schema's: start at the first value and advance by one.
    accessor->offset = offsetIndex >= 0 ? reader->getAttributeValueAsInt(offsetIndex) : 0;
    accessor->stride = strideIndex >= 0 ? reader->getAttributeValueAsInt(strideIndex) : 1;
    // Only the name is kept, without its "#". The array itself is looked up by
    // ReadPrimitiveIndices, so it may be read before or after this accessor.
    accessor->source = source + 1;

    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            if (!Is(reader->getNodeName(), "accessor")) {
                ReportError("Expected end of \"accessor\" element.");
            }
            return;
        }
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        if (!IsStart("param")) {
            ReportError("Unexpected sub element in tag \"accessor\".");
        }
        const int nameIndex = FindAttribute("name");
        const char* name = nameIndex >= 0 ? reader->getAttributeValue(nameIndex) : "";
        if (nameIndex >= 0) {
            // The four strings list the parameter names accepted for the first to fourth
            // component. Params X, Y, Z fill components 0, 1 and 2 with positions 0, 1 and 2; S, T
            // fill components 0 and 1. A longer name, such as "TRANSFORM", selects none.
            static const char* const components[4] = {"XRSU", "YGTV", "ZBP", "A"};
            for (int c = 0; c < 4; c++) {
                // The empty name has to be excluded first, since strchr finds the terminating NUL
                // in any string and would match all four components.
                if (name[0] != '\0' && name[1] == '\0' && strchr(components[c], name[0])) {
                    accessor->components[c] = accessor->params.Num();
                }
            }
        }
        const int typeIndex = FindAttribute("type");
        if (typeIndex >= 0) {
            // Counts values rather than params: a float4x4 param stands for sixteen numbers.
            accessor->size += Is(reader->getAttributeValue(typeIndex), "float4x4") ? 16 : 1;
        }
        // Unnamed params are appended too, because components holds positions in this list. With
        // one unnamed param ahead of X, Y, Z, the components become 1, 2 and 3, which steps over
        // the unused value.
        accessor->params.Append(vxStr(name));
        SkipElement();
    }
}

// ---- vertices, primitives and vertex streams ----

void ColladaParser::ReadVertices(ColladaMesh* mesh) {
    // Kept so that ReadPrimitiveIndices can check that a VERTEX input refers to this mesh's own
    // vertices.
    mesh->vertexId = reader->getAttributeValue(GetAttribute("id"));
    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            if (!Is(reader->getNodeName(), "vertices")) {
                ReportError("Expected end of \"vertices\" element.");
            }
            return;
        }
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        if (!IsStart("input")) {
            ReportError("Unexpected sub element in tag \"vertices\".");
        }
        // These inputs belong to the mesh and are shared by all its primitives; they are read with
        // the index at the VERTEX input's offset.
        ReadInput(mesh->vertexInputs);
    }
}

int ColladaParser::InputTypeFromSemantic(const char* semantic) {
    static const struct {
        const char* semantic;
        int type;
    } types[] = {{"POSITION", INPUT_POSITION},     {"TEXCOORD", INPUT_TEXCOORD}, {"NORMAL", INPUT_NORMAL},
                 {"COLOR", INPUT_COLOR},           {"VERTEX", INPUT_VERTEX},     {"BINORMAL", INPUT_BITANGENT},
                 {"TEXBINORMAL", INPUT_BITANGENT}, {"TANGENT", INPUT_TANGENT},   {"TEXTANGENT", INPUT_TANGENT}};
    // Both spellings of the tangent and bitangent semantics lead to the same stream. An unknown
    // semantic is only warned about, and INPUT_INVALID tells ReadInput to drop the input.
    for (const auto& t : types) {
        if (Is(semantic, t.semantic)) {
            return t.type;
        }
    }
    common->Warning("Unknown vertex input type \"%s\". Ignoring.", semantic);
    return INPUT_INVALID;
}

void ColladaParser::ReadInput(vxList<ColladaInput>& inputs) {
    ColladaInput input;
    // The source and offset are checked for an input of unknown semantic as well, so a malformed
    // one refuses the document although it would not be kept.
    input.type = InputTypeFromSemantic(reader->getAttributeValue(GetAttribute("semantic")));
    const char* source = reader->getAttributeValue(GetAttribute("source"));
    if (source[0] != '#') {
        ReportError("Unknown reference format in url \"%s\".", source);
    }
    input.accessor = source + 1;
    const int offset = FindAttribute("offset");
    // Inputs inside "vertices" carry no offset, and 0 is stored for them without being used.
    input.offset = offset >= 0 ? reader->getAttributeValueAsInt(offset) : 0;
    // An offset past any index list a text could hold is refused with the negative ones.
    if (input.offset < 0 || input.offset > 65535) {
        ReportError("Invalid offset %d for input \"%s\".", input.offset, source);
    }
    // Sets other than 0 pass here and are refused in AppendVertexData, when a vertex actually uses
    // the input.
    if (input.type == INPUT_TEXCOORD || input.type == INPUT_COLOR) {
        const int set = FindAttribute("set");
        input.set = set >= 0 ? reader->getAttributeValueAsInt(set) : 0;
        if (input.set < 0) {
            ReportError("Invalid index \"%i\" for set attribute", input.set);
        }
    }
    if (input.type != INPUT_INVALID) {
        inputs.Append(input);
    }
    SkipElement();
}

void ColladaParser::ReadIndexData(ColladaMesh* mesh) {
    const int count = reader->getAttributeValueAsInt(GetAttribute("count"));
    const int materialIndex = FindAttribute("material");
    ColladaSubMesh subMesh;
    subMesh.material = materialIndex >= 0 ? reader->getAttributeValue(materialIndex) : "";
    subMesh.count = count;
    // Every primitive element makes one submesh, in document order, even when it turns out to hold
    // no index data. Its count is the attribute's value, not the number of triangles produced.
    mesh->subMeshes.Append(subMesh);
    // The name is copied because it is compared with the end node, long after the reader has left
    // the start node.
    const vxStr elementName = reader->getNodeName();
    const int type = PrimitiveTypeFromName(elementName.c_str());
    if (count < 0) {
        ReportError("Invalid count %d in element \"%s\".", count, elementName.c_str());
    }

    vxList<ColladaInput> inputs;
    vxList<int> vcount;
    // The children are handled as they come, so the inputs, and for a polylist the vcount, have to
    // precede the "p" that uses them. Each "p" is processed at once with what has been gathered by
    // then, and "polygons" may have many.
    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            if (!Is(reader->getNodeName(), elementName.c_str())) {
                ReportError("Expected end of \"%s\" element.", elementName.c_str());
            }
            return;
        }
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        if (IsStart("input")) {
            ReadInput(inputs);
        } else if (IsStart("vcount")) {
            if (reader->isEmptyElement()) {
                continue;
            }
            // With a count of zero the text is not read at all, and vcount stays empty.
            // ExpectClosing then steps over any text.
            if (count != 0) {
                const char* text = GetTextContent();
                const char* message =
                    "ColladaParser::ReadIndexData: Expected more values while reading vcount contents.";
                if (!TextCanHold(text, count)) {
                    ReportError("%s", message);
                }
                vcount.SetNum(count);
                vxLexer lexer(text, static_cast<int>(strlen(text)), "vcount", LEXER_QUIET);
                vxToken token;
                for (int i = 0; i < count; i++) {
                    if (!lexer.ReadToken(&token)) {
                        ReportError("%s", message);
                    }
                    // The lexer hands a minus sign over as a token of its own; a count past the
                    // int range would turn negative and walk the index list backwards.
                    const long long value = strtoll(token.c_str(), nullptr, 10);
                    // The upper limit is 2147483647. An entry of 3000000000 is above it and
                    // refused, and a number too large even for strtoll comes back as its maximum,
                    // so it is refused as well.
                    if (!vxStr::IsNumeric(token.c_str()) || token.c_str()[0] == '-' || value < 0 ||
                        value > 0x7fffffffLL) {
                        ReportError("Invalid vcount entry \"%s\".", token.c_str());
                    }
                    vcount[i] = static_cast<int>(value);
                }
            }
            ExpectClosing("vcount");
        } else if (IsStart("p")) {
            if (!reader->isEmptyElement()) {
                ReadPrimitiveIndices(mesh, inputs, count, vcount, type);
            }
        } else {
            ReportError("Unexpected sub element in tag \"%s\".", elementName.c_str());
        }
    }
}

// Turns one "p" into unshared vertices: each corner of each face adds one entry to the mesh's
// streams, even where corners share a position. It checks the index list's size, parses it,
// resolves the inputs and then emits the faces, so AppendVertexData can rely on the resolved
// pointers.
void ColladaParser::ReadPrimitiveIndices(ColladaMesh* mesh, vxList<ColladaInput>& inputs, int count,
                                         const vxList<int>& vcount, int type) {
    int offsetsPerVertex = 1;
    int vertexOffset = -1;
    for (int i = 0; i < inputs.Num(); i++) {
        // Several inputs may share an offset, so the integers per vertex follow from the highest
        // one and not from the number of inputs. VERTEX at 0 with NORMAL and TEXCOORD both at 1
        // gives two integers per vertex.
        offsetsPerVertex = inputs[i].offset + 1 > offsetsPerVertex ? inputs[i].offset + 1 : offsetsPerVertex;
        if (inputs[i].type == INPUT_VERTEX) {
            vertexOffset = inputs[i].offset;
        }
    }
    if (vertexOffset < 0) {
        ReportError("Primitive element without a VERTEX input.");
    }

    const bool onePolygon = type == PRIM_TRIFANS || type == PRIM_POLYGONS;
    long long expectedPoints = 0;
    if (type == PRIM_TRIANGLES) {
        // Computed in 64 bits, since a large count from the document times three could overflow an
        // int. Two triangles with two integers per vertex come to 6 points and 12 indices.
        expectedPoints = 3LL * count;
    } else if (type == PRIM_LINES) {
        expectedPoints = 2LL * count;
    } else if (type == PRIM_POLYLIST) {
        // The loop over the primitives takes vcount[prim] for each of count polygons, so a missing
        // vcount has to be caught before that.
        if (count != 0 && vcount.Num() == 0) {
            ReportError("Polylist without vcount.");
        }
        for (int i = 0; i < vcount.Num(); i++) {
            expectedPoints += vcount[i];
        }
    }
    // The reader stays on the start node when count is zero; ExpectClosing at the end passes over
    // whatever text is there.
    const char* text = count != 0 ? GetTextContent() : "";
    if (onePolygon && count != 0) {
        // A "p" of "polygons" or "trifans" is one polygon of every vertex it lists.
        const long long words = CountWords(text);
        // Twelve indices at three per vertex make a polygon of 4 points. Thirteen would leave a
        // partial vertex at the end and are refused.
        if (words % offsetsPerVertex != 0) {
            ReportError("A polygon lists %lld indices, not a whole number of %d per vertex.", words, offsetsPerVertex);
        }
        expectedPoints = words / offsetsPerVertex;
    }
    const long long indexCount = expectedPoints * offsetsPerVertex;

    vxList<int> indices;
    if (count != 0) {
        vxLexer lexer(text, static_cast<int>(strlen(text)), "indices", LEXER_QUIET);
        // Checked before the list is given its memory, so a huge count with a short text costs
        // nothing.
        if (!TextCanHold(text, indexCount)) {
            ReportError("file indices, line %d: couldn't read expected integer", lexer.GetLineNum());
        }
        indices.Resize(static_cast<int>(indexCount) > 0 ? static_cast<int>(indexCount) : 1);
        for (long long i = 0; i < indexCount; i++) {
            const int value = lexer.ParseInt();
            CheckLexer(lexer);
            // Negative indices become 0. AppendVertexData tests only the upper bound of an index
            // and depends on this.
            indices.Append(value < 0 ? 0 : value);
        }
    }

    for (int i = 0; i < mesh->vertexInputs.Num(); i++) {
        ColladaInput& input = mesh->vertexInputs[i];
        // The resolved accessor is remembered in the mesh's input and its array in the accessor,
        // so later primitives of the mesh do not look them up again.
        if (!input.resolved) {
            input.resolved = ResolveAccessor(input.accessor.c_str());
        }
        if (!input.resolved->data) {
            input.resolved->data = ResolveDataArray(input.resolved->source.c_str());
        }
    }
    for (int i = 0; i < inputs.Num(); i++) {
        ColladaInput& input = inputs[i];
        if (input.type == INPUT_VERTEX) {
            // The VERTEX input has to name the "vertices" element of the same mesh, whose inputs
            // supply the streams. It has no accessor of its own and is not resolved.
            if (input.accessor != mesh->vertexId) {
                ReportError("Unsupported vertex referencing scheme.");
            }
            continue;
        }
        if (!input.resolved) {
            input.resolved = ResolveAccessor(input.accessor.c_str());
        }
        if (!input.resolved->data) {
            input.resolved->data = ResolveDataArray(input.resolved->source.c_str());
        }
    }

    // One vertex reference: the integers of vertex number point of the index list.
    auto appendVertex = [&](int point) {
        const int* vertex = &indices[point * offsetsPerVertex];
        // The mesh's inputs go first, since the position among them has to be in place when
        // AppendVertexData works out how far another stream lags behind.
        for (int i = 0; i < mesh->vertexInputs.Num(); i++) {
            AppendVertexData(mesh, mesh->vertexInputs[i], vertex[vertexOffset]);
        }
        for (int i = 0; i < inputs.Num(); i++) {
            AppendVertexData(mesh, inputs[i], vertex[inputs[i].offset]);
        }
        // Records which entry of "vertices" the corner came from. After the streams have been
        // unrolled this is what still shows that two corners shared a position.
        mesh->facePositionIndices.Append(vertex[vertexOffset]);
    };
    // For one polygon the loop runs once even with a count of zero; points is then 0 and nothing
    // is added.
    const int numPrimitives = onePolygon ? 1 : count;
    int point = 0;
    for (int prim = 0; prim < numPrimitives; prim++) {
        int points = 0;
        if (type == PRIM_LINES) {
            points = 2;
        } else if (type == PRIM_TRIANGLES) {
            points = 3;
        } else if (type == PRIM_POLYLIST) {
            points = vcount[prim];
        } else if (onePolygon) {
            points = static_cast<int>(expectedPoints);
        } else {
            // Reached by strips with a count above zero.
            ReportError("Unsupported primitive type.");
        }
        if (type == PRIM_LINES || type == PRIM_TRIANGLES) {
            mesh->faceSizes.Append(points);
            for (int p = 0; p < points; p++) {
                appendVertex(point + p);
            }
        } else {
            // The streams are read as a triangle list: a polygon is fanned out from its first
            // vertex; one of fewer than three vertices has no area and adds nothing.
            for (int p = 1; p + 1 < points; p++) {
                mesh->faceSizes.Append(3);
                appendVertex(point);
                appendVertex(point + p);
                appendVertex(point + p + 1);
            }
        }
        // Advances by the points the polygon has in the index list, not by the corners emitted.
        // This also steps over a polygon of one or two points, so the next one starts at the right
        // place.
        point += points;
    }
    // Keeps texCoords at least as long as positions after each "p", also for primitives without
    // texture coordinates. The other optional streams are filled up only when a later vertex
    // brings a value for them.
    while (mesh->texCoords.Num() < mesh->positions.Num()) {
        mesh->texCoords.Append(vxVec2(0.0f, 0.0f));
    }
    ExpectClosing("p");
}

namespace {

// Fills up to target entries; a stream that is already that long, or a negative target, is left
// alone.
void PadTo(vxList<vxVec3>& stream, int target, const vxVec3& value) {
    while (stream.Num() < target) {
        stream.Append(value);
    }
}

}  // namespace

void ColladaParser::AppendVertexData(ColladaMesh* mesh, const ColladaInput& input, int index) {
    if (input.type == INPUT_VERTEX) {
        return;
    }
    const ColladaAccessor* accessor = input.resolved;
    // Tests the index against the accessor's declared count. The test of each position below is
    // separate, because count, offset and stride come from the document and need not fit the
    // array.
    if (index >= accessor->count) {
        ReportError("Invalid data index (%d/%d) in primitive specification", index, accessor->count);
    }
    const ColladaDataArray* data = accessor->data;
    if (data->isString) {
        ReportError("Accessor of \"%s\" reads a string array.", accessor->source.c_str());
    }
    // The multiplication is done in 64 bits so that a large index and stride cannot wrap around
    // and land inside the array. With offset 0 and stride 3, index 5 starts at value 15.
    const long long base = accessor->offset + static_cast<long long>(index) * accessor->stride;
    float c[4];
    for (int k = 0; k < 4; k++) {
        const long long at = base + accessor->components[k];
        // All four components are tested, also for inputs that use two or three of them. A
        // negative offset or stride can put the position below zero, hence the lower bound.
        if (at < 0 || at >= data->floats.Num()) {
            ReportError("Accessor of \"%s\" reads past its array.", accessor->source.c_str());
        }
        c[k] = data->floats[static_cast<int>(at)];
    }
    // The number of entries another stream should hold before this vertex, given that its position
    // has been appended. If an earlier primitive added 6 vertices without normals, the next
    // position makes 7 and lag is 6, so six default normals go in first and the new one lands at
    // index 6 beside its position.
    const int lag = mesh->positions.Num() - 1;
    switch (input.type) {
        case INPUT_POSITION: mesh->positions.Append(vxVec3(c[0], c[1], c[2])); break;
        case INPUT_NORMAL:
            PadTo(mesh->normals, lag, vxVec3(0.0f, 1.0f, 0.0f));
            mesh->normals.Append(vxVec3(c[0], c[1], c[2]));
            break;
        case INPUT_TANGENT:
            PadTo(mesh->tangents, lag, vxVec3(1.0f, 0.0f, 0.0f));
            mesh->tangents.Append(vxVec3(c[0], c[1], c[2]));
            break;
        case INPUT_BITANGENT:
            PadTo(mesh->bitangents, lag, vxVec3(0.0f, 0.0f, 1.0f));
            mesh->bitangents.Append(vxVec3(c[0], c[1], c[2]));
            break;
        case INPUT_TEXCOORD:
            if (input.set != 0) {
                DropError("Collada: too many texture coordinate sets. Skipping.");
            }
            while (mesh->texCoords.Num() < lag) {
                mesh->texCoords.Append(vxVec2(0.0f, 0.0f));
            }
            // The second coordinate is flipped: 0.25 in the document becomes 0.75 in the mesh.
            mesh->texCoords.Append(vxVec2(c[0], 1.0f - c[1]));
            break;
        case INPUT_COLOR:
            if (input.set != 0) {
                DropError("Collada: too many vertex color sets. Skipping.");
            }
            while (mesh->colors.Num() < lag) {
                // Vertices of primitives without colors get opaque black.
                mesh->colors.Append(PackColor(vxVec4(0.0f, 0.0f, 0.0f, 1.0f)));
            }
            mesh->colors.Append(PackColor(vxVec4(c[0], c[1], c[2], c[3])));
            break;
        default: break;
    }
}

// ---- scenes, nodes, transforms and materials ----

void ColladaParser::ReadVisualSceneLibrary() {
    if (reader->isEmptyElement()) {
        return;
    }
    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            // Only the library's own end stops the loop; other end nodes are passed over.
            if (IsEnd("library_visual_scenes")) {
                return;
            }
            continue;
        }
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        if (!IsStart("visual_scene")) {
            SkipElement();
            continue;
        }
        const vxStr id = reader->getAttributeValue(GetAttribute("id"));
        const int nameIndex = FindAttribute("name");
        ColladaNode* scene = NewNode(id.c_str());
        scene->id = id;
        scene->name = nameIndex >= 0 ? reader->getAttributeValue(nameIndex) : "unnamed";
        // The scene serves as the parent of its top nodes, and ReadNode consumes everything up to
        // the end of visual_scene.
        ReadNode(scene);
    }
}

namespace {

// Gives the TRANSFORM_ value, or -1 when the element is no transform and ReadNode has to try other
// names.
int TransformKindFromName(const char* name) {
    static const struct {
        const char* name;
        int kind;
    } kinds[] = {{"lookat", TRANSFORM_LOOKAT}, {"matrix", TRANSFORM_MATRIX}, {"rotate", TRANSFORM_ROTATE},
                 {"scale", TRANSFORM_SCALE},   {"skew", TRANSFORM_SKEW},     {"translate", TRANSFORM_TRANSLATE}};
    for (const auto& k : kinds) {
        if (Is(name, k.name)) {
            return k.kind;
        }
    }
    return -1;
}

}  // namespace

// Reads the content of the element the reader stands on into parent, which is thus the node being
// filled and not the one above it. Calls itself for each child node. A null parent means
// library_nodes.
void ColladaParser::ReadNode(ColladaNode* parent) {
    if (reader->isEmptyElement()) {
        return;
    }
    // The scene or library takes one level itself. It is entered at depth 0, so 255 nested nodes
    // with content fit below it and the next is refused. Empty nodes have returned already and do
    // not count.
    if (nodeDepth >= MAX_NODE_DEPTH) {
        ReportError("Nodes nested deeper than %d.", MAX_NODE_DEPTH);
    }
    nodeDepth++;
    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            // Child nodes consume their own end in the recursive call, so an end node arriving
            // here finishes the current element.
            break;
        }
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        const char* name = reader->getNodeName();
        if (Is(name, "node")) {
            const int id = FindAttribute("id");
            const int sid = FindAttribute("sid");
            const int nodeName = FindAttribute("name");
            ColladaNode* node = NewNode(id >= 0 ? reader->getAttributeValue(id) : "");
            node->id = id >= 0 ? reader->getAttributeValue(id) : "";
            node->sid = sid >= 0 ? reader->getAttributeValue(sid) : "";
            node->name = nodeName >= 0 ? reader->getAttributeValue(nodeName) : "";
            // Links both ways: the child is listed in document order under its parent, and its
            // parent pointer is what the "render" case tests to recognize a node at the top.
            if (parent) {
                parent->children.Append(node);
                node->parent = parent;
            }
            ReadNode(node);
            continue;
        }
        if (!parent) {
            // The content of library_nodes: everything but nodes is read through.
            continue;
        }
        const int kind = TransformKindFromName(name);
        if (kind >= 0) {
            ReadTransform(parent, kind);
        } else if (Is(name, "render")) {
            // Only a node without a parent takes a camera, and the first one found stays.
            if (parent->parent || parent->primaryCamera.Length() != 0) {
                SkipElement();
                continue;
            }
            const int camera = FindAttribute("camera_node");
            if (camera >= 0) {
                const char* value = reader->getAttributeValue(camera);
                if (value[0] != '#') {
                    DropError("Collada: Unresolved reference format of camera");
                }
                parent->primaryCamera = value + 1;
            }
        } else if (Is(name, "instance_node")) {
            const int url = FindAttribute("url");
            if (url >= 0) {
                const char* value = reader->getAttributeValue(url);
                if (value[0] != '#') {
                    DropError("Collada: Unresolved reference format of node");
                }
                // The reference is stored by name and not looked up here, so it may point to a
                // node that comes later in the document.
                parent->nodeInstances.Append(vxStr(value + 1));
            }
        } else if (Is(name, "instance_geometry") || Is(name, "instance_controller")) {
            ReadGeometryInstance(parent);
        } else if (Is(name, "instance_light") || Is(name, "instance_camera")) {
            const bool light = Is(name, "instance_light");
            const int url = FindAttribute("url");
            if (url < 0) {
                // A missing url is only warned about here and the instance is dropped, whereas a
                // url without "#" refuses the document.
                common->Warning(light ? "Collada: Expected url attribute in <instance_light> element"
                                      : "Collada: Expected url attribute in <instance_camera> element");
                continue;
            }
            const char* value = reader->getAttributeValue(url);
            if (value[0] != '#') {
                ReportError(light ? "Unknown reference format in <instance_light> element"
                                  : "Unknown reference format in <instance_camera> element");
            }
            (light ? parent->lightInstances : parent->cameraInstances).Append(vxStr(value + 1));
        } else {
            SkipElement();
        }
    }
    nodeDepth--;
}

void ColladaParser::ReadTransform(ColladaNode* node, int kind) {
    if (reader->isEmptyElement()) {
        return;
    }
    // Indexed by kind, so the order has to follow the TRANSFORM_ values: a change to either must
    // be made to both. The largest entry, 16, is also the least room that values needs.
    static const int valueCounts[] = {9, 4, 3, 3, 7, 16};
    const vxStr elementName = reader->getNodeName();
    const int sid = FindAttribute("sid");
    ColladaTransform transform;
    transform.sid = sid >= 0 ? reader->getAttributeValue(sid) : "";
    transform.kind = kind;
    // Shorter transforms leave the rest at zero: a translate sets three values and the others stay
    // 0.
    memset(transform.values, 0, sizeof(transform.values));
    const char* text = GetTextContent();
    vxLexer lexer(text, static_cast<int>(strlen(text)), "sid", LEXER_QUIET);
    for (int i = 0; i < valueCounts[kind]; i++) {
        // No failure flag is passed; CheckLexer asks the lexer itself after each value and throws
        // on the first bad one.
        transform.values[i] = lexer.ParseFloat(nullptr);
        CheckLexer(lexer);
    }
    if (!AllFinite(transform.values, valueCounts[kind])) {
        ReportError("transform \"%s\" holds a value out of range or not finite", elementName.c_str());
    }
    // Appended in document order, which has to be kept because transforms do not commute.
    node->transforms.Append(transform);
    ExpectClosing(elementName.c_str());
}

void ColladaParser::ReadGeometryInstance(ColladaNode* node) {
    const char* url = reader->getAttributeValue(GetAttribute("url"));
    if (url[0] != '#') {
        ReportError("Unknown reference format");
    }
    ColladaGeometryInstance instance;
    instance.geometry = url + 1;
    // An instance without content is still recorded below, with an empty material list.
    if (!reader->isEmptyElement()) {
        while (reader->read()) {
            if (reader->getNodeType() == EXN_ELEMENT_END) {
                if (IsEnd("instance_geometry") || IsEnd("instance_controller")) {
                    break;
                }
                continue;
            }
            if (!IsStart("instance_material")) {
                continue;
            }
            // Called only for its check: the symbol is required but not stored. The materials are
            // kept in document order by their target.
            GetAttribute("symbol");
            instance.materials.Append(vxStr(WithoutHash(reader->getAttributeValue(GetAttribute("target")))));
            if (!reader->isEmptyElement()) {
                ReadVertexInputBindings();
            }
        }
    }
    node->geometryInstances.Append(instance);
}

// Nothing of the bindings is kept; a missing required attribute still refuses the document.
void ColladaParser::ReadVertexInputBindings() {
    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            if (IsEnd("instance_material")) {
                return;
            }
            continue;
        }
        if (IsStart("bind_vertex_input")) {
            GetAttribute("semantic");
            // The result is dropped; the call serves to warn about an unknown semantic.
            InputTypeFromSemantic(reader->getAttributeValue(GetAttribute("input_semantic")));
        } else if (IsStart("bind")) {
            common->Warning("Collada: Found unsupported <bind> element");
        }
    }
}

void ColladaParser::ReadMaterialLibrary() {
    if (reader->isEmptyElement()) {
        return;
    }
    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            if (!Is(reader->getNodeName(), "library_materials")) {
                ReportError("Expected end of \"library_materials\" element.");
            }
            return;
        }
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        if (IsStart("material")) {
            // The material is created under its id before its content is read.
            ReadMaterial(NewMaterial(reader->getAttributeValue(GetAttribute("id"))));
        } else {
            SkipElement();
        }
    }
}

void ColladaParser::ReadMaterial(ColladaMaterial* material) {
    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            if (!Is(reader->getNodeName(), "material")) {
                ReportError("Expected end of \"material\" element.");
            }
            return;
        }
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        if (IsStart("instance_effect")) {
            // Only the effect's name is kept, without "#". If there are several instance_effect
            // elements, the last one stays.
            const char* url = reader->getAttributeValue(GetAttribute("url"));
            if (url[0] != '#') {
                ReportError("Unknown reference format");
            }
            material->effect = url + 1;
        }
        // Applies to instance_effect too, so anything inside it is passed over and the next end
        // node seen is the material's own.
        SkipElement();
    }
}

void ColladaParser::ReadScene() {
    if (reader->isEmptyElement()) {
        return;
    }
    while (reader->read()) {
        if (reader->getNodeType() == EXN_ELEMENT_END) {
            return;
        }
        if (reader->getNodeType() != EXN_ELEMENT) {
            continue;
        }
        if (!IsStart("instance_visual_scene")) {
            SkipElement();
            continue;
        }
        // A second instance_visual_scene is refused rather than replacing the first. Without any,
        // rootNode stays null and the document is still accepted.
        if (rootNode) {
            ReportError("Invalid scene containing multiple root nodes");
        }
        const char* url = reader->getAttributeValue(GetAttribute("url"));
        if (url[0] != '#') {
            ReportError("Unknown reference format");
        }
        // Finds nodes that have been read by now; an id that appears only later in the document is
        // refused as unresolved.
        ColladaNode* const* found = nodeLibrary.Get(url + 1);
        if (!found) {
            ReportError("Unable to resolve visual_scene reference \"%s\".", url);
        }
        rootNode = *found;
    }
}
