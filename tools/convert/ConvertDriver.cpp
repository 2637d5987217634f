// The drivers' shared writing and entityDef steps.
#include "tools/convert/ConvertDriver.h"

#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/models/ModelBuildConvert.h"
#include "tools/convert/ConvertSettings.h"

bool WriteConvertedMesh(vxMd5ConvertMesh& mesh, const char* source, const char* saveFolder) {
    mesh.commandLine += " - ";
    mesh.commandLine += source;
    const vxStr output = MakeConvertOutputPath(source, ".md5mesh", saveFolder);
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
    return WriteConvertedAnimAs(anim, source, output);
}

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
    const bool hasOffset = o.x != 0.0f || o.y != 0.0f || o.z != 0.0f;
    const bool hasRotation = !settings.rotation.IsIdentity(1e-6f);
    const int written = driver(settings.mesh.c_str(), 1, &settings.animations, settings.flags,
                               hasOffset ? &settings.offset : nullptr, hasRotation ? &settings.rotation : nullptr,
                               settings.savePath.Length() > 0 ? settings.savePath.c_str() : nullptr, settings.scale);
    if (written == settings.animations.Num() + 1) {
        return 1;
    }
    common->Warning(failure, settings.entityDef ? settings.entityDef->GetName() : "");
    return 0;
}
