// Readers of md5mesh and md5anim text of version 10 into the converted records, and the
// bind-pose draw vertices of a converted mesh for the static-model import.
#ifndef VX_TOOLS_CONVERT_MD5READERS_H
#define VX_TOOLS_CONVERT_MD5READERS_H

#include "core/geometry/DrawVert.h"
#include "core/lib/List.h"
#include "renderer/models/MD5Converted.h"

class vxMd5MeshReader {
public:
    // 1 after a complete read. 0 when the file cannot be read (no message) or the text is
    // malformed or indexes outside its tables (one warning naming the file and line); the
    // record is then emptied.
    static int Parse(vxMd5ConvertMesh& mesh, const char* path);
    static int ParseText(vxMd5ConvertMesh& mesh, const char* text, int length, const char* name);
    // One list of bind-pose draw vertices per sub-mesh.
    static void ComputeMeshVertices(const vxMd5ConvertMesh& mesh, vxList<vxList<vxDrawVert>>& meshVertices);
};

class vxMd5AnimReader {
public:
    // As the mesh reader; the command line is read and dropped.
    static int Parse(vxMd5ConvertAnim& anim, const char* path);
    static int ParseText(vxMd5ConvertAnim& anim, const char* text, int length, const char* name);
};

#endif
