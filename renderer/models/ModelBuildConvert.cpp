// File-name completion of the conversion commands (the whole search path, folders kept) and
// the md5anim output name.
#include "renderer/models/ModelBuildConvert.h"

#include "core/lib/Str.h"
#include "framework/CmdSystem.h"

void ArgCompletion_Md5Mesh(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "", 0, ".md5mesh", nullptr);
}

void ArgCompletion_Md5MeshAnim(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "", 0, ".md5mesh", ".md5anim", nullptr);
}

void ArgCompletion_Psk(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "", 0, ".psk", nullptr);
}

void ArgCompletion_PskPsa(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "", 0, ".psk", ".psa", nullptr);
}

void ArgCompletion_Iqm(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "", 0, ".iqm", nullptr);
}

void ArgCompletion_Smd(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "", 0, ".smd", nullptr);
}

void ArgCompletion_Gltf(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "", 0, ".gltf", ".glb", nullptr);
}

void SetFileNameExtension(vxStr& path, const char* extension) {
    // Only a dot in the file name starts an extension; one in a folder's name stays.
    const int slash = path.Last('/') > path.Last('\\') ? path.Last('/') : path.Last('\\');
    const int dot = path.Last('.');
    if (dot > slash) {
        path.Truncate(dot);
    }
    if (extension[0] != '.') {
        path.Append('.');
    }
    path += extension;
}

// The name's file part under the folder, or the name itself without one.
static void PlaceInFolder(vxStr& out, const char* name, const char* folder) {
    if (folder && folder[0]) {
        vxStr file = name;
        file.StripPath();
        out = folder;
        out.AppendPath(file.c_str());
    } else {
        out = name;
    }
}

void MakeMd5AnimFileName(vxStr& out, const char* sourceName, const char* folder) {
    PlaceInFolder(out, sourceName, folder);
    SetFileNameExtension(out, ".md5anim");
}

void MakeMd5AnimFileNameWhole(vxStr& out, const char* name, const char* folder) {
    PlaceInFolder(out, name, folder);
    out += ".md5anim";
}
