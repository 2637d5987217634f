// The map source file: the editable text description of a level as entities (key/value
// dictionaries) holding brushes and bezier patches; its reader, its writer, the load-time
// edits driven by the world entity and the geometry checksum that compiled files keep.
#ifndef VX_CORE_GEOMETRY_MAPFILE_H
#define VX_CORE_GEOMETRY_MAPFILE_H

#include "core/geometry/Surface_Patch.h"
#include "core/lib/Dict.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"

class vxLibFile;
class vxLexer;

class vxMapPrimitive {
public:
    enum { TYPE_INVALID = -1, TYPE_BRUSH = 0, TYPE_PATCH = 1 };

    vxDict epairs;

    explicit vxMapPrimitive(int primitiveType = TYPE_INVALID) : type(primitiveType) {}
    virtual ~vxMapPrimitive() {}
    vxMapPrimitive(const vxMapPrimitive&) = delete;
    vxMapPrimitive& operator=(const vxMapPrimitive&) = delete;

    int GetType() const { return type; }

protected:
    int type;
};

class vxMapBrushSide {
public:
    vxStr material;
    vxPlane plane{0.0f, 0.0f, 0.0f, 0.0f};
    vxVec3 textureMatrix[2] = {vxVec3(0.0f, 0.0f, 0.0f), vxVec3(0.0f, 0.0f, 0.0f)};
    vxVec3 origin{0.0f, 0.0f, 0.0f};

    const char* GetMaterial() const { return material.c_str(); }
    const vxPlane& GetPlane() const { return plane; }
    // The S and T texture vectors of the side in world space.
    void GetTextureVectors(vxVec4 v[2]) const;
};

class vxMapBrush : public vxMapPrimitive {
public:
    vxMapBrush();
    ~vxMapBrush() override;

    static vxMapBrush* Parse(vxLexer& src, const vxVec3& origin, bool newFormat, float version);
    static vxMapBrush* ParseLegacy(vxLexer& src, const vxVec3& origin);
    bool Write(vxLibFile* fp, int primitiveNum, const vxVec3& origin) const;

    int GetNumSides() const { return sides.Num(); }
    int AddSide(vxMapBrushSide* side) { return sides.Append(side); }
    vxMapBrushSide* GetSide(int i) const { return sides[i]; }
    unsigned int GetGeometryCRC() const;

    vxList<vxMapBrushSide*> sides;
};

class vxMapPatch : public vxMapPrimitive, public vxSurface_Patch {
public:
    vxMapPatch(int maxPatchWidth, int maxPatchHeight);

    static vxMapPatch* Parse(vxLexer& src, const vxVec3& origin, bool subdivided, float version);
    bool Write(vxLibFile* fp, int primitiveNum, const vxVec3& origin) const;

    const char* GetMaterial() const { return material.c_str(); }
    unsigned int GetGeometryCRC() const;

    vxStr material;
    int horizontalSubdivisions = 0;
    int verticalSubdivisions = 0;
    bool explicitSubdivision = false;
};

class vxMapEntity {
public:
    vxDict epairs;
    vxList<vxMapPrimitive*> primitives;

    vxMapEntity() : primitives(16) {}
    ~vxMapEntity() { RemovePrimitiveData(); }
    vxMapEntity(const vxMapEntity&) = delete;
    vxMapEntity& operator=(const vxMapEntity&) = delete;

    static vxMapEntity* Parse(vxLexer& src, bool worldSpawn, float version);
    // False, writing nothing, when a key, value or material holds a double quote or a line break.
    bool Write(vxLibFile* fp, int entityNum) const;

    int GetNumPrimitives() const { return primitives.Num(); }
    vxMapPrimitive* GetPrimitive(int i) const { return primitives[i]; }
    void AddPrimitive(vxMapPrimitive* p) { primitives.Append(p); }
    unsigned int GetGeometryCRC() const;
    void RemovePrimitiveData();
};

class vxMapFile {
public:
    vxMapFile();
    ~vxMapFile();
    vxMapFile(const vxMapFile&) = delete;
    vxMapFile& operator=(const vxMapFile&) = delete;

    // False when neither the region file nor the map could be opened; a parse error raises
    // the engine's recoverable error naming the file and line. Either way the object keeps
    // what it held before.
    bool Parse(const char* fileName, bool ignoreRegion = false, bool osPath = false);
    // False, after a warning, when the path is refused, a text cannot be written or any write
    // fails; the target is then left as it was.
    bool Write(const char* fileName, const char* extension, bool fromBasePath = true);

    int GetNumEntities() const { return entities.Num(); }
    vxMapEntity* GetEntity(int i) const { return entities[i]; }
    const char* GetName() const { return name.c_str(); }
    float GetFileVersion() const { return version; }
    int GetFileTime() const { return fileTime; }
    unsigned int GetGeometryCRC() const { return geometryCRC; }
    bool HasPrimitiveData() const { return hasPrimitiveData; }

    void SetGeometryCRC();
    int AddEntity(vxMapEntity* mapEntity);
    vxMapEntity* FindEntity(const char* entityName) const;
    void RemoveEntity(vxMapEntity* mapEntity);
    void RemoveEntities(const char* classname);
    void RemoveAllEntities();
    void RemovePrimitiveData();
    bool NeedsReload() const;

private:
    void ReadEntities(vxLexer& src);
    void ApplyWorldDirectives();
    // Cuts the extension of the last path component only ("maps/v1.5/x" keeps its name).
    static void StripExtension(vxStr& path);

    float version = 2.0f;
    int fileTime = 0;
    unsigned int geometryCRC = 0;
    vxList<vxMapEntity*> entities;
    vxStr name;
    vxStr loadedPath;  // the region or map file the last read took, for NeedsReload
    bool hasPrimitiveData = false;
};

#endif
