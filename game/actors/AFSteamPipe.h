// vxAFEntity_SteamPipe: an articulated pipe whose outlet body is pushed about by a jittering steam
// force every frame, optionally carrying a steam model at the outlet.
#ifndef VX_GAME_ACTORS_AFSTEAMPIPE_H
#define VX_GAME_ACTORS_AFSTEAMPIPE_H

#include "game/actors/AFEntity.h"
#include "game/physics/Force_Constant.h"

class vxAFEntity_SteamPipe : public vxAFEntity_Base {
public:
    CLASS_PROTOTYPE(vxAFEntity_SteamPipe);

    vxAFEntity_SteamPipe();
    ~vxAFEntity_SteamPipe() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;

    int SteamBody() const { return steamBody; }
    float SteamForce() const { return steamForce; }
    float SteamUpForce() const { return steamUpForce; }
    const vxForce_Constant& Force() const { return force; }
    int SteamModelDefHandle() const { return steamModelDefHandle; }
    const renderEntity_t& SteamRenderEntity() const { return steamRenderEntity; }

private:
    // Everything the class sets up from its keys; a restore runs it again.
    void SetUpPipe();
    void InitSteamRenderEntity();

    int steamBody;
    float steamForce;
    float steamUpForce;
    vxForce_Constant force;
    renderEntity_t steamRenderEntity;
    int steamModelDefHandle;
};

#endif
