// vxModelExporter, the conversion of exported models and animations that the "export"
// declarations describe. The game shuts its functions down with the game.
#ifndef VX_GAME_ANIM_MODELEXPORT_H
#define VX_GAME_ANIM_MODELEXPORT_H

class vxModelExporter {
public:
    virtual ~vxModelExporter() {}

    // Exports everything; answers the number of files converted.
    virtual int ExportModels() = 0;
    // Runs the "export" sections of a file; answers the number of files converted.
    virtual int ExportModelsFromFile(const char* fileName) = 0;
    // Frees what the export functions keep between calls.
    virtual void Shutdown() = 0;

    // Set, every declared export runs even when its result is up to date.
    static bool forceExport;
};

// None until the model converters land.
extern vxModelExporter* modelExporter;

#endif
