// Reading a glTF document: loading by extension, the section walk with its required sections,
// each section's keys and defaults, the node searches and the diagnostic dump.
#include "tools/convert/GltfReader.h"

#include <cstdio>
#include <cstdlib>

#include "core/text/Json.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/models/ModelNumbers.h"

namespace {

// Stands in for the document's name in ReadDocument's warnings when the caller passes null. It
// also reaches ReadBuffers as the document path, so that path is never null.
const char* const IMPLICIT_NAME = "<implicit GLTF file>";

// Zero is a valid index in glTF, so a key that was left out has to be told apart from one that
// holds 0. Callers test this before they replace a default of -1.
bool Present(const vxJSONValue& v) { return !v.IsNull(); }

// Turns a null string into an empty one, so that string assignments and sscanf get a real pointer.
const char* Text(const vxJSONValue& v) {
    const char* s = v.GetString();
    return s ? s : "";
}

// A name as the converters write it into OBJ and md5 text: a control character would start a
// line of its own and a quote would close the quoted name, so each becomes '_'.
vxStr Name(const vxJSONValue& v) {
    vxStr name = Text(v);
    for (int i = 0; i < name.Length(); i++) {
        // Without the unsigned cast, bytes from 0x80 up could be negative and pass for control
        // characters, which would spoil UTF-8 names. As it stands, arm"L becomes arm_L and
        // accented letters stay whole.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f || c == '"') {
            name[i] = '_';
        }
    }
    return name;
}

// The integers of an array value, in order; the list is left empty without elements.
void ReadInts(const vxJSONValue& v, vxList<int>& out) {
    out.Clear();
    // A value that is not an array counts as having no elements, so a malformed key reads like an
    // absent one.
    const int n = v.GetType() == JSON_ARRAY ? v.Size() : 0;
    if (n > 0) {
        out.SetNum(n);
        for (int i = 0; i < n; i++) {
            out[i] = v.At(i).GetInt();
        }
    }
}

// A float array read only when it has exactly n elements.
void ReadExactFloats(const vxJSONValue& v, float* out, int n) {
    // An array of any other length leaves out as it was, which for a node means the record's
    // default. A rotation of three numbers, for example, keeps the identity 0, 0, 0, 1.
    if (v.GetType() == JSON_ARRAY && v.Size() == n) {
        for (int i = 0; i < n; i++) {
            out[i] = v.At(i).GetFloat();
        }
    }
}

// The array-section rule: -1 when the key's value is not true, else its size, with the list
// sized to it.
template <class T>
int SizeSection(const vxJSONValue& v, vxList<T>& list) {
    // Absent gives -1 and empty gives 0. The readers use the result as their loop bound, so both
    // run no pass, and where at least one entry is required ReadDocument refuses both by its test
    // for less than 1. On -1 the list is left untouched.
    if (!v.IsTrue()) {
        return -1;
    }
    const int n = v.Size();
    list.Clear();
    if (n > 0) {
        list.SetNum(n);
    }
    return n;
}

}  // namespace

// Clear calls CloseFile, which tests file, so file must be null before the body runs. The scene
// number, the version parts and the flags get their first values from Clear.
vxGltfReader::vxGltfReader() : versionNumber(0.0f), root(nullptr), file(nullptr) { Clear(); }

vxGltfReader::~vxGltfReader() { Clear(); }

// Setting file to null makes a second call do nothing, so Clear may run at any time, also when no
// container is open.
void vxGltfReader::CloseFile() {
    if (file != nullptr) {
        fileSystem->CloseFile(file);
        file = nullptr;
    }
}

// Accessor views keep bare pointers into these lists, so a view set before this call must not be
// used after it.
void vxGltfReader::Clear() {
    version = "";
    majorVersion = -1;
    minorVersion = -1;
    scenes.Clear();
    scene = -1;
    nodes.Clear();
    bufferViews.Clear();
    buffers.Clear();
    accessors.Clear();
    materials.Clear();
    meshes.Clear();
    skins.Clear();
    animations.Clear();
    root = nullptr;  // the document is ReadDocument's and released there
    CloseFile();
    flags = 0;
}

void vxGltfReader::SetSectionRead(int bit) {
    // The mask brings any number into 0 to 63, and only 0 to 31 have a flag. Section 4 sets 0x10,
    // while a number from 32 to 63 sets nothing.
    const int n = bit & 63;
    if (n < 32) {
        flags |= 1u << n;
    }
}

bool vxGltfReader::IsSectionRead(int bit) const {
    const int n = bit & 63;
    // Shifting a 32-bit value by 32 or more is undefined, so the shift is held to 31. Numbers from
    // 32 to 63 therefore answer with bit 31.
    return (flags >> (n < 32 ? n : 31)) & 1u;
}

bool vxGltfReader::Load(const char* path, int level) {
    vxStr extension;
    vxStr(path).ExtractFileExtension(extension);
    // Only the extension decides, not the content: the file's first bytes are not looked at here.
    if (vxStr::CompareNoCase(extension.c_str(), "glb") == 0) {
        return LoadGlb(path, level);
    }
    return LoadGltf(path, level);
}

bool vxGltfReader::LoadGltf(const char* path, int level) {
    // Emptying the reader first means that a load which fails below leaves no records of an
    // earlier document behind.
    Clear();
    // Read through the engine's file system, as every converter source is.
    void* text = nullptr;
    const int length = fileSystem->ReadFile(path, &text, nullptr);
    vxLexer lexer(LEXER_NO_FATAL_ERRORS);
    // The tests run left to right, so the lexer is only given text that was really read. Text that
    // was read but refused by the lexer still has to be freed in the branch.
    if (length < 0 || text == nullptr || !lexer.LoadMemory(static_cast<const char*>(text), length, path, 1)) {
        if (text != nullptr) {
            fileSystem->FreeFile(text);
        }
        common->Warning("Load GLTF json fail: %s", path);
        return false;
    }
    const bool result = ReadDocument(lexer, level, path);
    // The lexer was handed this buffer, so it is released first and the buffer freed after it.
    // This happens before the result is looked at, so both outcomes free the text.
    lexer.FreeSource();
    fileSystem->FreeFile(text);
    // A failed read may have filled some sections already, and they are dropped so that callers
    // never see half a document.
    if (!result) {
        Clear();
        return false;
    }
    // Sparse elements are built from accessors, buffer views and buffer bytes together, so this
    // waits until the whole document is read. An accessor that cannot be resolved is marked
    // unreadable and does not fail the load.
    ResolveAccessors(path);
    return true;
}

bool vxGltfReader::ReadDocument(vxLexer& lexer, int level, const char* name) {
    if (name == nullptr) {
        name = IMPLICIT_NAME;
    }
    // The parsed tree lives only in this call. The section readers reach it through root, so they
    // can run only between the assignment to root below and its reset at the end.
    vxJSONValue document;
    if (!vxJSONParser::Parse(document, lexer)) {
        common->Warning("Parse GLTF json file error: %s", name);
        document.Clear();
        return false;
    }
    // Level 0 asks for everything and becomes 3, which passes both tests further down. Level 1
    // passes neither, level 2 takes only the skins, and a negative level also stops at the
    // geometry.
    if (level == 0) {
        level = 3;
    }
    root = &document;
    bool result = false;
    struct section_t {
        int bit;
        const char* warning;
    };
    // Rows are read in this order and the first failure ends the walk, so a document with several
    // bad sections is warned about only the first.
    static const section_t required[] = {
        {GLTF_SECTION_ASSET, "Read GLTF assets error in '%s'"},
        {GLTF_SECTION_SCENES, "Read GLTF scenes error in '%s'"},
        {GLTF_SECTION_NODES, "Read GLTF nodes error in '%s'"},
        {GLTF_SECTION_BUFFER_VIEWS, "Read GLTF bufferViews error in '%s'"},
        {GLTF_SECTION_BUFFERS, "Read GLTF buffers error in '%s'"},
        {GLTF_SECTION_ACCESSORS, "Read GLTF accessors error in '%s'"},
        {GLTF_SECTION_MESHES, "Read GLTF meshes error in '%s'"},
    };
    int s = 0;
    for (; s < static_cast<int>(sizeof(required) / sizeof(required[0])); s++) {
        int count = 0;
        switch (required[s].bit) {
            case GLTF_SECTION_ASSET: count = ReadAsset(); break;
            case GLTF_SECTION_SCENES: count = ReadScenes(); break;
            case GLTF_SECTION_NODES: count = ReadNodes(); break;
            case GLTF_SECTION_BUFFER_VIEWS: count = ReadBufferViews(); break;
            case GLTF_SECTION_BUFFERS: count = ReadBuffers(name); break;
            case GLTF_SECTION_ACCESSORS: count = ReadAccessors(); break;
            // Meshes are handled by the default, so a new row in the table needs a case of its own
            // or it would read the meshes again.
            default: count = ReadMeshes(); break;
        }
        // An empty required section is refused just like a missing one: "buffers": [] gives 0 and
        // fails here. The break leaves s on the failing row, which the test after the loop relies
        // on.
        if (count < 1) {
            common->Warning(required[s].warning, name);
            break;
        }
        SetSectionRead(required[s].bit);
        // The default scene number is a key of the document itself, not of the scenes array. It is
        // stored as read here, and its range is checked once all required sections are in.
        if (required[s].bit == GLTF_SECTION_SCENES) {
            scene = document.Member("scene").GetInt();
            SetSectionRead(GLTF_SECTION_SCENE);
        }
    }
    // Only a walk through all seven rows brings s to the row count. If the accessors fail, for
    // example, s stays at 5 and result remains false.
    if (s == static_cast<int>(sizeof(required) / sizeof(required[0]))) {
        result = true;
        if (scene < 0 || scene >= scenes.Num()) {
            common->Warning("Default scene %d names none of the %d scenes in '%s'", scene, scenes.Num(), name);
            result = false;
        }
    }
    if (result) {
        // A document may leave materials out: every primitive then takes the default material.
        if (ReadMaterials() > 0) {
            SetSectionRead(GLTF_SECTION_MATERIALS);
        }
        // Skins and animations are optional: without them the section bit stays clear and no
        // warning is given. The level is tested first, so an unwanted section is not read at all.
        if (level > 1 && ReadSkins() > 0) {
            SetSectionRead(GLTF_SECTION_SKINS);
        }
        if (level > 2 && ReadAnimations() > 0) {
            SetSectionRead(GLTF_SECTION_ANIMATIONS);
        }
    }
    // root points at the local document, so it is reset before that goes away. The early return
    // above happens before root is set.
    root = nullptr;
    document.Clear();
    return result;
}

int vxGltfReader::ReadAsset() {
    const vxJSONValue& asset = root->Member("asset");
    if (!asset.IsTrue()) {
        return -1;
    }
    const char* text = Text(asset.Member("version"));
    int major = 0, minor = 0;
    // Both numbers are required: "2.0" gives 2 and 0, while "2" converts only one and is refused.
    // The members are written only after this test, so a refused text leaves them alone.
    if (sscanf(text, "%d.%d", &major, &minor) != 2) {
        return -1;
    }
    version = text;
    // As a decimal number "2.10" reads as 2.1, so the minor version is kept separately as 10.
    versionNumber = static_cast<float>(atof(text));
    majorVersion = major;
    minorVersion = minor;
    // One stands for the single asset object, so that ReadDocument can apply the same count test
    // to it as to the array sections.
    return 1;
}

int vxGltfReader::ReadScenes() {
    const vxJSONValue& v = root->Member("scenes");
    const int n = SizeSection(v, scenes);
    for (int i = 0; i < n; i++) {
        const vxJSONValue& e = v.At(i);
        // Node numbers are kept as written and not checked here; MeshNodesUnder skips those
        // outside the node list.
        ReadInts(e.Member("nodes"), scenes[i].nodes);
        scenes[i].name = Name(e.Member("name"));
    }
    return n;
}

int vxGltfReader::ReadNodes() {
    const vxJSONValue& v = root->Member("nodes");
    const int n = SizeSection(v, nodes);
    for (int i = 0; i < n; i++) {
        const vxJSONValue& e = v.At(i);
        vxGltfNode& node = nodes[i];
        ReadExactFloats(e.Member("matrix"), node.matrix, 16);
        const vxJSONValue& matrix = e.Member("matrix");
        // This is the same condition under which ReadExactFloats filled the matrix, so hasMatrix
        // is true only when all sixteen values came from the file. They stay in file order, column
        // by column as glTF stores them, with the translation at 12 to 14.
        node.hasMatrix = matrix.GetType() == JSON_ARRAY && matrix.Size() == 16;
        ReadExactFloats(e.Member("rotation"), node.rotation, 4);
        ReadExactFloats(e.Member("scale"), node.scale, 3);
        ReadExactFloats(e.Member("translation"), node.translation, 3);
        // A number beyond the float range, such as 1e39, may arrive as infinity and would spread
        // through every transform built from it. One such node fails the whole section, and with
        // it the document.
        if (!AllFinite(node.matrix, 16) || !AllFinite(node.rotation, 4) || !AllFinite(node.scale, 3) ||
            !AllFinite(node.translation, 3)) {
            common->Warning("Node %d holds a transform value that is not finite", i);
            return -1;
        }
        if (Present(e.Member("mesh"))) {
            node.mesh = e.Member("mesh").GetInt();
        }
        if (Present(e.Member("skin"))) {
            node.skin = e.Member("skin").GetInt();
        }
        ReadInts(e.Member("children"), node.children);
        node.name = Name(e.Member("name"));
    }
    return n;
}

int vxGltfReader::ReadBufferViews() {
    const vxJSONValue& v = root->Member("bufferViews");
    const int n = SizeSection(v, bufferViews);
    // Offsets and lengths are stored unchecked, since vxGltfAccessorView tests them at each
    // access. There a byteStride of 0 means packed elements, and a byteLength of 0 leaves only the
    // buffer's own end as the limit.
    for (int i = 0; i < n; i++) {
        const vxJSONValue& e = v.At(i);
        vxGltfBufferView& view = bufferViews[i];
        view.buffer = e.Member("buffer").GetInt();
        view.byteOffset = e.Member("byteOffset").GetInt();
        view.byteLength = e.Member("byteLength").GetInt();
        view.byteStride = e.Member("byteStride").GetInt();
        view.target = e.Member("target").GetInt();
        view.name = Text(e.Member("name"));
    }
    return n;
}

int vxGltfReader::ReadBuffers(const char* documentPath) {
    const vxJSONValue& v = root->Member("buffers");
    const int n = SizeSection(v, buffers);
    for (int i = 0; i < n; i++) {
        const vxJSONValue& e = v.At(i);
        vxGltfBuffer& buffer = buffers[i];
        buffer.name = Text(e.Member("name"));
        buffer.byteLength = e.Member("byteLength").GetInt();
        // The uri is passed without Text, so a missing one can still be told from an empty one.
        // Nothing is returned, so the count below says how many buffers are listed, not how many
        // hold bytes.
        LoadBufferBytes(buffer, e.Member("uri").GetString(), documentPath);
    }
    return n;
}

int vxGltfReader::ReadAccessors() {
    const vxJSONValue& v = root->Member("accessors");
    const int n = SizeSection(v, accessors);
    for (int i = 0; i < n; i++) {
        const vxJSONValue& e = v.At(i);
        vxGltfAccessor& a = accessors[i];
        // Without the test an accessor that names no view could not be told from one that uses
        // view 0. Elements of an accessor without a view read as zeros.
        a.bufferView = Present(e.Member("bufferView")) ? e.Member("bufferView").GetInt() : -1;
        a.byteOffset = e.Member("byteOffset").GetInt();
        a.componentType = e.Member("componentType").GetInt();
        a.normalized = e.Member("normalized").IsTrue();
        a.count = e.Member("count").GetInt();
        a.type = Text(e.Member("type"));
        a.name = Text(e.Member("name"));
        const vxJSONValue& sparse = e.Member("sparse");
        a.hasSparse = Present(sparse);
        // Only the numbers of the sparse block are noted here. The replacements are applied by
        // ResolveAccessors, and until then the accessor has no packed elements to read.
        if (a.hasSparse) {
            const vxJSONValue& indices = sparse.Member("indices");
            const vxJSONValue& values = sparse.Member("values");
            a.sparse.count = sparse.Member("count").GetInt();
            a.sparse.indicesView = Present(indices.Member("bufferView")) ? indices.Member("bufferView").GetInt() : -1;
            a.sparse.indicesOffset = indices.Member("byteOffset").GetInt();
            a.sparse.indicesType = indices.Member("componentType").GetInt();
            a.sparse.valuesView = Present(values.Member("bufferView")) ? values.Member("bufferView").GetInt() : -1;
            a.sparse.valuesOffset = values.Member("byteOffset").GetInt();
        }
    }
    return n;
}

int vxGltfReader::ReadMaterials() {
    const vxJSONValue& v = root->Member("materials");
    const int n = SizeSection(v, materials);
    // Primitives name a material by its position, so an unnamed one keeps its place with an empty
    // name.
    for (int i = 0; i < n; i++) {
        materials[i] = Name(v.At(i).Member("name"));
    }
    return n;
}

void vxGltfReader::ReadPrimitive(const vxJSONValue& element, vxGltfPrimitive& primitive) {
    const vxJSONValue& mode = element.Member("mode");
    // Without a mode the record keeps its default of 4, which is triangles in glTF.
    if (Present(mode)) {
        primitive.mode = mode.GetInt();
    }
    const vxJSONValue& attributes = element.Member("attributes");
    struct single_t {
        const char* key;
        int* field;
    } singles[] = {{"POSITION", &primitive.position}, {"NORMAL", &primitive.normal}, {"TANGENT", &primitive.tangent}};
    for (const single_t& s : singles) {
        if (Present(attributes.Member(s.key))) {
            *s.field = attributes.Member(s.key).GetInt();
        }
    }
    // Only set 0 of each attribute is looked up, so TEXCOORD_1 is passed over. Each list gets at
    // most one entry and stays empty when the attribute is missing.
    struct set_t {
        const char* key;
        vxList<int>* list;
    } sets[] = {{"TEXCOORD_0", &primitive.texcoord},
                {"COLOR_0", &primitive.color},
                {"JOINTS_0", &primitive.joints},
                {"WEIGHTS_0", &primitive.weights}};
    for (const set_t& s : sets) {
        if (Present(attributes.Member(s.key))) {
            s.list->Append(attributes.Member(s.key).GetInt());
        }
    }
    if (Present(element.Member("indices"))) {
        primitive.indices = element.Member("indices").GetInt();
    }
    primitive.material = element.Member("material").GetInt();
    const vxJSONValue& targets = element.Member("targets");
    // Any targets value that is not an array still counts as 1, so the presence of morph targets
    // is not lost. An array of two targets gives 2.
    primitive.numTargets = targets.GetType() == JSON_ARRAY ? targets.Size() : (Present(targets) ? 1 : 0);
}

int vxGltfReader::ReadMeshes() {
    const vxJSONValue& v = root->Member("meshes");
    const int n = SizeSection(v, meshes);
    for (int i = 0; i < n; i++) {
        const vxJSONValue& primitives = v.At(i).Member("primitives");
        const vxJSONValue& weights = v.At(i).Member("weights");
        const int numWeights = weights.GetType() == JSON_ARRAY ? weights.Size() : 0;
        for (int w = 0; w < numWeights; w++) {
            meshes[i].weights.Append(weights.At(w).GetFloat());
        }
        // A mesh without primitives keeps its place in the list with none, because nodes refer to
        // meshes by position.
        const int count = primitives.GetType() == JSON_ARRAY ? primitives.Size() : 0;
        if (count > 0) {
            meshes[i].primitives.SetNum(count);
            for (int p = 0; p < count; p++) {
                ReadPrimitive(primitives.At(p), meshes[i].primitives[p]);
            }
        }
    }
    return n;
}

int vxGltfReader::ReadSkins() {
    const vxJSONValue& v = root->Member("skins");
    const int n = SizeSection(v, skins);
    for (int i = 0; i < n; i++) {
        const vxJSONValue& e = v.At(i);
        const vxJSONValue& bind = e.Member("inverseBindMatrices");
        // A missing key is kept as -1 to set it apart from accessor 0; glTF then takes every
        // inverse bind matrix as the identity.
        skins[i].inverseBindMatrices = Present(bind) ? bind.GetInt() : -1;
        skins[i].skeleton = e.Member("skeleton").GetInt();
        ReadInts(e.Member("joints"), skins[i].joints);
        skins[i].name = Name(e.Member("name"));
    }
    return n;
}

int vxGltfReader::ReadChannels(const vxJSONValue& v, vxList<vxGltfChannel>& channels) {
    const int n = SizeSection(v, channels);
    for (int i = 0; i < n; i++) {
        const vxJSONValue& e = v.At(i);
        // This number counts within the samplers of the same animation, not over the document.
        channels[i].sampler = e.Member("sampler").GetInt();
        const vxJSONValue& target = e.Member("target");
        channels[i].path = Text(target.Member("path"));
        channels[i].node = target.Member("node").GetInt();
    }
    return n;
}

int vxGltfReader::ReadSamplers(const vxJSONValue& v, vxList<vxGltfSampler>& samplers) {
    const int n = SizeSection(v, samplers);
    for (int i = 0; i < n; i++) {
        const vxJSONValue& e = v.At(i);
        samplers[i].input = e.Member("input").GetInt();
        samplers[i].output = e.Member("output").GetInt();
        samplers[i].interpolation = Text(e.Member("interpolation"));
    }
    return n;
}

int vxGltfReader::ReadAnimations() {
    const vxJSONValue& v = root->Member("animations");
    const int n = SizeSection(v, animations);
    for (int i = 0; i < n; i++) {
        const vxJSONValue& e = v.At(i);
        // The counts of channels and samplers are not tested, so an animation lacking either stays
        // in the list with an empty one and the numbers of later animations do not shift.
        ReadChannels(e.Member("channels"), animations[i].channels);
        ReadSamplers(e.Member("samplers"), animations[i].samplers);
        animations[i].name = Name(e.Member("name"));
    }
    return n;
}

int vxGltfReader::FindMeshNode(const vxList<int>& nodeList) const {
    vxList<int> found;
    MeshNodesUnder(nodeList, true, found);
    return found.Num() > 0 ? found[0] : -1;
}

void vxGltfReader::SceneMeshNodes(vxList<int>& out) const {
    // MeshNodesUnder only appends, so the list has to be emptied here. It stays empty when there
    // is no valid scene, as after Clear.
    out.Clear();
    if (scene < 0 || scene >= scenes.Num()) {
        return;
    }
    MeshNodesUnder(scenes[scene].nodes, false, out);
}

// A node with a mesh comes before its children. With root 0 holding 1 and 2, node 1 holding 3, and
// meshes on 1, 2 and 3, the result is 1, 3, 2. The stack keeps pointers to the lists being walked,
// so out must not be the roots list.
void vxGltfReader::MeshNodesUnder(const vxList<int>& roots, bool firstOnly, vxList<int>& out) const {
    vxList<bool> seen;
    seen.SetNum(nodes.Num());
    for (int i = 0; i < seen.Num(); i++) {
        seen[i] = false;
    }
    struct frame_t {
        const vxList<int>* list;
        int next;
    };
    vxList<frame_t> stack;
    stack.Append(frame_t{&roots, 0});
    while (stack.Num() > 0) {
        frame_t& top = stack[stack.Num() - 1];
        if (top.next >= top.list->Num()) {
            stack.SetNum(stack.Num() - 1);
            continue;
        }
        // The position moves on before the children are pushed, so the walk resumes at the next
        // sibling once they are done. The Append below may move the stack's storage, so top must
        // not be used after it.
        const int index = (*top.list)[top.next++];
        // Numbers out of range are skipped, and so is a node met before, whether through a second
        // parent or a cycle.
        if (index < 0 || index >= nodes.Num() || seen[index]) {
            continue;
        }
        seen[index] = true;
        const vxGltfNode& node = nodes[index];
        if (node.mesh >= 0) {
            out.Append(index);
            if (firstOnly) {
                return;
            }
        }
        if (node.children.Num() > 0) {
            stack.Append(frame_t{&node.children, 0});
        }
    }
}

void vxGltfReader::ParentTable(vxList<int>& parents) const {
    const int n = nodes.Num();
    parents.SetNum(n);
    for (int i = 0; i < n; i++) {
        parents[i] = -1;
    }
    for (int p = 0; p < n; p++) {
        const vxList<int>& children = nodes[p].children;
        for (int c = 0; c < children.Num(); c++) {
            const int child = children[c];
            // The first parent in node order wins, and a node that lists itself as a child gets no
            // link from that.
            if (child >= 0 && child < n && parents[child] < 0 && child != p) {
                parents[child] = p;
            }
        }
    }
    // Each walk up stops at a node already walked; meeting one of its own walk is a cycle, which
    // is cut there. Every node is walked once.
    vxList<int> walk;  // 0 not walked, else the number of the walk that met it
    walk.SetNum(n);
    for (int i = 0; i < n; i++) {
        walk[i] = 0;
    }
    for (int i = 0; i < n; i++) {
        int node = i;
        while (node >= 0 && walk[node] == 0) {
            walk[node] = i + 1;
            const int up = parents[node];
            // The mark is i + 1 because 0 means not walked. If nodes 0 and 1 list each other, the
            // parents start as 1 and 0; the walk from 0 reaches 1, sees 0 with its own mark and
            // cuts the link of 1, leaving 1 and -1. Afterwards every chain of parents ends at -1.
            if (up >= 0 && walk[up] == i + 1) {
                parents[node] = -1;
                break;
            }
            node = up;
        }
    }
}

int vxGltfReader::FindSceneMeshNode() const {
    if (scene < 0 || scene >= scenes.Num()) {
        return -1;
    }
    return FindMeshNode(scenes[scene].nodes);
}

// Searches the children lists as they were read, so cycles are not cut and a node that lists
// itself is its own parent. For walking up several levels, ParentTable gives links that come to an
// end.
int vxGltfReader::ParentNode(int node) const {
    for (int n = 0; n < nodes.Num(); n++) {
        const vxList<int>& children = nodes[n].children;
        for (int c = 0; c < children.Num(); c++) {
            if (children[c] == node) {
                return n;
            }
        }
    }
    return -1;
}

const char* vxGltfReader::ParentNodeName(int node) const {
    const int parent = ParentNode(node);
    // Null means no parent, while an unnamed parent gives an empty string. The pointer belongs to
    // the node's record and ends with it.
    return parent >= 0 ? nodes[parent].name.c_str() : nullptr;
}

const char* vxGltfReader::AnimationName(int index) const {
    // As an unsigned number -1 becomes a huge value, so one comparison refuses both negative and
    // too large indexes.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(animations.Num())) {
        return nullptr;
    }
    return animations[index].name.c_str();
}

void vxGltfReader::Print() const {
    const char* const separator = "\n------------------------------------------------------\n";
    // A reader without a document prints -1.-1 here. Skins and animations are not part of the
    // listing.
    Sys_Printf("asset: version=%d.%d\n", majorVersion, minorVersion);
    Sys_Printf("scene: %d\n", scene);
    Sys_Printf("scenes num: %d\n", scenes.Num());
    for (int i = 0; i < scenes.Num(); i++) {
        Sys_Printf("%d: name=%s nodes=%d   \n", i, scenes[i].name.c_str(), scenes[i].nodes.Num());
    }
    Sys_Printf("%s", separator);
    Sys_Printf("nodes num: %d\n", nodes.Num());
    for (int i = 0; i < nodes.Num(); i++) {
        Sys_Printf("%d: name=%s mesh=%d   \n", i, nodes[i].name.c_str(), nodes[i].mesh);
    }
    Sys_Printf("%s", separator);
    Sys_Printf("bufferViews num: %d\n", bufferViews.Num());
    for (int i = 0; i < bufferViews.Num(); i++) {
        const vxGltfBufferView& v = bufferViews[i];
        Sys_Printf("%d: name=%s buffer=%d byteOffset=%d byteLength=%d byteStride=%d target=%d   \n", i, v.name.c_str(),
                   v.buffer, v.byteOffset, v.byteLength, v.byteStride, v.target);
    }
    Sys_Printf("%s", separator);
    Sys_Printf("buffers num: %d\n", buffers.Num());
    for (int i = 0; i < buffers.Num(); i++) {
        // The figure after uri= is the number of bytes held, so it can be compared with the
        // declared byteLength beside it; 0 means that no bytes were loaded.
        Sys_Printf("%d: name=%s byteLength=%d uri=%d   \n", i, buffers[i].name.c_str(), buffers[i].byteLength,
                   buffers[i].data.Num());
    }
    Sys_Printf("%s", separator);
    Sys_Printf("accessor num: %d\n", accessors.Num());
    for (int i = 0; i < accessors.Num(); i++) {
        const vxGltfAccessor& a = accessors[i];
        Sys_Printf("%d: name=%s bufferView=%d byteOffset=%d componentType=%d normalized=%d count=%d type=%s   \n", i,
                   a.name.c_str(), a.bufferView, a.byteOffset, a.componentType, a.normalized ? 1 : 0, a.count,
                   a.type.c_str());
    }
    Sys_Printf("%s", separator);
    Sys_Printf("material num: %d\n", materials.Num());
    for (int i = 0; i < materials.Num(); i++) {
        Sys_Printf("%d: name=%s   \n", i, materials[i].c_str());
    }
    Sys_Printf("%s", separator);
    Sys_Printf("meshes num: %d\n", meshes.Num());
    for (int i = 0; i < meshes.Num(); i++) {
        Sys_Printf("%d: name=%s primitives=%d weights=%d   \n", i, meshes[i].name.c_str(), meshes[i].primitives.Num(),
                   meshes[i].weights.Num());
    }
    Sys_Printf("%s", separator);
}
