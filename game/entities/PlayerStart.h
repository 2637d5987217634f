// The small map classes that need little of their own: a plain spawnable entity, the player
// start (spawn point and teleport destination), the activator that touches triggers at its own
// position, and the path corner, a node of monster and script paths. Their records, with every
// other map class of the miscellaneous family, are declared in Misc.cpp in registration order.
#ifndef VX_GAME_ENTITIES_PLAYERSTART_H
#define VX_GAME_ENTITIES_PLAYERSTART_H

#include "game/entities/Entity.h"

class vxPlayer;

extern const vxEventDef EV_TeleportStage;

class vxSpawnableEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxSpawnableEntity);
};

class vxPlayerStart : public vxEntity {
public:
    CLASS_PROTOTYPE(vxPlayerStart);

    // The network event that teleports a player on the clients.
    enum { EVENT_TELEPORTPLAYER = EVENT_MAXEVENTS, EVENT_MAXEVENTS };

    vxPlayerStart();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    bool ClientReceiveEvent(int event, int time, const vxBitMsg& msg) override;

    void TeleportPlayer(vxPlayer* player);
    int TeleportStage() const { return teleportStage; }

    void Event_Activate(vxEntity* activator);
    void Event_TeleportStage(vxEntity* player);

private:
    int teleportStage;
};

class vxActivator : public vxEntity {
public:
    CLASS_PROTOTYPE(vxActivator);

    vxActivator();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    void Think() override;

    void Event_Activate(vxEntity* activator);

private:
    bool stayOn;
};

class vxPathCorner : public vxEntity {
public:
    CLASS_PROTOTYPE(vxPathCorner);

    // A random path-corner target of source other than ignore; null without one.
    static vxPathCorner* RandomPath(const vxEntity* source, const vxEntity* ignore);
    // The red boxes of "ai_showPaths", for one frame.
    static void DrawDebugInfo();

    void Event_RandomPath();
};

#endif
