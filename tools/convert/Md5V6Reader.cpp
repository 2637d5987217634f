// md5mesh and md5anim version 6 text into their records; nothing is interpreted here.
#include "tools/convert/Md5V6Reader.h"

#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "tools/convert/ConvertLexer.h"

namespace {

// Reads version 6 mesh and animation text in a fixed order of keywords, where a missing or
// misplaced one fails the whole parse. The path entry points load the file and pass its text to
// the text entry points, which empty the record, run the nested Read functions and empty it again
// on failure. Callers therefore get either a full record or an empty one. Bone, vertex and weight
// numbers are stored unchecked, and the conversion step tests them against their tables.
const int V6_VERSION = 6;

// Stops at the first value that fails; the values before it have already been written to out.
bool ReadFloats(vxConvertLexer& r, int n, float* out) {
    for (int i = 0; i < n; i++) {
        if (!r.Float(out[i])) {
            return false;
        }
    }
    return true;
}

// Only the parent entry is optional. A bone without one keeps an empty parentName, which the
// conversion treats as a root.
bool ReadBone(vxConvertLexer& r, vxMd5V6Bone& bone) {
    if (!r.Expect("bone") || !r.Int(bone.index) || !r.Expect("{") || !r.Expect("name") || !r.Token(bone.name) ||
        !r.Expect("bindpos") || !ReadFloats(r, 3, bone.bindPos) || !r.Expect("bindmat") ||
        !ReadFloats(r, 9, bone.bindMat)) {
        return false;
    }
    vxToken token;
    // With no token left to look at, the test for the closing brace decides the result.
    if (!r.lex.ReadToken(&token) || r.lex.HadError()) {
        return r.Expect("}");
    }
    if (vxStr::CompareNoCase(token.c_str(), "parent") == 0) {
        if (!r.Token(bone.parentName)) {
            return false;
        }
    } else {
        // The token was most likely the closing brace, so it goes back for the Expect below;
        // otherwise that test would see the token after it.
        r.lex.unreadToken(&token);
    }
    return r.Expect("}");
}

// Reads three counted tables in turn: vertices, triangles, weights. Each list is sized from its
// count before its rows are read into it, and count is reused for the next table.
bool ReadSubMesh(vxConvertLexer& r, vxMd5V6SubMesh& sub) {
    int32_t count = 0;
    if (!r.Expect("mesh") || !r.Int(sub.index) || !r.Expect("{") || !r.Expect("shader") || !r.Token(sub.shader) ||
        !r.Expect("numverts") || !r.Count(count)) {
        return false;
    }
    sub.verts.SetNum(count);
    for (int v = 0; v < count; v++) {
        vxMd5ConvertVert& vert = sub.verts[v];
        // The row's own number is skipped, here and in the two tables below. Rows are stored in
        // the order they appear, and that position is what triangles and vertices refer to.
        if (!r.Expect("vert") || !r.Skip() || !r.Float(vert.texCoord.x) || !r.Float(vert.texCoord.y) ||
            !r.Int(vert.firstWeight) || !r.Int(vert.numWeights)) {
            return false;
        }
    }
    if (!r.Expect("numtris") || !r.Count(count)) {
        return false;
    }
    sub.tris.SetNum(count);
    for (int t = 0; t < count; t++) {
        int32_t* idx = sub.tris[t].indexes;
        if (!r.Expect("tri") || !r.Skip() || !r.Int(idx[0]) || !r.Int(idx[1]) || !r.Int(idx[2])) {
            return false;
        }
    }
    if (!r.Expect("numweights") || !r.Count(count)) {
        return false;
    }
    sub.weights.SetNum(count);
    for (int w = 0; w < count; w++) {
        vxMd5ConvertWeight& weight = sub.weights[w];
        if (!r.Expect("weight") || !r.Skip() || !r.Int(weight.joint) || !r.Float(weight.bias) ||
            !ReadFloats(r, 3, weight.offset.ToFloatPtr())) {
            return false;
        }
    }
    return r.Expect("}");
}

// The version as read; anything but 6 warns with the given text and fails.
bool ReadVersion(vxConvertLexer& r, int32_t& version, const char* warning) {
    if (!r.Expect("MD5Version") || !r.Int(version)) {
        version = V6_VERSION;
        return false;
    }
    // The warning text must hold two %d, for the version found and the one wanted. The version is
    // set back to 6 only after the warning has printed the one found.
    if (version != V6_VERSION) {
        common->Warning(warning, version, V6_VERSION);
        version = V6_VERSION;
        return false;
    }
    return true;
}

// Returns at the first failure and leaves the mesh partly filled; ParseMeshText does the emptying.
bool ReadMesh(vxConvertLexer& r, vxMd5V6Mesh& mesh) {
    int32_t count = 0;
    if (!ReadVersion(r, mesh.version, "md5mesh version is not v6: %d != %d") || !r.Expect("commandline") ||
        !r.Token(mesh.commandLine) || !r.Expect("numbones") || !r.Count(count)) {
        return false;
    }
    mesh.bones.SetNum(count);
    for (int b = 0; b < count; b++) {
        if (!ReadBone(r, mesh.bones[b])) {
            return false;
        }
    }
    if (!r.Expect("nummeshes") || !r.Count(count)) {
        return false;
    }
    mesh.meshes.SetNum(count);
    for (int m = 0; m < count; m++) {
        if (!ReadSubMesh(r, mesh.meshes[m])) {
            return false;
        }
    }
    return true;
}

// The number of keys is read separately from the range and not compared with it, so the two may
// disagree; Sample in the conversion copes with that.
bool ReadChannel(vxConvertLexer& r, vxMd5V6Channel& channel) {
    float strings = 0.0f;
    int32_t count = 0;
    if (!r.Expect("channel") || !r.Int(channel.index) || !r.Expect("{") || !r.Expect("joint") ||
        !r.Token(channel.joint) || !r.Expect("attribute") || !r.Token(channel.attribute) || !r.Expect("starttime") ||
        !r.Float(channel.startTime) || !r.Expect("endtime") || !r.Float(channel.endTime) || !r.Expect("framerate") ||
        !r.Float(channel.frameRate) || !r.Expect("strings") || !r.Float(strings) || !r.Expect("range") ||
        !r.Int(channel.rangeStart) || !r.Int(channel.rangeEnd) || !r.Expect("keys") || !r.Count(count)) {
        return false;
    }
    // Read as a float and converted afterwards, unlike the two range bounds, which are read as
    // integers.
    channel.strings = vxMath::FloatToIntSat(strings);
    channel.keys.SetNum(count);
    for (int k = 0; k < count; k++) {
        if (!r.Float(channel.keys[k])) {
            return false;
        }
    }
    return r.Expect("}");
}

bool ReadAnim(vxConvertLexer& r, vxMd5V6Anim& anim) {
    int32_t count = 0;
    // The command line is skipped here, not stored as for a mesh, so the record's commandLine
    // stays as Clear left it.
    if (!ReadVersion(r, anim.version, "md5naim version is not v6: %d != %d") || !r.Expect("commandline") || !r.Skip() ||
        !r.Expect("numchannels") || !r.Count(count)) {
        return false;
    }
    anim.channels.SetNum(count);
    for (int c = 0; c < count; c++) {
        if (!ReadChannel(r, anim.channels[c])) {
            return false;
        }
    }
    return true;
}

void ResetMesh(vxMd5V6Mesh& mesh) { mesh.Clear(); }

void ResetAnim(vxMd5V6Anim& anim) { anim.Clear(); }

const char* const LISTING_SEPARATOR = "\n------------------------------------------------------\n";

}  // namespace

// An emptied record reports version 6, not 0, so the version alone does not show whether anything
// was read.
void vxMd5V6Mesh::Clear() {
    version = V6_VERSION;
    commandLine.FreeData();
    bones.Clear();
    meshes.Clear();
}

// The number printed before each entry is its place in the list, not the index read from the file.
// A root bone shows an empty parent.
void vxMd5V6Mesh::Print() const {
    Sys_Printf("bone num: %d\n", bones.Num());
    for (int i = 0; i < bones.Num(); i++) {
        Sys_Printf("%d: %s, parent=%s   \n", i, bones[i].name.c_str(), bones[i].parentName.c_str());
    }
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("mesh num: %d\n", meshes.Num());
    for (int i = 0; i < meshes.Num(); i++) {
        const vxMd5V6SubMesh& sub = meshes[i];
        Sys_Printf("%d: shader=%s, verts=%d, tris=%d, weights=%d   \n", i, sub.shader.c_str(), sub.verts.Num(),
                   sub.tris.Num(), sub.weights.Num());
    }
    Sys_Printf("%s", LISTING_SEPARATOR);
}

void vxMd5V6Anim::Clear() {
    version = V6_VERSION;
    commandLine.FreeData();
    channels.Clear();
}

void vxMd5V6Anim::Print() const {
    Sys_Printf("channel num: %d\n", channels.Num());
    for (int i = 0; i < channels.Num(); i++) {
        const vxMd5V6Channel& c = channels[i];
        Sys_Printf("%d: joint=%s, attribute=%s, keys=%d   \n", i, c.joint.c_str(), c.attribute.c_str(), c.keys.Num());
    }
    Sys_Printf("%s", LISTING_SEPARATOR);
}

// The record is emptied first, so reading into a used one leaves no old entries behind.
int vxMd5V6Reader::ParseMeshText(vxMd5V6Mesh& mesh, const char* text, int length, const char* name) {
    ResetMesh(mesh);
    vxConvertLexer reader(CONVERT_LEXER_FLAGS, length);
    if (!reader.Load(text, length, name) || !ReadMesh(reader, mesh)) {
        ResetMesh(mesh);
        return 0;
    }
    return 1;
}

int vxMd5V6Reader::ParseAnimText(vxMd5V6Anim& anim, const char* text, int length, const char* name) {
    ResetAnim(anim);
    vxConvertLexer reader(CONVERT_LEXER_FLAGS | LEXER_NO_STRING_CONCAT, length);
    if (!reader.Load(text, length, name) || !ReadAnim(reader, anim)) {
        ResetAnim(anim);
        return 0;
    }
    return 1;
}

int vxMd5V6Reader::ParseMesh(vxMd5V6Mesh& mesh, const char* path) {
    // Needed here as well, because a file that cannot be loaded returns before ParseMeshText and
    // would otherwise leave the old contents in place.
    ResetMesh(mesh);
    char* text = nullptr;
    int length = 0;
    if (!LoadConvertText(path, &text, &length)) {
        return 0;
    }
    // The result is kept in a variable so that the loaded text is freed after both success and
    // failure, and not before parsing has finished with it.
    const int result = ParseMeshText(mesh, text, length, path);
    fileSystem->FreeFile(text);
    return result;
}

int vxMd5V6Reader::ParseAnim(vxMd5V6Anim& anim, const char* path) {
    ResetAnim(anim);
    char* text = nullptr;
    int length = 0;
    if (!LoadConvertText(path, &text, &length)) {
        return 0;
    }
    // As in ParseMesh, the text has to stay loaded until the parse returns.
    const int result = ParseAnimText(anim, text, length, path);
    fileSystem->FreeFile(text);
    return result;
}
