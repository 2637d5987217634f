// The base test classes' records.
#include "tests/game/gamesys/TestClasses.h"

// Defines the test events, the shared log, and the records and handlers of the base test classes.
// A handler appends one short entry ending in a semicolon, so a test can compare both the order
// and the arguments of several calls as one string.
const vxEventDef EV_TestPing("testPing", "d");
const vxEventDef EV_TestName("testName", "s");
const vxEventDef EV_TestOther("testOther");

std::string testClassLog;

CLASS_DECLARATION(vxClass, vxTestA)
EVENT(EV_TestPing, vxTestA::Event_Ping)
EVENT(EV_TestName, vxTestA::Event_Name)
END_CLASS

CLASS_DECLARATION(vxTestA, vxTestB)
END_CLASS

CLASS_DECLARATION(vxTestA, vxTestX)
EVENT(EV_TestOther, vxTestX::Event_Other)
END_CLASS

ABSTRACT_DECLARATION(vxClass, vxTestAbstract)
END_CLASS

void vxTestA::Spawn() { testClassLog += "spawn A;"; }

void vxTestA::Event_Ping(int value) { testClassLog += "A ping " + std::to_string(value) + ";"; }

void vxTestA::Event_Name(const char* text) { testClassLog += std::string("A name ") + text + ";"; }

void vxTestX::Event_Other() { testClassLog += "X other;"; }
