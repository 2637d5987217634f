// libFuzzer target for the weapon's save-game record: an object table, then the weapon's own
// record read into a fresh weapon whose script object has the nine booleans, which is then
// saved again. The seeds are real weapon saves (tests/data/fuzz/weapon_restore/, written by the
// weapon's save tests with VX_WEAPON_SAVE_OUT set). A damaged record must end in the save-game
// error (caught here); a crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>

#include "framework/files/File.h"
#include "fuzz/RestoreFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/player/Weapon.h"

namespace {

const char* const WEAPON_SCRIPT =
    "object weapon_fuzz {\n"
    "    boolean WEAPON_ATTACK; boolean WEAPON_SPECIAL; boolean WEAPON_SPECIAL_HOLD; boolean WEAPON_RELOAD;\n"
    "    boolean WEAPON_NETRELOAD; boolean WEAPON_NETENDRELOAD; boolean WEAPON_NETFIRING;\n"
    "    boolean WEAPON_RAISEWEAPON; boolean WEAPON_LOWERWEAPON;\n"
    "    void init();\n"
    "};\n"
    "void weapon_fuzz::init() { }\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartRestoreFuzz("weapon.script", WEAPON_SCRIPT), true);
    (void)started;
    vxFile_Memory file("save", reinterpret_cast<const char*>(data), static_cast<int>(size));
    vxRestoreGame savefile(&file);
    vxWeapon* weapon = new vxWeapon;
    weapon->scriptObject.SetType("weapon_fuzz");
    bool restored = false;
    try {
        savefile.CreateObjects();
        weapon->vxWeapon::Restore(&savefile);
        restored = true;
    } catch (const vxFuzzError&) {
    }
    if (restored) {
        vxFile_Memory out("again");
        vxSaveGame again(&out);
        again.WriteObjectTable();
        weapon->vxWeapon::Save(&again);
    }
    // The thread and the owner the record named are objects of the table, which goes first:
    // the lone weapon must not follow them.
    weapon->thread = nullptr;
    weapon->owner = nullptr;
    savefile.DeleteObjects();
    delete weapon;
    vxEvent::ClearEventList();
    return 0;
}
