// vxBotSquad, a map entity whose targets are bots that fight together: it holds the member list,
// passes "activate" on to them and, when one leaves, asks the rest to say the mate-down hint.
#ifndef VX_GAME_AI_BOTSQUAD_H
#define VX_GAME_AI_BOTSQUAD_H

#include "game/entities/Entity.h"

extern const vxEventDef EV_BotSquad_FindMembers;

class vxBotSquad : public vxEntity {
public:
    CLASS_PROTOTYPE(vxBotSquad);

    vxBotSquad();
    ~vxBotSquad() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // Appends every bot among the targets; a bot that already has a squad is the game error
    // that ends the map. The list is not cleared first.
    void FindMembers();
    // Drops the bot (searched from the back) and gives the survivors the mate-down hint.
    void RemoveMember(vxEntity* bot);
    // The next live member after the current one, walking from the last to the first, never the
    // skipped one; without a current member the first such. No wrap-around.
    vxEntity* GetNextMember(const vxEntity* current, const vxEntity* skip) const;

    int NumMembers() const { return members.Num(); }
    vxEntity* Member(int index) const { return members[index].GetEntity(); }

private:
    void Event_FindMembers();
    void Event_Activate(vxEntity* activator);

    vxList<vxEntityPtr<vxEntity>> members;
};

#endif
