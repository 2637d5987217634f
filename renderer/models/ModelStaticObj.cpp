// Writing an OBJ record back out as Wavefront OBJ text, one object after the other, each
// corner's position, texture coordinate and normal sharing one index.
#include <cstdarg>

#include "core/lib/Str.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/models/ModelObj.h"

namespace {

// Plain "\n" line ends: the file's own Printf would write CR LF. Lines of numbers only. The text
// is gathered in memory and written whole at the end; a short write into memory is remembered
// so the whole export can report it.
struct vxObjOut {
    vxFile_Memory* f;
    bool ok;
    void Write(const char* data, int length) {
        if (f->Write(data, length) != length) {
            ok = false;
        }
    }
};

void WriteLine(vxObjOut* f, const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
void WriteLine(vxObjOut* f, const char* fmt, ...) {
    char line[256];
    va_list args;
    va_start(args, fmt);
    const int length = vxStr::vsnPrintf(line, sizeof(line), fmt, args);
    va_end(args);
    f->Write(line, length < 0 ? 0 : (length < static_cast<int>(sizeof(line)) ? length : sizeof(line) - 1));
}

void WriteObject(vxObjOut* f, const vxObjObject& object, int number) {
    WriteLine(f, "o object_%d\n", number);
    // A material name has no length limit: written whole, a control character in it as '_' so
    // that it cannot start a line of its own.
    vxStr material = object.material;
    for (int i = 0; i < material.Length(); i++) {
        const unsigned char c = static_cast<unsigned char>(material[i]);
        if (c < 0x20 || c == 0x7f) {
            material[i] = '_';
        }
    }
    f->Write("usemtl ", 7);
    f->Write(material.c_str(), material.Length());
    WriteLine(f, "\n");
    WriteLine(f, "\n");
    WriteLine(f, "# vertex num %d\n", object.vertexes.Num());
    for (int i = 0; i < object.vertexes.Num(); i++) {
        const vxVec3& v = object.vertexes[i];
        WriteLine(f, "v %f %f %f\n", v.x, v.y, v.z);
    }
    WriteLine(f, "\n");
    WriteLine(f, "# texcoord num %d\n", object.texcoords.Num());
    for (int i = 0; i < object.texcoords.Num(); i++) {
        // The reader stored (s, 1 - t); this gives the file's own t back.
        const vxVec2& t = object.texcoords[i];
        WriteLine(f, "vt %f %f\n", t.x, 1.0f - t.y);
    }
    WriteLine(f, "\n");
    WriteLine(f, "# normal num %d\n", object.normals.Num());
    for (int i = 0; i < object.normals.Num(); i++) {
        const vxVec3& n = object.normals[i];
        WriteLine(f, "vn %f %f %f\n", n.x, n.y, n.z);
    }
    WriteLine(f, "\n");
    const int numTris = object.indexes.Num() / 3;
    WriteLine(f, "# face num %d\n", numTris);
    for (int i = 0; i < numTris; i++) {
        const int a = object.indexes[i * 3] + 1;
        const int b = object.indexes[i * 3 + 1] + 1;
        const int c = object.indexes[i * 3 + 2] + 1;
        WriteLine(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
    }
    WriteLine(f, "\n");
    WriteLine(f, "\n");
}

}  // namespace

bool WriteModelSurfacesOBJ(const vxObjModel* obj, const char* fileName) {
    vxFile_Memory text(fileName);
    vxObjOut out = {&text, true};
    WriteLine(&out, "# object num %d\n", obj->objects.Num());
    for (int i = 0; i < obj->objects.Num(); i++) {
        WriteObject(&out, *obj->objects[i], i);
    }
    if (!out.ok) {
        return false;
    }
    // Through a temporary file renamed over the old one: a failed write keeps the old file.
    const int length = text.Length();
    return FS_WriteMemoryFile(text, fileName, "fs_savepath") == length;
}
