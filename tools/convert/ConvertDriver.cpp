// The drivers' shared writing and entityDef steps.
#include "tools/convert/ConvertDriver.h"

#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/models/ModelBuildConvert.h"
#include "renderer/models/ModelObj.h"
#include "tools/convert/ConvertSettings.h"

namespace {

// A game path as the file system takes it: forward slashes, no doubled ones, no leading "./".
vxStr PlainGamePath(const char* path) {
    // The order of the steps matters: ".\models//a" becomes "./models/a" once slashes are unified
    // and repeats dropped, and only then can the leading "./" be recognised and cut to give
    // "models/a".
    vxStr plain = path;
    plain.BackSlashesToSlashes();
    vxStr out;
    for (int i = 0; i < plain.Length(); i++) {
        // Compares with the last character kept, not the last one read, so a run of slashes of any
        // length shrinks to one.
        if (plain[i] == '/' && out.Length() > 0 && out[out.Length() - 1] == '/') {
            continue;
        }
        out.Append(plain[i]);
    }
    // Loops because "././a" needs two rounds. A path starting with "../" is kept, as its second
    // character is not a slash.
    while (out.Length() > 1 && out[0] == '.' && out[1] == '/') {
        out = out.c_str() + 2;
    }
    return out;
}

}  // namespace

bool IsConvertSource(const char* output, const char* source) {
    return vxStr::CompareNoCase(PlainGamePath(output).c_str(), PlainGamePath(source).c_str()) == 0;
}

bool ConvertSourceNamed(const char* source, const char* what) {
    if (source != nullptr && source[0] != '\0') {
        return true;
    }
    common->Warning("%s: empty file name", what);
    return false;
}

bool ObjHasTriangles(const vxObjModel& model, const char* source) {
    for (int o = 0; o < model.objects.Num(); o++) {
        // Three indexes make one triangle, so a single object with that many is enough.
        if (model.objects[o]->indexes.Num() >= 3) {
            return true;
        }
    }
    common->Warning("No mesh converted from '%s'", source);
    return false;
}

bool WriteConvertedMesh(vxMd5ConvertMesh& mesh, const char* source, const char* saveFolder) {
    // A file of no triangle would load as a model of nothing: the conversion made no mesh.
    bool anyTriangle = false;
    for (int m = 0; m < mesh.meshes.Num() && !anyTriangle; m++) {
        // Vertices and triangles must be in the same submesh to count.
        anyTriangle = mesh.meshes[m].verts.Num() > 0 && mesh.meshes[m].tris.Num() > 0;
    }
    if (!anyTriangle) {
        common->Warning("No mesh converted from '%s'", source);
        return false;
    }
    const vxStr output = MakeConvertOutputPath(source, ".md5mesh", saveFolder);
    // Checked before the writer runs, as writing would replace the input. This can happen when
    // source and output share an extension, as with a v6 md5mesh.
    if (IsConvertSource(output.c_str(), source)) {
        common->Warning("Not written: '%s' is the source being converted", output.c_str());
        return false;
    }
    // Changes the caller's record, so writing the same mesh twice would append the source twice.
    mesh.commandLine += " - ";
    mesh.commandLine += source;
    if (!vxMd5MeshWriter::Write(mesh, output.c_str())) {
        common->Warning("Write md5mesh fail: %s", output.c_str());
        return false;
    }
    common->Printf("Convert md5mesh successful: %s -> %s\n", source, output.c_str());
    return true;
}

bool WriteConvertedAnim(vxMd5ConvertAnim& anim, const char* source, const char* saveFolder) {
    vxStr output;
    MakeMd5AnimFileName(output, source, saveFolder);
    if (IsConvertSource(output.c_str(), source)) {
        common->Warning("Not written: '%s' is the source being converted", output.c_str());
        return false;
    }
    return WriteConvertedAnimAs(anim, source, output);
}

// Gets only a display text, so it cannot compare the output with the source; a caller whose output
// might be its source has to ask IsConvertSource first.
bool WriteConvertedAnimAs(vxMd5ConvertAnim& anim, const char* display, const vxStr& output) {
    anim.commandLine += " - ";
    anim.commandLine += display;
    if (!vxMd5AnimWriter::Write(anim, output.c_str())) {
        common->Warning("Write md5anim fail: %s", output.c_str());
        return false;
    }
    common->Printf("Convert md5anim successful: %s -> %s\n", display, output.c_str());
    return true;
}

int RunConvertEntityDef(const vxMd5ConvertSettings& settings, convertDriver_t driver, const char* failure) {
    const vxVec3& o = settings.offset;
    // The settings carry no record of which options were given, so the values decide: an offset of
    // 0 0 0 is passed as null.
    const bool hasOffset = o.x != 0.0f || o.y != 0.0f || o.z != 0.0f;
    const bool hasRotation = !settings.rotation.IsIdentity(1e-6f);
    const int written = driver(settings.mesh.c_str(), 1, &settings.animations, settings.flags,
                               hasOffset ? &settings.offset : nullptr, hasRotation ? &settings.rotation : nullptr,
                               settings.savePath.Length() > 0 ? settings.savePath.c_str() : nullptr, settings.scale);
    // The mesh is always asked for, hence the 1. With two animations listed the driver must return
    // 3; a return of 2 is a failure even though files were written.
    if (written == settings.animations.Num() + 1) {
        return 1;
    }
    // The failure text is itself the format and needs one %s for the name. The entityDef may be
    // null.
    common->Warning(failure, settings.entityDef ? settings.entityDef->GetName() : "");
    return 0;
}
