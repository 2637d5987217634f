// Entity definitions ("entityDef", and "mapDef" for the maps outside addons): a declaration
// that holds one key/value dictionary.
#ifndef VX_FRAMEWORK_DECLS_DECLENTITYDEF_H
#define VX_FRAMEWORK_DECLS_DECLENTITYDEF_H

#include "core/lib/Dict.h"
#include "framework/decls/DeclManager.h"

class vxDeclEntityDef : public vxDecl {
public:
    vxDict keyValues;
};

#endif
