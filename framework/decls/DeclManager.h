// The declaration manager's interface: typed, named declarations found in text files.
#ifndef VX_FRAMEWORK_DECLS_DECLMANAGER_H
#define VX_FRAMEWORK_DECLS_DECLMANAGER_H

#include "core/lib/Lib.h"

class vxMaterial;

class vxDeclManager {
public:
    virtual ~vxDeclManager() {}

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    // With makeDefault a default material is made when none of that name exists.
    virtual const vxMaterial* FindMaterial(const char* name, bool makeDefault = true) = 0;
    // Printed only while decl_show is set, indented by the nesting of parses.
    virtual void MediaPrint(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
};

extern vxDeclManager* declManager;

#endif
