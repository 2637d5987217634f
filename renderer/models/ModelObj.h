// The Wavefront OBJ record: objects whose triangle corners are spelled out one by one, as the
// OBJ reader fills it and the OBJ writer and surface builder read it. Also the reader itself.
#ifndef VX_RENDERER_MODELS_MODELOBJ_H
#define VX_RENDERER_MODELS_MODELOBJ_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"

// One object: four parallel lists, one entry per triangle corner (a multiple of 3).
class vxObjObject {
public:
    vxStr material;
    vxList<vxVec3> vertexes;
    vxList<vxVec2> texcoords;
    vxList<vxVec3> normals;
    vxList<int> indexes;
};

// Owns its objects.
class vxObjModel {
public:
    vxObjModel() : timestamp(0), objects(16) {}
    ~vxObjModel();
    vxObjModel(const vxObjModel&) = delete;
    vxObjModel& operator=(const vxObjModel&) = delete;

    int timestamp;
    vxList<vxObjObject*> objects;
};

// Parses OBJ text into a new record; null when the text is malformed (a warning naming the
// file and line has been given). The caller sets the timestamp.
vxObjModel* ParseOBJ(const char* fileName, const char* text, int length);

// Reads and parses a file through the file system; null when it cannot be read or parsed.
vxObjModel* LoadOBJRecord(const char* fileName);

// Writes the record as OBJ text under "fs_savepath", whole or not at all; false when the write
// failed, which leaves the old file as it was.
bool WriteModelSurfacesOBJ(const vxObjModel* obj, const char* fileName);

#endif
