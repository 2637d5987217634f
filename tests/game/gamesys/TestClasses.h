// A small class tree for the class and dispatch tests, its records built in two files:
// vxTestA <- vxTestB <- vxTestC, and vxTestX, vxTestY also below vxTestA.
#ifndef VX_TESTS_GAME_GAMESYS_TESTCLASSES_H
#define VX_TESTS_GAME_GAMESYS_TESTCLASSES_H

#include <string>

#include "game/gamesys/Class.h"

extern const vxEventDef EV_TestPing;   // "d": handled by A, C overrides
extern const vxEventDef EV_TestName;   // "s": handled by A
extern const vxEventDef EV_TestOther;  // no arguments: handled by X only

// What the handlers and spawn functions of the tree did, in order.
extern std::string testClassLog;

class vxTestA : public vxClass {
public:
    CLASS_PROTOTYPE(vxTestA);
    void Spawn();
    void Event_Ping(int value);
    void Event_Name(const char* text);
};

class vxTestB : public vxTestA {
public:
    CLASS_PROTOTYPE(vxTestB);
};

class vxTestC : public vxTestB {
public:
    CLASS_PROTOTYPE(vxTestC);
    void Spawn();
    void Event_Ping(int value);
};

class vxTestX : public vxTestA {
public:
    CLASS_PROTOTYPE(vxTestX);
    void Event_Other();
};

class vxTestY : public vxTestA {
public:
    CLASS_PROTOTYPE(vxTestY);
};

// Abstract: creating it by name is an error.
class vxTestAbstract : public vxClass {
public:
    ABSTRACT_PROTOTYPE(vxTestAbstract);
};

#endif
