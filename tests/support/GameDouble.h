// A game that answers every slot with nothing: test doubles of the game derive from it and
// override the slots their tests watch.
#ifndef VX_TESTS_SUPPORT_GAMEDOUBLE_H
#define VX_TESTS_SUPPORT_GAMEDOUBLE_H

#include "game/Game.h"

// Lets code that drives a game run with no game behind it, on the server's side and the client's.
// There are no fields, so the calls need no order, and StartMap or AdmitClient changes nothing
// that a later call reports. Pointer results are null, so the driver has to cope with a missing
// menu or dictionary unless the fake supplies one.
class vxGameDouble : public vxGame {
public:
    void InitGame() override {}
    void ShutdownGame() override {}
    void SetLocalClientNumber(int) override {}
    const vxDict* StoreClientUserInfo(int, const vxDict&, bool, bool) override { return nullptr; }
    const vxDict* GetClientUserInfo(int) override { return nullptr; }
    void LimitUserInfoChanges() override {}
    void StoreServerInfo(const vxDict&) override {}
    const vxDict* GetClientPersistentDict(int) override { return nullptr; }
    void StoreClientPersistentDict(int, const vxDict&) override {}
    void StartMap(const char*, vxRenderWorld*, vxSoundWorld*, bool, bool, int) override {}
    bool InitFromSaveGame(const char*, vxRenderWorld*, vxSoundWorld*, vxFile*) override { return false; }
    // Writes no bytes although CanSaveGame says yes, so a save holds only what its caller wrote.
    void WriteSaveGame(vxFile*) override {}
    bool CanSaveGame() override { return true; }
    void EndMap() override {}
    void PrecacheDictMedia(const vxDict*) override {}
    void SpawnPlayer(int) override {}
    vxGameReturn AdvanceFrame(const vxUsercmd*) override { return vxGameReturn{}; }
    bool DrawClientView(int) override { return false; }
    // The menu pointer isn't written; the caller has ESC_MAIN alone to go by.
    int HandleEscapeKey(vxUserInterface**) override { return ESC_MAIN; }
    vxUserInterface* GetMultiplayerMenu() override { return nullptr; }
    void HandleMenuCommand(const char*) override {}
    void RendererEntityHook(int) override {}
    int AdmitClient(int, const char*, const char*, const char*, char reason[MAX_GAME_COMMAND_TEXT]) override {
        // Cleared even though the client is let in, so a caller that prints the reason finds a
        // valid string.
        reason[0] = '\0';
        return ALLOW_YES;
    }
    void ServerClientConnect(int, const char*) override {}
    void BeginClient(int) override {}
    void DropClient(int) override {}
    void WriteClientStartMessages(int) override {}
    void WriteClientSnapshot(int, int, vxBitMsg&, unsigned char*, int) override {}
    bool AcknowledgeSnapshot(int, int) override { return false; }
    void ProcessClientMessage(int, const vxBitMsg&) override {}
    void ClientReadSnapshot(int, int, int, int, int, int, const vxBitMsg&) override {}
    bool ClientAcknowledgeSnapshot(int, int) override { return false; }
    void ProcessServerMessage(int, const vxBitMsg&) override {}
    vxGameReturn PredictClientFrame(int, const vxUsercmd*, bool) override { return vxGameReturn{}; }
    void RendererViewHook(int) override {}
    int GetGameTime(int) override { return 0; }
    void CopyCommandText(const char*, const char*, char buffer[MAX_GAME_COMMAND_TEXT]) override { buffer[0] = '\0'; }
    void FormatClientScore(int, char* buffer, int bufferSize) override {
        // With a size of 0 not even the terminator fits.
        if (bufferSize > 0) {
            buffer[0] = '\0';
        }
    }
    void ChangeClientTeam(int, int) override {}
    // False comes with the reply buffer untouched, so its text can't be relied on.
    bool HandleDownloadRequest(const char*, const char*, const char*, char[MAX_GAME_COMMAND_TEXT]) override {
        return false;
    }
    void PlayInOwnSoundWorld(const char*) override {}
};

#endif
