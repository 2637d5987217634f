// The demo records of registers and register lists, through the demo file's typed writers.
#include "framework/Common.h"
#include "framework/files/DemoFile.h"
#include "ui/RegExp.h"
#include "ui/Window.h"

// Writes registers to a demo file and reads them back field by field. Both directions must keep
// the same order, since nothing in a record marks its fields. Variable links are not recorded, so
// registers rebuilt from a demo have a null var and the copies pass over them.
void vxRegister::WriteToDemoFile(vxDemoFile* file) const {
    file->WriteBool(enabled);
    file->WriteShort(kind);
    file->WriteInt(componentCount);
    for (int i = 0; i < 4; i++) {
        file->WriteUnsignedShort(registerIndex[i]);
    }
    file->WriteHashString(name.c_str());
}

void vxRegister::ReadFromDemoFile(vxDemoFile* file) {
    short readKind = -1;
    file->ReadBool(enabled);
    file->ReadShort(readKind);
    kind = readKind;
    file->ReadInt(componentCount);
    for (int i = 0; i < 4; i++) {
        file->ReadUnsignedShort(registerIndex[i]);
    }
    name = file->ReadHashString();
}

void vxRegisterList::WriteToDemoFile(vxDemoFile* file) const {
    file->WriteInt(regs.Num());
    for (int i = 0; i < regs.Num(); i++) {
        regs[i]->WriteToDemoFile(file);
    }
}

void vxRegisterList::ReadFromDemoFile(vxDemoFile* file) {
    // The demo's list replaces the present one entirely, so a refused count leaves it empty.
    Reset();
    int num = 0;
    file->ReadInt(num);
    if (num < 0 || num > vxWindow::MAX_EXPRESSION_REGISTERS) {
        common->Warning("vxRegisterList::ReadFromDemoFile: bad register count %d", num);
        return;
    }
    for (int i = 0; i < num; i++) {
        vxRegister* reg = new vxRegister();
        reg->ReadFromDemoFile(file);
        regs.Append(reg);
    }
}
