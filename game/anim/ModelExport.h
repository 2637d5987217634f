// vxModelExporter, the conversion of exported models and animations that the "export"
// declarations describe. The game shuts its functions down with the game.
#ifndef VX_GAME_ANIM_MODELEXPORT_H
#define VX_GAME_ANIM_MODELEXPORT_H

#include "core/lib/Str.h"
#include "core/text/Lexer.h"

class vxParser;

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

extern vxModelExporter* modelExporter;

// The external converter of the modelling package's files. It is not part of the engine: the
// executable has none, and tests install a double.
class vxModelConverter {
public:
    virtual ~vxModelConverter() {}
    // Converts as the command line says, paths relative to the base folder's host path;
    // answers "Ok" or what went wrong.
    virtual const char* ConvertModel(const char* baseHostPath, const char* commandLine) = 0;
    virtual void Shutdown() = 0;
};

extern vxModelConverter* modelConverter;

// One conversion: a source, its destination and the converter's command line.
class vxModelExportJob {
public:
    vxModelExportJob() : force(false), sourceMissing(false) {}

    void Reset();
    bool ExportMesh(const char* fileName);
    bool ExportAnim(const char* fileName);
    // Answers the number of successful conversions.
    static int ExportModelsFromFile(const char* fileName);
    static int ParseExportSection(vxParser& parser);
    // Fills src, dest and commandLine from one conversion line; false on a syntax error or a
    // path that would leave the game folders.
    bool ParseOptions(vxLexer& lex);
    // True when converted or already up to date.
    bool RunConverter();
    // The converter's state back to not initialised (game shutdown).
    static void UnloadConverter();
    // The converter's last result text, "Ok" on success.
    static const char* ConverterError();

    vxStr commandLine;
    vxStr src;
    vxStr dest;
    bool force;
    // Set by RunConverter for a source that does not exist: nothing was converted.
    bool sourceMissing;

private:
    bool ExportOne(const char* kind, const char* fileName, const char* extension);
    bool DestinationUpToDate(int sourceTime);
    bool WholeDestinationUpToDate(int sourceTime);
    bool HeaderUpToDate(const char* text, int length, int destTime, int sourceTime);

    // Reads the destinations' headers, loaded again for each: a section checks thousands.
    vxLexer header;
};

#endif
