// Registers: the links between window variables and the slots of their window's expression
// register file, copied in before an evaluation and out after it.
#ifndef VX_UI_REGEXP_H
#define VX_UI_REGEXP_H

#include <cstdint>

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxDemoFile;
class vxFile;
class vxParser;
class vxWinVar;
class vxWindow;

enum vxRegisterKind : int16_t {
    RK_VEC4 = 0,
    RK_FLOAT = 1,
    RK_BOOL = 2,
    RK_INT = 3,
    RK_STRING = 4,
    RK_VEC2 = 5,
    RK_VEC3 = 6,
    RK_RECT = 7,
    RK_NUM_KINDS = 8
};

class vxRegister {
public:
    vxRegister();
    vxRegister(const char* name, int kind);

    void SetToRegs(float* registers) const;
    void GetFromRegs(const float* registers) const;
    void WriteToSaveGame(vxFile* file) const;
    // False, with the register untouched, for a record that is cut short or out of range.
    bool ReadFromSaveGame(vxFile* file);
    void WriteToDemoFile(vxDemoFile* file) const;
    void ReadFromDemoFile(vxDemoFile* file);

    // Components of each kind.
    static const int REGISTER_COMPONENTS[RK_NUM_KINDS];
    // Whether the variable's class is the one a register of this kind drives.
    static bool KindFitsVariable(int kind, const vxWinVar* var);

    bool enabled;
    int16_t kind;
    vxStr name;
    int componentCount;
    uint16_t registerIndex[4];
    vxWinVar* var;
};

class vxRegisterList {
public:
    vxRegisterList();
    ~vxRegisterList();
    vxRegisterList(const vxRegisterList&) = delete;
    vxRegisterList& operator=(const vxRegisterList&) = delete;

    void AddRegister(const char* name, int kind, vxParser* src, vxWindow* win, vxWinVar* var);
    void AddConstantRegister(const char* name, int kind, float a, float b, float c, float d, vxWindow* win,
                             vxWinVar* var);
    vxRegister* FindRegister(const char* name);
    void Reset();
    void SetToRegs(float* registers) const;
    void GetFromRegs(const float* registers) const;
    int Num() const { return regs.Num(); }
    vxRegister* operator[](int index) const { return regs[index]; }

    void WriteToSaveGame(vxFile* file) const;
    // Reads into the registers this list already holds (the same definition was parsed before);
    // a damaged record is refused with a warning naming the GUI, and false.
    bool ReadFromSaveGame(vxFile* file, const char* guiName);
    void WriteToDemoFile(vxDemoFile* file) const;
    void ReadFromDemoFile(vxDemoFile* file);

    // The register name key: each lowered byte times (119 + its position), summed.
    static int NameKey(const char* name);

private:
    // Reads the register's component expressions (or its one string token) for a kind.
    static void ParseValue(vxRegister* reg, int kind, vxParser* src, vxWindow* win, bool localise);

    vxList<vxRegister*> regs;
    vxHashIndex regHash;
};

#endif
