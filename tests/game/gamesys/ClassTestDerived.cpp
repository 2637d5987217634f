// The derived test classes' records, in a file that starts before their bases' file.
#include "tests/game/gamesys/TestClasses.h"

CLASS_DECLARATION(vxTestB, vxTestC)
EVENT(EV_TestPing, vxTestC::Event_Ping)
END_CLASS

CLASS_DECLARATION(vxTestA, vxTestY)
END_CLASS

void vxTestC::Spawn() { testClassLog += "spawn C;"; }

void vxTestC::Event_Ping(int value) { testClassLog += "C ping " + std::to_string(value) + ";"; }
