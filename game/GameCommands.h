// The game's console commands: added at the game's start-up in the order of their table, each
// with the game flag, and removed together at its shutdown.
#ifndef VX_GAME_GAMECOMMANDS_H
#define VX_GAME_GAMECOMMANDS_H

class vxClassRecord;
class vxCmdArgs;
class vxEntity;
struct modelSurface_t;

class vxGameCommands {
public:
    static void Register();
    // Removes every command with the game flag.
    static void Unregister();

    // "listModelDefs" and "printModelDefs", which the game adds before the rest.
    static void ListModelDefs(const vxCmdArgs& args);
    static void PrintModelDefs(const vxCmdArgs& args);
    // Offers the model-definition names.
    static void ModelDefNameCompletion(const vxCmdArgs& args, void (*callback)(const char* s));
    // Offers the entity-definition names.
    static void EntityDefNameCompletion(const vxCmdArgs& args, void (*callback)(const char* s));
    static void SkinNameCompletion(const vxCmdArgs& args, void (*callback)(const char* s));

    // Offers the ".def" files of "def/" without the folder.
    static void ExportFileCompletion(const vxCmdArgs& args, void (*callback)(const char* s));

    // The console's debug lines, queued again every frame.
    static void DrawDebugLines();

    // Numbers on a command line are read leniently: the leading decimal number of the text, 0
    // when there is none; out-of-range values saturate.
    static float FloatArgument(const char* text);
    static int IntArgument(const char* text);
    // The argument at index as a float; index moves on to the next argument.
    static float NextFloatArgument(const vxCmdArgs& args, int& index);

    // The GUI surfaces of the entity's render model, up to max, in the model's order; false when
    // there is none (or no model).
    static bool CollectGuiSurfaces(vxEntity* ent, const modelSurface_t** surfaces, int max, int& count);
    // Teleports the player in front of the next GUI surface of the map, with no-clip on.
    static void NextGui(const vxCmdArgs& args);

    // Posts the removal of every spawned entity of the class (subclasses too) whose name is
    // none of the command's arguments.
    static void KillEntitiesOfType(const vxCmdArgs& args, const vxClassRecord& type);

    // The player and entity cheats.
    static void Give(const vxCmdArgs& args);
    static void CenterView(const vxCmdArgs& args);
    static void God(const vxCmdArgs& args);
    static void Notarget(const vxCmdArgs& args);
    static void Noclip(const vxCmdArgs& args);
    static void Where(const vxCmdArgs& args);
    static void SetViewPos(const vxCmdArgs& args);
    static void TeleportTo(const vxCmdArgs& args);
    static void Trigger(const vxCmdArgs& args);
    static void Spawn(const vxCmdArgs& args);
    static void DamageEntity(const vxCmdArgs& args);
    static void Remove(const vxCmdArgs& args);
    static void PlayerModel(const vxCmdArgs& args);
    static void TestDeath(const vxCmdArgs& args);
    static void TestDamage(const vxCmdArgs& args);
    static void WeaponSplat(const vxCmdArgs& args);

private:
    static void ListThreads(const vxCmdArgs& args);
    // Writes the game's part of a save game alone into "test.sav" of the save folder.
    static void TestSave(const vxCmdArgs& args);
};

#endif
