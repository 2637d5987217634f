// Small operations the skeletal model converters share: file-name completion for their
// commands and the output name of a converted animation.
#ifndef VX_RENDERER_MODELS_MODELBUILDCONVERT_H
#define VX_RENDERER_MODELS_MODELBUILDCONVERT_H

class vxCmdArgs;
class vxStr;

void ArgCompletion_Md5Mesh(const vxCmdArgs& args, void (*callback)(const char* s));
void ArgCompletion_Md5MeshAnim(const vxCmdArgs& args, void (*callback)(const char* s));
void ArgCompletion_Psk(const vxCmdArgs& args, void (*callback)(const char* s));
void ArgCompletion_PskPsa(const vxCmdArgs& args, void (*callback)(const char* s));
void ArgCompletion_Iqm(const vxCmdArgs& args, void (*callback)(const char* s));
void ArgCompletion_Smd(const vxCmdArgs& args, void (*callback)(const char* s));
void ArgCompletion_Gltf(const vxCmdArgs& args, void (*callback)(const char* s));

// The path with the extension of its file name replaced (or added).
void SetFileNameExtension(vxStr& path, const char* extension);
// The source's file part under the folder (or the source itself without one), as ".md5anim".
void MakeMd5AnimFileName(vxStr& out, const char* sourceName, const char* folder);
// As MakeMd5AnimFileName for a name that has no extension: ".md5anim" is added to the whole
// name, so "run.fast" and "run.slow" stay two files.
void MakeMd5AnimFileNameWhole(vxStr& out, const char* name, const char* folder);

#endif
