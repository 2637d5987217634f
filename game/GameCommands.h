// The game's console commands: added at the game's start-up in the order of their table, each
// with the game flag, and removed together at its shutdown.
#ifndef VX_GAME_GAMECOMMANDS_H
#define VX_GAME_GAMECOMMANDS_H

class vxCmdArgs;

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

private:
    static void ListThreads(const vxCmdArgs& args);
    // Writes the game's part of a save game alone into "test.sav" of the save folder.
    static void TestSave(const vxCmdArgs& args);
};

#endif
