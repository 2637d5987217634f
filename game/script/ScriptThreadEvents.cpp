// The system library of the script language: the events scripts call on "sys", answered by
// the running thread, and vxThread's class record.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/script/ScriptCompiler.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"

// Answers the calls scripts make on the system object. Each event definition gives a script name
// and its argument and return types, the class table binds it to a handler, and the handler reads
// its arguments, acts through the game services and leaves any result in the program's return
// value. Handlers that wait only set the wait state and stop the interpreter; Execute does the
// scheduling afterwards. Spawn arguments gather in the thread from call to call until a spawn uses
// them, while trace results are kept in one record for all threads.
const vxEventDef EV_Thread_Execute("<execute>", nullptr);
// This class has no handler for it: Event_WaitFor sends it to entities, which answer through the
// program's return value.
const vxEventDef EV_Thread_SetCallback("<script_setcallback>", nullptr, D_EVENT_VOID);

// The letters give the arguments in order and must agree with the handler's parameters: d is an
// int, f a float, s a string, e an entity and v a vector. A changed handler needs its string
// changed too.
static const vxEventDef EV_Thread_TerminateThread("terminate", "d");
static const vxEventDef EV_Thread_Pause("pause", nullptr);
// Not static, unlike most of its neighbours, because the header declares it for other classes.
const vxEventDef EV_Thread_Wait("wait", "f");
const vxEventDef EV_Thread_WaitFrame("waitFrame");
static const vxEventDef EV_Thread_WaitFor("waitFor", "e");
static const vxEventDef EV_Thread_WaitForThread("waitForThread", "d");
static const vxEventDef EV_Thread_KillThread("killthread", "s");
static const vxEventDef EV_Thread_SetThreadName("threadname", "s");
static const vxEventDef EV_Thread_Print("print", "s");
static const vxEventDef EV_Thread_PrintLn("println", "s");
static const vxEventDef EV_Thread_Say("say", "s");
static const vxEventDef EV_Thread_Assert("assert", "f");
static const vxEventDef EV_Thread_Error("error", "s");
static const vxEventDef EV_Thread_Warning("warning", "s");
static const vxEventDef EV_Thread_SetCvar("setcvar", "ss");
// The third argument is the return type, and the handler must use the matching return method: 's'
// goes with ReturnString here. Definitions without one return nothing.
static const vxEventDef EV_Thread_GetCvar("getcvar", "s", 's');
static const vxEventDef EV_Thread_Random("random", "f", 'f');
static const vxEventDef EV_Thread_GetTime("getTime", nullptr, 'f');
static const vxEventDef EV_Thread_GetFrameTime("getFrameTime", nullptr, 'f');
static const vxEventDef EV_Thread_GetTicsPerSecond("getTicsPerSecond", nullptr, 'f');
// Yes-or-no answers are floats here, so the handler returns 1 or 0 with ReturnFloat.
static const vxEventDef EV_Thread_IsClient("isClient", nullptr, 'f');
static const vxEventDef EV_Thread_IsMultiplayer("isMultiplayer", nullptr, 'f');
static const vxEventDef EV_Thread_GetEntity("getEntity", "s", 'e');
static const vxEventDef EV_Thread_Spawn("spawn", "s", 'e');
static const vxEventDef EV_Thread_CopySpawnArgs("copySpawnArgs", "e");
static const vxEventDef EV_Thread_SetSpawnArg("setSpawnArg", "ss");
static const vxEventDef EV_Thread_SpawnString("SpawnString", "ss", 's');
static const vxEventDef EV_Thread_SpawnFloat("SpawnFloat", "sf", 'f');
static const vxEventDef EV_Thread_SpawnVector("SpawnVector", "sv", 'v');
static const vxEventDef EV_Thread_ClearPersistantArgs("clearPersistantArgs");
static const vxEventDef EV_Thread_SetPersistantArg("setPersistantArg", "ss");
static const vxEventDef EV_Thread_GetPersistantString("getPersistantString", "s", 's');
static const vxEventDef EV_Thread_GetPersistantFloat("getPersistantFloat", "s", 'f');
static const vxEventDef EV_Thread_GetPersistantVector("getPersistantVector", "s", 'v');
static const vxEventDef EV_Thread_Trigger("trigger", "e");
static const vxEventDef EV_Thread_OnSignal("onSignal", "des");
static const vxEventDef EV_Thread_ClearSignalThread("clearSignalThread", "de");
static const vxEventDef EV_Thread_SetCamera("setCamera", "e");
static const vxEventDef EV_Thread_FirstPerson("firstPerson", nullptr);
// Reads as origin, three entities, the damage name and the power, in the order of the handler's
// parameters.
static const vxEventDef EV_Thread_RadiusDamage("radiusDamage", "vEEEsf");
static const vxEventDef EV_Thread_InfluenceActive("influenceActive", nullptr, 'd');
static const vxEventDef EV_Thread_AngToForward("angToForward", "v", 'v');
static const vxEventDef EV_Thread_AngToRight("angToRight", "v", 'v');
static const vxEventDef EV_Thread_AngToUp("angToUp", "v", 'v');
static const vxEventDef EV_Thread_GetSine("sin", "f", 'f');
static const vxEventDef EV_Thread_GetCosine("cos", "f", 'f');
static const vxEventDef EV_Thread_GetSquareRoot("sqrt", "f", 'f');
static const vxEventDef EV_Thread_Normalize("vecNormalize", "v", 'v');
static const vxEventDef EV_Thread_VecLength("vecLength", "v", 'f');
static const vxEventDef EV_Thread_VecDotProduct("DotProduct", "vv", 'f');
static const vxEventDef EV_Thread_VecCrossProduct("CrossProduct", "vv", 'v');
static const vxEventDef EV_Thread_VecToAngles("VecToAngles", "v", 'v');
// Lengths are returned as an int, so this pairs with ReturnInt, not ReturnFloat.
static const vxEventDef EV_Thread_StrLen("strLength", "s", 'd');
static const vxEventDef EV_Thread_StrLeft("strLeft", "sd", 's');
static const vxEventDef EV_Thread_StrRight("strRight", "sd", 's');
static const vxEventDef EV_Thread_StrSkip("strSkip", "sd", 's');
static const vxEventDef EV_Thread_StrMid("strMid", "sdd", 's');
static const vxEventDef EV_Thread_StrToFloat("strToFloat", "s", 'f');
// Start, end, mins and maxs come first, then the contents mask and the entity to pass through.
// tracePoint is the same without the two bounds.
static const vxEventDef EV_Thread_Trace("trace", "vvvvde", 'f');
static const vxEventDef EV_Thread_TracePoint("tracePoint", "vvde", 'f');
static const vxEventDef EV_Thread_GetTraceFraction("getTraceFraction", nullptr, 'f');
static const vxEventDef EV_Thread_GetTraceEndPos("getTraceEndPos", nullptr, 'v');
static const vxEventDef EV_Thread_GetTraceNormal("getTraceNormal", nullptr, 'v');
static const vxEventDef EV_Thread_GetTraceEntity("getTraceEntity", nullptr, 'e');
static const vxEventDef EV_Thread_GetTraceJoint("getTraceJoint", nullptr, 's');
static const vxEventDef EV_Thread_GetTraceBody("getTraceBody", nullptr, 's');
static const vxEventDef EV_Thread_FadeIn("fadeIn", "vf");
static const vxEventDef EV_Thread_FadeOut("fadeOut", "vf");
static const vxEventDef EV_Thread_FadeTo("fadeTo", "vff");
static const vxEventDef EV_Thread_StartMusic("music", "s");
static const vxEventDef EV_Thread_StopMusic("stopCurrentMusic", nullptr);
static const vxEventDef EV_Thread_DebugLine("debugLine", "vvvf");
static const vxEventDef EV_Thread_DebugArrow("debugArrow", "vvvdf");
static const vxEventDef EV_Thread_DebugCircle("debugCircle", "vvvfdf");
static const vxEventDef EV_Thread_DebugBounds("debugBounds", "vvvf");
static const vxEventDef EV_Thread_DrawText("drawText", "svfvdf");

// One record for all threads: a trace by any of them replaces it. A script should read the result
// before it waits, or another thread's trace may have taken its place.
vxTraceResult scriptTraceResult;

// An event reaches its handler only through this table, so a new event needs a definition, a
// handler and an entry here. Two entries, for shader parameters and for caching sounds, use events
// defined elsewhere.
CLASS_DECLARATION(vxClass, vxThread)
EVENT(EV_Thread_Execute, vxThread::Event_Execute)
EVENT(EV_Thread_TerminateThread, vxThread::Event_TerminateThread)
EVENT(EV_Thread_Pause, vxThread::Event_Pause)
EVENT(EV_Thread_Wait, vxThread::Event_Wait)
EVENT(EV_Thread_WaitFrame, vxThread::Event_WaitFrame)
EVENT(EV_Thread_WaitFor, vxThread::Event_WaitFor)
EVENT(EV_Thread_WaitForThread, vxThread::Event_WaitForThread)
EVENT(EV_Thread_KillThread, vxThread::Event_KillThread)
EVENT(EV_Thread_SetThreadName, vxThread::Event_SetThreadName)
EVENT(EV_Thread_Print, vxThread::Event_Print)
EVENT(EV_Thread_PrintLn, vxThread::Event_PrintLn)
EVENT(EV_Thread_Say, vxThread::Event_Say)
EVENT(EV_Thread_Assert, vxThread::Event_Assert)
EVENT(EV_Thread_Error, vxThread::Event_Error)
EVENT(EV_Thread_Warning, vxThread::Event_Warning)
EVENT(EV_Thread_SetCvar, vxThread::Event_SetCvar)
EVENT(EV_Thread_GetCvar, vxThread::Event_GetCvar)
EVENT(EV_Thread_Random, vxThread::Event_Random)
EVENT(EV_Thread_GetTime, vxThread::Event_GetTime)
EVENT(EV_Thread_GetFrameTime, vxThread::Event_GetFrameTime)
EVENT(EV_Thread_GetTicsPerSecond, vxThread::Event_GetTicsPerSecond)
EVENT(EV_Thread_IsClient, vxThread::Event_IsClient)
EVENT(EV_Thread_IsMultiplayer, vxThread::Event_IsMultiplayer)
EVENT(EV_Thread_GetEntity, vxThread::Event_GetEntity)
EVENT(EV_Thread_Spawn, vxThread::Event_Spawn)
EVENT(EV_Thread_CopySpawnArgs, vxThread::Event_CopySpawnArgs)
EVENT(EV_Thread_SetSpawnArg, vxThread::Event_SetSpawnArg)
EVENT(EV_Thread_SpawnString, vxThread::Event_SpawnString)
EVENT(EV_Thread_SpawnFloat, vxThread::Event_SpawnFloat)
EVENT(EV_Thread_SpawnVector, vxThread::Event_SpawnVector)
EVENT(EV_Thread_ClearPersistantArgs, vxThread::Event_ClearPersistantArgs)
EVENT(EV_Thread_SetPersistantArg, vxThread::Event_SetPersistantArg)
EVENT(EV_Thread_GetPersistantString, vxThread::Event_GetPersistantString)
EVENT(EV_Thread_GetPersistantFloat, vxThread::Event_GetPersistantFloat)
EVENT(EV_Thread_GetPersistantVector, vxThread::Event_GetPersistantVector)
EVENT(EV_Thread_Trigger, vxThread::Event_Trigger)
EVENT(EV_Thread_OnSignal, vxThread::Event_OnSignal)
EVENT(EV_Thread_ClearSignalThread, vxThread::Event_ClearSignalThread)
EVENT(EV_Thread_SetCamera, vxThread::Event_SetCamera)
EVENT(EV_Thread_FirstPerson, vxThread::Event_FirstPerson)
EVENT(EV_Thread_RadiusDamage, vxThread::Event_RadiusDamage)
EVENT(EV_Thread_InfluenceActive, vxThread::Event_InfluenceActive)
EVENT(EV_Thread_AngToForward, vxThread::Event_AngToForward)
EVENT(EV_Thread_AngToRight, vxThread::Event_AngToRight)
EVENT(EV_Thread_AngToUp, vxThread::Event_AngToUp)
EVENT(EV_Thread_GetSine, vxThread::Event_GetSine)
EVENT(EV_Thread_GetCosine, vxThread::Event_GetCosine)
EVENT(EV_Thread_GetSquareRoot, vxThread::Event_GetSquareRoot)
EVENT(EV_Thread_Normalize, vxThread::Event_VecNormalize)
EVENT(EV_Thread_VecLength, vxThread::Event_VecLength)
EVENT(EV_Thread_VecDotProduct, vxThread::Event_VecDotProduct)
EVENT(EV_Thread_VecCrossProduct, vxThread::Event_VecCrossProduct)
EVENT(EV_Thread_VecToAngles, vxThread::Event_VecToAngles)
EVENT(EV_Thread_StrLen, vxThread::Event_StrLen)
EVENT(EV_Thread_StrLeft, vxThread::Event_StrLeft)
EVENT(EV_Thread_StrRight, vxThread::Event_StrRight)
EVENT(EV_Thread_StrSkip, vxThread::Event_StrSkip)
EVENT(EV_Thread_StrMid, vxThread::Event_StrMid)
EVENT(EV_Thread_StrToFloat, vxThread::Event_StrToFloat)
EVENT(EV_Thread_Trace, vxThread::Event_Trace)
EVENT(EV_Thread_TracePoint, vxThread::Event_TracePoint)
EVENT(EV_Thread_GetTraceFraction, vxThread::Event_GetTraceFraction)
EVENT(EV_Thread_GetTraceEndPos, vxThread::Event_GetTraceEndPos)
EVENT(EV_Thread_GetTraceNormal, vxThread::Event_GetTraceNormal)
EVENT(EV_Thread_GetTraceEntity, vxThread::Event_GetTraceEntity)
EVENT(EV_Thread_GetTraceJoint, vxThread::Event_GetTraceJoint)
EVENT(EV_Thread_GetTraceBody, vxThread::Event_GetTraceBody)
EVENT(EV_Thread_FadeIn, vxThread::Event_FadeIn)
EVENT(EV_Thread_FadeOut, vxThread::Event_FadeOut)
EVENT(EV_Thread_FadeTo, vxThread::Event_FadeTo)
EVENT(EV_SetShaderParm, vxThread::Event_SetShaderParm)
EVENT(EV_Thread_StartMusic, vxThread::Event_StartMusic)
EVENT(EV_Thread_StopMusic, vxThread::Event_StopMusic)
EVENT(EV_Thread_DebugLine, vxThread::Event_DebugLine)
EVENT(EV_Thread_DebugArrow, vxThread::Event_DebugArrow)
EVENT(EV_Thread_DebugCircle, vxThread::Event_DebugCircle)
EVENT(EV_Thread_DebugBounds, vxThread::Event_DebugBounds)
EVENT(EV_Thread_DrawText, vxThread::Event_DrawText)
EVENT(EV_CacheSoundShader, vxThread::Event_CacheSoundShader)
END_CLASS

// "sys." reaches the events of this class.
static const bool sysCallClassSet = (vxScriptCompiler::sysCallClass = &vxThread::Type, true);

// Script times are in seconds and the game services take milliseconds: 1.5 becomes 1500.
static int Milliseconds(float seconds) { return vxMath::FloatToIntSat(seconds * 1000.0f); }
// Scripts pass colours as three-part vectors, so the caller supplies the fourth part.
static vxVec4 Colour(const vxVec3& c, float alpha) { return vxVec4(c.x, c.y, c.z, alpha); }

// ---- thread control, output and console ----

void vxThread::Event_Execute() { Execute(); }
void vxThread::Event_SetThreadName(const char* name) { SetThreadName(name); }
// Ends a thread by number, while killthread goes by name. A script may name its own thread, which
// then stops as well.
void vxThread::Event_TerminateThread(int num) { KillThread(num); }
void vxThread::Event_Pause() { Pause(); }
// The wait is set on the thread that received the event; the script goes on after this call once
// the time has passed.
void vxThread::Event_Wait(float time) { WaitSec(time); }
void vxThread::Event_WaitFrame() { WaitFrame(); }

void vxThread::Event_WaitFor(vxEntity* ent) {
    // A null entity, or one that does not know the callback event, is not waited for and the
    // script simply goes on.
    if (ent && ent->RespondsTo(EV_Thread_SetCallback)) {
        ent->ProcessEventNow(&EV_Thread_SetCallback);
        int answer;
        // The entity's answer is in the program's return value, as raw bytes. It has to be read
        // straight after the event, before anything else returns a value, and memcpy reads it as
        // an int without breaking the aliasing rules.
        memcpy(&answer, gameLocal->program->returnDef->value.bytes, sizeof(answer));
        if (answer) {
            // This comes before the entity number is stored, because clearing resets that number
            // to none. No end time is set, so the wake-up has to come from WakeThreadsWaitingFor
            // or ResumeIfWaitingFor.
            ClearWaitState();
            interpreter.doneProcessing = true;
            waitedEntityNum = ent->entityNumber;
        }
    }
}

void vxThread::Event_WaitForThread(int num) {
    vxThread* thread = GetThread(num);
    // A thread that has already ended counts as waited for, so the script goes on without a pause.
    // The warning appears only while script debugging is on.
    if (!thread) {
        if (g_debugScript.GetBool()) {
            Warning("Thread %d not running", num);
        }
        return;
    }
    ClearWaitState();
    // Set after the clearing, which would reset it. The wait normally ends when the other thread
    // is deleted, not when its script finishes, so a thread under ManualDelete holds its waiters
    // until its owner deletes it.
    waitedThread = thread;
    interpreter.doneProcessing = true;
}

void vxThread::Event_KillThread(const char* name) { KillThread(name); }
// Printed through "%s", so percent signs in a script's text come out as they are.
void vxThread::Event_Print(const char* text) { gameLocal->Print("%s", text); }
void vxThread::Event_PrintLn(const char* text) { gameLocal->Print("%s\n", text); }

void vxThread::Event_Say(const char* text) {
    // The text stays the one argument of say: its own quotation marks are left out.
    vxStr command = "say \"";
    // For example, the text He said "go" gives the command say "He said go".
    for (const char* c = text; *c; c++) {
        if (*c != '"') {
            command.Append(*c);
        }
    }
    command += "\"";
    gameLocal->ExecuteCommandText(command.c_str());
}

void vxThread::Event_Assert(float) {}
// Ends in the interpreter's error handling and does not come back to the script line that called
// it.
void vxThread::Event_Error(const char* text) { Error("%s", text); }
void vxThread::Event_Warning(const char* text) { Warning("%s", text); }
void vxThread::Event_SetCvar(const char* name, const char* value) { gameLocal->SetCVarString(name, value); }
// The value comes back as text whatever the variable holds; a script that needs a number passes it
// through strToFloat.
void vxThread::Event_GetCvar(const char* name) { ReturnString(gameLocal->GetCVarString(name)); }

void vxThread::Event_Random(float range) {
    const int n = gameLocal->random.RandomInt();
    // The random integer is scaled by range / 32768: a draw of 16384 with range 10 gives 5. A
    // negative range gives values of the opposite sign.
    ReturnFloat(static_cast<float>(n) * (range * (1.0f / 32768.0f)));
}

// Milliseconds become seconds: 2500 gives 2.5.
void vxThread::Event_GetTime() { ReturnFloat(0.001f * static_cast<float>(gameLocal->realClientTime)); }
// The fixed frame length of 16 ms, in seconds: 0.016. It is not measured.
void vxThread::Event_GetFrameTime() { ReturnFloat(16 * 0.001f); }
// A constant of its own, not worked out from the frame length above.
void vxThread::Event_GetTicsPerSecond() { ReturnFloat(60.0f); }
void vxThread::Event_IsClient() { ReturnFloat(gameLocal->isClient ? 1.0f : 0.0f); }
void vxThread::Event_IsMultiplayer() { ReturnFloat(gameLocal->isMultiplayer ? 1.0f : 0.0f); }

// ---- entities, spawn arguments and the camera ----

void vxThread::Event_GetEntity(const char* name) {
    // A leading star means an entity number instead of a name: "*12" gives the entity in slot 12.
    // An empty name has no star and goes to the search by name.
    if (name[0] != '*') {
        ReturnEntity(gameLocal->FindEntityByName(name));
        return;
    }
    // Text without digits after the star is read as 0. A number too large for a long is held at
    // the largest long, which the range check then refuses.
    const long number = strtol(name + 1, nullptr, 10);
    if (number < 0 || number >= MAX_GENTITIES) {
        Error("Entity number in string out of range.");
    }
    // Error does not return, so the index is within the table here. An empty slot gives the script
    // a null entity.
    ReturnEntity(gameLocal->entities[number]);
}

void vxThread::Event_Spawn(const char* classname) {
    vxEntity* ent = nullptr;
    // Set last, so that it replaces a classname that came in through copySpawnArgs.
    spawnDict.Set("classname", classname);
    gameLocal->SpawnEntityFromDict(spawnDict, &ent);
    // Without this the arguments of one spawn would carry over into the next. A script that spawns
    // two entities alike has to set the arguments twice.
    spawnDict.Clear();
    // The pointer starts as null, so a spawn that fills in nothing returns a null entity.
    ReturnEntity(ent);
}

// Copies into the same dictionary that setSpawnArg writes to, so a key set after the copy replaces
// the copied value.
void vxThread::Event_CopySpawnArgs(vxEntity* ent) { spawnDict.Copy(ent->spawnArgs); }
void vxThread::Event_SetSpawnArg(const char* key, const char* value) { spawnDict.Set(key, value); }

void vxThread::Event_SpawnString(const char* key, const char* defaultvalue) {
    // Reads the arguments gathered in this thread for the next spawn, not those of an entity.
    // After a spawn the dictionary is empty and the default comes back.
    ReturnString(spawnDict.GetString(key, defaultvalue));
}

void vxThread::Event_SpawnFloat(const char* key, float defaultvalue) {
    char text[64];
    // The dictionary takes its default as text, so the number is printed first: 1.5 becomes
    // "1.500000". Six decimals are kept, and a default of 0.0000001 turns into 0. The largest
    // float needs 47 characters with its sign, which fits.
    snprintf(text, sizeof(text), "%f", defaultvalue);
    float result;
    spawnDict.GetFloat(key, text, result);
    ReturnFloat(result);
}

void vxThread::Event_SpawnVector(const char* key, vxVec3* defaultvalue) {
    char text[256];
    // The same way through text, with the three parts separated by spaces as GetVector reads them.
    // Three of the longest floats and two spaces take 143 characters.
    snprintf(text, sizeof(text), "%f %f %f", defaultvalue->x, defaultvalue->y, defaultvalue->z);
    vxVec3 result;
    spawnDict.GetVector(key, text, result);
    ReturnVector(result);
}

// These arguments belong to the game and not to the thread, so one thread's clear removes what
// others have set.
void vxThread::Event_ClearPersistantArgs() { gameLocal->persistentLevelInfo.Clear(); }
void vxThread::Event_SetPersistantArg(const char* key, const char* value) {
    gameLocal->persistentLevelInfo.Set(key, value);
}
void vxThread::Event_GetPersistantString(const char* key) {
    // A missing key gives an empty string; the float and vector forms give 0 and a zero vector, so
    // a script cannot tell a missing key from such a value.
    ReturnString(gameLocal->persistentLevelInfo.GetString(key, ""));
}
void vxThread::Event_GetPersistantFloat(const char* key) {
    float result;
    gameLocal->persistentLevelInfo.GetFloat(key, "0", result);
    ReturnFloat(result);
}
void vxThread::Event_GetPersistantVector(const char* key) {
    vxVec3 result;
    gameLocal->persistentLevelInfo.GetVector(key, "0 0 0", result);
    ReturnVector(result);
}

void vxThread::Event_Trigger(vxEntity* ent) {
    // Triggering a null entity does nothing, whereas the signal and camera events below raise an
    // error.
    if (!ent) {
        return;
    }
    ent->FireSignal(2);
    // The activation follows the signal, so signal handlers are told first. The local player is
    // passed as the activator, whichever thread made the call.
    ent->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(gameLocal->LocalPlayer())));
    ent->UpdateGuis();
}

void vxThread::Event_OnSignal(int signal, vxEntity* ent, const char* func) {
    if (!ent) {
        Error("Entity not found");
    }
    // The cast lets one comparison cover both ends: -1 becomes 4294967295 and fails like any
    // number that is too large.
    if (static_cast<unsigned int>(signal) >= MAX_SIGNALS) {
        Error("Signal out of range");
    }
    // The function is looked up when the handler is attached, so a misspelt name stops the script
    // here and not when the signal fires.
    const vxScriptFunction* function = gameLocal->program->FindFunction(func);
    if (!function) {
        Error("Function '%s' not found", func);
    }
    // The handler is stored together with this thread, and clearSignalThread has to be called from
    // the same thread to name it again.
    ent->AttachSignalHandler(signal, this, function);
}

void vxThread::Event_ClearSignalThread(int signal, vxEntity* ent) {
    if (!ent) {
        Error("Entity not found");
    }
    // The same limits as in onSignal, checked before the number reaches the entity.
    if (static_cast<unsigned int>(signal) >= MAX_SIGNALS) {
        Error("Signal out of range");
    }
    ent->RemoveSignalHandler(signal, this);
}

void vxThread::Event_SetCamera(vxEntity* ent) {
    if (!ent) {
        Error("Entity not found");
    }
    // The camera class is looked up by name, so this code needs no header for it. If no such class
    // is registered, no entity can pass and the error is raised.
    const vxClassRecord* camera = vxClassRecord::FindByName("vxCamera");
    if (!camera || !ent->IsOfClass(*camera)) {
        Error("Entity is not a camera");
    }
    gameLocal->SetCamera(ent);
}

// A null camera ends the use of the one set by setCamera.
void vxThread::Event_FirstPerson() { gameLocal->SetCamera(nullptr); }

void vxThread::Event_RadiusDamage(const vxVec3* origin, vxEntity* inflictor, vxEntity* attacker, vxEntity* ignore,
                                  const char* damageDefName, float dmgPower) {
    // The script names one entity to leave out, and it fills both of the call's ignore arguments.
    gameLocal->ApplyRadiusDamage(*origin, inflictor, attacker, ignore, ignore, damageDefName, dmgPower);
}

void vxThread::Event_InfluenceActive() {
    // The player is checked first, so the influence level is not asked for when there is none. Any
    // level other than 0 comes back as 1.
    ReturnInt(gameLocal->LocalPlayer() && gameLocal->PlayerInfluenceLevel() != 0 ? 1 : 0);
}

// ---- vectors and numbers ----

static vxAngles AnglesOf(const vxVec3* v) { return vxAngles(v->x, v->y, v->z); }

void vxThread::Event_AngToForward(vxVec3* ang) { ReturnVector(AnglesOf(ang).ToForward()); }

void vxThread::Event_AngToRight(vxVec3* ang) {
    vxVec3 right;
    // ToVectors can give three directions; null is passed for the two that are not wanted. angToUp
    // does the same for the last one.
    AnglesOf(ang).ToVectors(nullptr, &right, nullptr);
    ReturnVector(right);
}

void vxThread::Event_AngToUp(vxVec3* ang) {
    vxVec3 up;
    AnglesOf(ang).ToVectors(nullptr, nullptr, &up);
    ReturnVector(up);
}

// Scripts give angles in degrees: 90 is turned into half of pi and gives about 1.
void vxThread::Event_GetSine(float angle) { ReturnFloat(std::sin(angle * vxMath::DegToRad)); }
void vxThread::Event_GetCosine(float angle) { ReturnFloat(std::cos(angle * vxMath::DegToRad)); }
// The root is found as x times 1 / sqrt(x): for 16 that is 16 * 0.25 = 4.
void vxThread::Event_GetSquareRoot(float theSquare) { ReturnFloat(theSquare * vxMath::InvSqrt(theSquare)); }

void vxThread::Event_VecNormalize(vxVec3* vec) {
    const float lengthSqr = vec->x * vec->x + vec->y * vec->y + vec->z * vec->z;
    // Each part is multiplied by one over the length: for (3, 4, 0) the square is 25, the factor
    // 0.2 and the result (0.6, 0.8, 0).
    const float inv = vxMath::InvSqrt(lengthSqr);
    ReturnVector(vxVec3(vec->x * inv, vec->y * inv, vec->z * inv));
}

void vxThread::Event_VecLength(vxVec3* vec) {
    const float lengthSqr = vec->x * vec->x + vec->y * vec->y + vec->z * vec->z;
    // The squared length times the inverse root gives the length without a separate square root:
    // 25 * 0.2 = 5 for (3, 4, 0).
    ReturnFloat(lengthSqr * vxMath::InvSqrt(lengthSqr));
}

// Zero for vectors at right angles. The lengths count as well, so both must be normalized if the
// result is to be a cosine.
void vxThread::Event_VecDotProduct(vxVec3* a, vxVec3* b) { ReturnFloat(a->x * b->x + a->y * b->y + a->z * b->z); }

void vxThread::Event_VecCrossProduct(vxVec3* a, vxVec3* b) {
    // The order of the arguments matters: (1, 0, 0) and (0, 1, 0) give (0, 0, 1), and swapping
    // them gives (0, 0, -1).
    ReturnVector(vxVec3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x));
}

void vxThread::Event_VecToAngles(vxVec3* vec) {
    const vxAngles ang = vec->ToAngles();
    // The angles are packed as pitch, yaw and roll in x, y and z, the form in which the angle
    // events take them back.
    ReturnVector(vxVec3(ang.pitch, ang.yaw, ang.roll));
}

// ---- strings ----

static void ReturnBytes(const char* text, int start, int count) {
    char out[MAX_STRING_LEN];
    // One byte is kept for the terminator; longer pieces are cut to fit. Callers must pass a count
    // of at least 0 and a range that lies within the text, as neither is checked here.
    if (count > MAX_STRING_LEN - 1) {
        count = MAX_STRING_LEN - 1;
    }
    memcpy(out, text + start, count);
    out[count] = '\0';
    vxThread::ReturnString(out);
}

void vxThread::Event_StrLen(const char* text) { ReturnInt(static_cast<int>(strlen(text))); }

void vxThread::Event_StrLeft(const char* text, int num) {
    const int len = static_cast<int>(strlen(text));
    // For "hello", 2 gives "he", 9 gives the whole word and -1 gives an empty string.
    if (num < 0) {
        ReturnString("");
    } else if (len < num) {
        ReturnString(text);
    } else {
        ReturnBytes(text, 0, num);
    }
}

void vxThread::Event_StrRight(const char* text, int num) {
    const int len = static_cast<int>(strlen(text));
    if (num < 0) {
        ReturnString("");
    } else if (len < num) {
        ReturnString(text);
    } else {
        // The last num characters start at len - num: for "hello" and 2 that is position 3, giving
        // "lo". The test above keeps this from going below 0.
        ReturnBytes(text, len - num, num);
    }
}

void vxThread::Event_StrSkip(const char* text, int num) {
    const int len = static_cast<int>(strlen(text));
    // Skipping a negative count skips nothing and returns the whole text, where strLeft and
    // strRight return an empty string.
    if (num < 0) {
        ReturnString(text);
    } else if (len < num) {
        ReturnString("");
    } else {
        // "hello" with 2 gives "llo". When num equals the length this points at the terminator and
        // gives an empty string.
        ReturnString(text + num);
    }
}

void vxThread::Event_StrMid(const char* text, int start, int num) {
    if (num < 0) {
        ReturnString("");
        return;
    }
    const int len = static_cast<int>(strlen(text));
    // A negative start is moved to 0 without shortening the count: "hello" with -2 and 3 gives
    // "hel". A start past the end is moved to the end and yields an empty string.
    if (start < 0) {
        start = 0;
    }
    if (start > len) {
        start = len;
    }
    // In 64 bits: start + num may not fit in an int.
    long long end = static_cast<long long>(start) + num;
    if (end > len) {
        end = len;
    }
    // Both ends now lie between 0 and len with start not after end, as ReturnBytes requires.
    // "hello" with 1 and 3 gives positions 1 to 4, or "ell".
    ReturnBytes(text, start, static_cast<int>(end - start));
}

// Reading stops at the first character that does not belong to a number: "12abc" gives 12, and
// text without a number gives 0.
void vxThread::Event_StrToFloat(const char* text) { ReturnFloat(static_cast<float>(atof(text))); }

// ---- traces ----

void vxThread::Event_Trace(vxVec3* start, vxVec3* end, vxVec3* mins, vxVec3* maxs, int contentsMask,
                           vxEntity* passEntity) {
    // Bounds of exactly zero mean a point, which is traced as a plain line. Any other value,
    // however small, goes to the box trace.
    const bool point =
        mins->x == 0.0f && mins->y == 0.0f && mins->z == 0.0f && maxs->x == 0.0f && maxs->y == 0.0f && maxs->z == 0.0f;
    if (point) {
        gameLocal->ClipTranslation(scriptTraceResult, *start, *end, mat3Identity, contentsMask, passEntity);
    } else {
        gameLocal->ClipTraceBounds(scriptTraceResult, *start, *end, *mins, *maxs, contentsMask, passEntity);
    }
    // The fraction is the part of the way covered, and 1 means nothing was hit. The rest of the
    // result stays in the shared record for the getTrace events.
    ReturnFloat(scriptTraceResult.fraction);
}

void vxThread::Event_TracePoint(vxVec3* start, vxVec3* end, int contentsMask, vxEntity* passEntity) {
    gameLocal->ClipTranslation(scriptTraceResult, *start, *end, mat3Identity, contentsMask, passEntity);
    // Leaves its result in the same record as trace, so the getTrace events work after either one.
    ReturnFloat(scriptTraceResult.fraction);
}

void vxThread::Event_GetTraceFraction() { ReturnFloat(scriptTraceResult.fraction); }
void vxThread::Event_GetTraceEndPos() { ReturnVector(scriptTraceResult.endpos); }

void vxThread::Event_GetTraceNormal() {
    // Without a hit there is no surface, so the script gets a zero vector and not whatever the
    // record holds.
    ReturnVector(scriptTraceResult.fraction < 1.0f ? scriptTraceResult.c.normal : zeroVec3);
}

static vxEntity* TraceEntity() {
    const int num = scriptTraceResult.c.entityNum;
    // A trace that hit nothing names no entity, and the number is checked before it is used as an
    // index.
    if (scriptTraceResult.fraction >= 1.0f || num < 0 || num >= MAX_GENTITIES) {
        return nullptr;
    }
    // The slot is read now and not when the trace was made, so an entity removed in between is not
    // returned from an old pointer.
    return gameLocal->entities[num];
}

void vxThread::Event_GetTraceEntity() { ReturnEntity(TraceEntity()); }

// Joints and bodies need the articulated figures, which only answer through their own class;
// until an entity of that class exists no trace can name one.
void vxThread::Event_GetTraceJoint() { ReturnString(""); }
void vxThread::Event_GetTraceBody() { ReturnString(""); }

// ---- screen, sound, shader parameters and debug drawing ----

void vxThread::Event_FadeIn(vxVec3* color, float time) {
    // Without a local player there is no view to fade, and the call does nothing. The same holds
    // for fadeOut and fadeTo.
    if (gameLocal->LocalPlayer()) {
        // The three fades differ only in their target alpha: 0 here, 1 for fadeOut and the
        // script's own value for fadeTo.
        gameLocal->PlayerFade(Colour(*color, 0.0f), Milliseconds(time));
    }
}

void vxThread::Event_FadeOut(vxVec3* color, float time) {
    if (gameLocal->LocalPlayer()) {
        gameLocal->PlayerFade(Colour(*color, 1.0f), Milliseconds(time));
    }
}

void vxThread::Event_FadeTo(vxVec3* color, float alpha, float time) {
    if (gameLocal->LocalPlayer()) {
        gameLocal->PlayerFade(Colour(*color, alpha), Milliseconds(time));
    }
}

void vxThread::Event_StartMusic(const char* name) { gameLocal->PlayLocalShader(name, -1); }
void vxThread::Event_StopMusic() { gameLocal->StopMusic(); }
void vxThread::Event_CacheSoundShader(const char* name) { gameLocal->CacheSoundShader(name); }

void vxThread::Event_SetShaderParm(int parmnum, float value) {
    // The cast makes a negative index fail too. Error does not return, so the write below stays
    // within the array.
    if (static_cast<unsigned int>(parmnum) >= MAX_GLOBAL_SHADER_PARMS) {
        Error("shader parm index (%d) out of range", parmnum);
    }
    // On the system object this sets a parameter of the whole game, not of one entity, and it
    // keeps its value until it is set again.
    gameLocal->globalShaderParms[parmnum] = value;
}

void vxThread::Event_DebugLine(vxVec3* color, vxVec3* start, vxVec3* end, float lifetime) {
    // The debug shapes share this form: a three-part colour with alpha 0, and a lifetime given in
    // seconds and passed on in milliseconds.
    gameLocal->DebugLine(Colour(*color, 0.0f), *start, *end, Milliseconds(lifetime), false);
}

void vxThread::Event_DebugArrow(vxVec3* color, vxVec3* start, vxVec3* end, int size, float lifetime) {
    gameLocal->DebugArrow(Colour(*color, 0.0f), *start, *end, size, Milliseconds(lifetime));
}

void vxThread::Event_DebugCircle(vxVec3* color, vxVec3* origin, vxVec3* dir, float radius, int numSteps,
                                 float lifetime) {
    // numSteps is passed on as the script gave it, and only the colour and the lifetime are
    // converted.
    gameLocal->DebugCircle(Colour(*color, 0.0f), *origin, *dir, radius, numSteps, Milliseconds(lifetime), false);
}

void vxThread::Event_DebugBounds(vxVec3* color, vxVec3* mins, vxVec3* maxs, float lifetime) {
    gameLocal->DebugBounds(Colour(*color, 0.0f), *mins, *maxs, zeroVec3, Milliseconds(lifetime));
}

void vxThread::Event_DrawText(const char* text, vxVec3* origin, float scale, vxVec3* color, int align, float lifetime) {
    vxAngles view;
    // The text is turned to the local player's view, so without a player or view angles there is
    // no direction to draw it in. The player test comes first and spares the second call.
    if (!gameLocal->LocalPlayer() || !gameLocal->PlayerViewAngles(view)) {
        return;
    }
    // The axis is taken once, at the time of the call; text with a long lifetime does not turn
    // with the player afterwards.
    gameLocal->DrawText(text, *origin, scale, Colour(*color, 0.0f), view.ToMat3(), align, Milliseconds(lifetime),
                        false);
}
