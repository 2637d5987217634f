// The console commands of map makers and artists: temporary test lights and effects, writing
// entities back into the loaded map file, the dragger's ragdoll commands and the model exports.
#ifndef VX_GAME_EDITCOMMANDS_H
#define VX_GAME_EDITCOMMANDS_H

class vxCmdArgs;
class vxEntity;
class vxMapEntity;
class vxMapFile;

class vxEditCommands {
public:
    // Test lights and effects (TestLights.cpp).
    static void TestLight(const vxCmdArgs& args);
    static void TestPointLight(const vxCmdArgs& args);
    static void PopLight(const vxCmdArgs& args);
    static void ClearLights(const vxCmdArgs& args);
    static void TestFx(const vxCmdArgs& args);
    static void TestBoneFx(const vxCmdArgs& args);
    // Offers the effect declarations.
    static void FxNameCompletion(const vxCmdArgs& args, void (*callback)(const char* s));

    // Map saves and the dragger's commands (MapSaveCommands.cpp).
    static void SaveSelected(const vxCmdArgs& args);
    static void SaveLights(const vxCmdArgs& args);
    static void SaveRagdolls(const vxCmdArgs& args);
    static void SaveMoveables(const vxCmdArgs& args);
    static void SaveParticles(const vxCmdArgs& args);
    static void DeleteSelected(const vxCmdArgs& args);
    static void BindRagdoll(const vxCmdArgs& args);
    static void UnbindRagdoll(const vxCmdArgs& args);
    // The map entity of the game entity's name; a new one, with the entity renamed to the first
    // free "<definition>_<n>", when the map file has none.
    static vxMapEntity* FindOrMakeMapEntity(vxMapFile* map, vxEntity* ent);

    // Model exports (ModelExportCommands.cpp).
    static void ExportModels(const vxCmdArgs& args);
    static void ReexportModels(const vxCmdArgs& args);
};

#endif
