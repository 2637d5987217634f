// Item pickups, powerups, the health pool, objectives, the PDAs and media handed out, checkpoints,
// secrets and score.
#include <algorithm>
#include <cstdint>

#include "core/lib/BitMsg.h"
#include "core/lib/LangDict.h"
#include "framework/Common.h"
#include "framework/decls/DeclPDA.h"
#include "game/SysCvar.h"
#include "game/gamesys/GameTime.h"
#include "game/items/Item.h"
#include "game/network/NetEventQueue.h"
#include "game/player/Player.h"
#include "renderer/RenderWorld.h"
#include "ui/UserInterface.h"

namespace {

const int SOUND_CHANNEL_ANY = 0;
const int SOUND_CHANNEL_ITEM = 7;
const int SOUND_CHANNEL_POWERUP = 10;
// After a weapon pickup, items that carry a weapon are refused for this many milliseconds of game
// time: one taken at 10000 holds back the next until 10500. Other items are not delayed.
const int WEAPON_PICKUP_DELAY = 500;
// With HEALTH_PULSE_STEP this sets how fast the pool flows into health: a pool of 100 needs 20
// pulses, at least 6660 ms. The test against the clock is a strict "later than", so a pulse comes
// on the first frame after the interval.
const int HEALTH_PULSE_INTERVAL = 333;
const float HEALTH_PULSE_STEP = 5.0f;
const int POINTS_PER_LIFE = 10000;
const float INFO_SECONDS = 6.0f;
// Gifts while a map loads stay silent.
const int SILENT_FRAMES = 10;

bool ListHas(const vxList<vxStr>& list, const char* name) {
    for (int i = 0; i < list.Num(); i++) {
        if (list[i] == name) {
            return true;
        }
    }
    return false;
}

// Appending only what is missing keeps the order of first receipt. That order matters for the
// PDAs, where a restore gives the e-mails to entry 0.
void AppendUnique(vxList<vxStr>& list, const char* name) {
    if (!ListHas(list, name)) {
        list.Append(name);
    }
}

// Only text that begins with "#str_" is looked up; other text, or any text while there is no
// language dictionary, comes back as the same pointer and so lives no longer than the argument.
const char* Translated(const char* text) {
    vxLangDict* strings = common ? common->GetLanguageDict() : nullptr;
    if (strings && vxStr::CompareN(text, "#str_", 5) == 0) {
        return strings->GetString(text);
    }
    return text;
}

// The distance step of the n-th weapon laid out by SpawnAllWeapons: 0, 0, 1, 1, -1, -1, 2, 2, ...
int WeaponRowDistance(int n) {
    // Two successive weapons share a distance because the caller puts them on alternate sides with
    // n % 2. Odd pairs step to the positive side and even ones to the negative: n = 6 is pair 3
    // and gives 2, n = 8 is pair 4 and gives -2.
    const int pair = n / 2;
    if (pair == 0) {
        return 0;
    }
    return pair % 2 ? (pair + 1) / 2 : -(pair / 2);
}

}  // namespace

// True means at least one attribute was accepted. Score, extra lives and the pickup notice depend
// on that, while the weapon's HUD pulse does not.
bool vxPlayer::GiveItem(vxItem* item) {
    if (!item || (gameLocal->isMultiplayer && spectating)) {
        return false;
    }
    const vxKeyValue* weaponKey = item->spawnArgs.MatchPrefix("inv_weapon");
    if (weaponKey && gameLocal->time < inventory.nextWeaponPickupTime) {
        return false;
    }
    // Remembered so that a notice queued while the attributes are given takes the place of the
    // general one below; otherwise the player would see two for one item.
    const int noticesBefore = inventory.pickupNotices.Num();
    bool gave = false;
    vxDict attributes;
    item->GetAttributes(attributes);
    // The loop goes on after a refusal as well as after a success, so an item with a weapon and
    // ammunition can still give the ammunition when the weapon is turned down.
    for (int i = 0; i < attributes.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = attributes.GetKeyVal(i);
        // Give refuses everything to a dead player.
        if (Give(kv->GetKey().c_str(), kv->GetValue().c_str())) {
            gave = true;
        }
    }
    if (weaponKey) {
        const vxStr weaponName = weaponKey->GetValue();
        if (gave) {
            AddWeaponToSlotByName(weaponName.c_str(), inventory.weaponPulse);
            inventory.nextWeaponPickupTime = gameLocal->time + WEAPON_PICKUP_DELAY;
        }
        // A weapon already owned still shows on the HUD; the slotting finds it slotted.
        if (hud) {
            AddWeaponToSlotByName(weaponName.c_str(), inventory.weaponPulse);
            // The delay starts here even when nothing was accepted. Without it, a player standing
            // on a weapon he cannot take would pulse the HUD at every touch; with it, the early
            // test above returns first for the next 500 ms.
            inventory.nextWeaponPickupTime = gameLocal->time + WEAPON_PICKUP_DELAY;
            RefreshHudWeapons(false);
            hud->HandleNamedEvent("weaponPulse");
        }
    }
    if (!gave) {
        return false;
    }
    const int points = item->spawnArgs.GetInt("score", "0");
    if (points > 0) {
        // The result is the number of lives the new points earned, which is zero unless the score
        // passed a multiple of POINTS_PER_LIFE.
        const int lives = AddToScore(points);
        if (lives > 0) {
            GiveExtraLives(lives);
        }
    }
    if (inventory.pickupNotices.Num() == noticesBefore) {
        inventory.AddPickupNotice(item->spawnArgs.GetString("inv_name"), item->spawnArgs.GetString("inv_icon"), this);
    }
    return true;
}

// Nothing enters the inventory here. An entity of the class is spawned with this player's name
// under "owner", and the HUD event follows whatever the spawn came to.
void vxPlayer::GiveItemByClass(const char* className) {
    vxDict args;
    args.Set("classname", className);
    args.Set("owner", name.c_str());
    gameLocal->SpawnEntityFromDict(args);
    if (hud) {
        hud->HandleNamedEvent("itemPickup");
    }
}

// Walks the keys def_weapon0 up to MAX_WEAPONS - 1 and skips empty ones and those without an
// entity definition. The counter moves only when an item was really spawned, so a skipped or
// failed weapon leaves no gap in the layout.
void vxPlayer::SpawnAllWeapons() {
    int spawned = 0;
    char key[32];
    for (int i = 0; i < MAX_WEAPONS; i++) {
        vxStr::snPrintf(key, sizeof(key), "def_weapon%d", i);
        const char* weaponName = spawnArgs.GetString(key);
        if (!weaponName[0] || !gameLocal->FindEntityDefDict(weaponName, false)) {
            continue;
        }
        if (SpawnItemInFront(weaponName, WeaponRowDistance(spawned), spawned % 2)) {
            spawned++;
        }
    }
}

// Gives -1 for a null item and for one without a key that starts with "inv_weapon".
int vxPlayer::WeaponIndexForItem(const vxEntity* item) const {
    const vxKeyValue* weaponKey = item ? item->spawnArgs.MatchPrefix("inv_weapon") : nullptr;
    return weaponKey ? SlotForWeaponName(weaponKey->GetValue().c_str()) : -1;
}

bool vxPlayer::GiveInventoryItem(const vxDict* item) {
    if (!item || (gameLocal->isMultiplayer && spectating)) {
        return false;
    }
    // The list owns this heap copy and the caller keeps its own dictionary. RemoveInventoryItem is
    // the counterpart that frees it. Nothing checks for duplicates, so the same item given twice
    // is held twice.
    inventory.items.Append(new vxDict(*item));
    vxPickupNotice notice;
    notice.name = Translated(item->GetString("inv_name"));
    notice.icon = item->GetString("inv_icon");
    inventory.pickupNotices.Append(notice);
    if (hud) {
        hud->SetStateString("itemicon", notice.icon.c_str());
        hud->HandleNamedEvent("invPickup");
    }
    return true;
}

// The first match wins and case is ignored. Items without an "inv_name" are passed over, so an
// empty name finds nothing. The result still belongs to the inventory and must not be used after
// RemoveInventoryItem has freed it.
const vxDict* vxPlayer::FindInventoryItem(const char* itemName) const {
    for (int i = 0; i < inventory.items.Num(); i++) {
        const char* held = inventory.items[i]->GetString("inv_name");
        if (held[0] && vxStr::CompareNoCase(held, itemName) == 0) {
            return inventory.items[i];
        }
    }
    return nullptr;
}

// Only a dictionary of our own list is freed: anything else has another owner.
void vxPlayer::RemoveInventoryItem(const vxDict* item) {
    for (int i = 0; i < inventory.items.Num(); i++) {
        // Compared by address, not by content: a copy with equal keys does not match. The entry
        // leaves the list before the delete, so the list never holds a freed pointer.
        if (inventory.items[i] == item) {
            inventory.items.RemoveIndex(i);
            delete item;
            return;
        }
    }
}

void vxPlayer::RemoveInventoryItemByName(const char* itemName) {
    if (const vxDict* item = FindInventoryItem(itemName)) {
        RemoveInventoryItem(item);
    }
}

bool vxPlayer::GivePowerUp(int powerup, int time) {
    // The cast turns a negative number into a very large one (-1 becomes 4294967295), so one
    // comparison covers both ends. It has to come before the number is used as a shift or an
    // index.
    if (static_cast<unsigned>(powerup) >= MAX_POWERUPS) {
        gameLocal->PrintWarning("Player given power up %i\n which is out of range", powerup);
        return false;
    }
    if (gameLocal->isServer) {
        SendPowerUpEvent(powerup, true);
    }
    if (powerup == POWERUP_MEGAHEALTH) {
        PlaySoundByKey("snd_megahealth", SOUND_CHANNEL_ANY, 0, false, nullptr);
        if (const vxDict* def = gameLocal->FindEntityDefDict("powerup_megahealth", false)) {
            // Health is set to the definition's value, not raised by it. Without the definition it
            // stays as it was.
            health = def->GetInt("inv_health", "0");
        }
    } else {
        inventory.GivePowerUp(this, powerup, time);
        ApplyPowerUpEffects(powerup);
    }
    if (hud) {
        hud->HandleNamedEvent("itemPickup");
    }
    return true;
}

// Holds only what is seen and heard, plus the adrenaline spawn key; the active bit and the end
// time are kept in the inventory. The body's skin is not changed here: UpdatePowerUps sees the new
// powerUpSkin and puts it on.
void vxPlayer::ApplyPowerUpEffects(int powerup) {
    switch (powerup) {
        case POWERUP_FRENZY: PlaySoundByKey("snd_frenzy_third", SOUND_CHANNEL_POWERUP, 0, false, nullptr); break;
        case POWERUP_INVISIBILITY:
            if (const char* skinName = spawnArgs.GetString("skin_invisibility", nullptr)) {
                powerUpSkin = declManager->FindSkin(skinName);
            }
            // A negative handle means there is no model in the render world, hence no decals to
            // take off.
            if (gameRenderWorld && modelDefHandle >= 0) {
                gameRenderWorld->RemoveDecals(modelDefHandle);
            }
            // The weapon is a separate entity that the body's skin change does not reach. It is
            // told after powerUpSkin has been set, so it can find the new skin.
            if (vxWeapon* ent = weapon.GetEntity()) {
                ent->UpdateSkin();
            }
            PlaySoundByKey("snd_invisibility", SOUND_CHANNEL_ANY, 0, false, nullptr);
            break;
        case POWERUP_ADRENALINE:
            if (gameLocal->FindEntityDefDict("powerup_adrenaline", false)) {
                spawnArgs.Set("charge_amount", "2");
            }
            break;
        default: break;
    }
}

// The event holds the number in 16 bits and then one bit, 1 for given and 0 for cleared. The
// receiving side has to read them in this order and with these widths.
void vxPlayer::SendPowerUpEvent(int powerup, bool given) const {
    byte buffer[MAX_EVENT_PARAM_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteShort(powerup);
    msg.WriteBits(given ? 1 : 0, 1);
    ServerSendEvent(EVENT_POWERUP, &msg, false, -1);
}

// A client's powerup event carries any 16-bit number: out of range it changes nothing.
void vxPlayer::ClearPowerUp(int powerup) {
    if (static_cast<unsigned>(powerup) >= MAX_POWERUPS) {
        gameLocal->PrintWarning("Player given power up %i\n which is out of range", powerup);
        return;
    }
    if (gameLocal->isServer) {
        SendPowerUpEvent(powerup, false);
    }
    // Each powerup owns one bit: number 2 has the mask 4, and the complement leaves the others
    // alone.
    inventory.powerUpBits &= ~(1 << powerup);
    inventory.powerUpEndTime[powerup] = 0;
    powerUpSkin = nullptr;
    if (powerup == POWERUP_FRENZY) {
        StopSound(SOUND_CHANNEL_POWERUP, false);
    } else if (powerup == POWERUP_INVISIBILITY) {
        if (vxWeapon* ent = weapon.GetEntity()) {
            ent->UpdateSkin();
        }
    }
}

// Active powerups go through ClearPowerUp one by one, so that sounds stop, the weapon updates its
// skin and a server sends its events. The inventory's own reset comes last because the loop goes
// by the inventory's active bits.
void vxPlayer::ClearPowerUps() {
    for (int i = 0; i < MAX_POWERUPS; i++) {
        if (PowerUpActive(i)) {
            ClearPowerUp(i);
        }
    }
    inventory.ClearPowerUps();
}

bool vxPlayer::PowerUpActive(int powerup) const {
    return static_cast<unsigned>(powerup) < MAX_POWERUPS && (inventory.powerUpBits & (1 << powerup)) != 0;
}

void vxPlayer::UpdatePowerUps() {
    // A client does not end powerups by its own clock; it keeps them until told to clear them.
    // Elsewhere a powerup ends on the first frame whose time has reached its end time.
    if (!gameLocal->isClient) {
        for (int i = 0; i < MAX_POWERUPS; i++) {
            if (PowerUpActive(i) && inventory.powerUpEndTime[i] <= gameLocal->time) {
                ClearPowerUp(i);
            }
        }
    }
    // The powerup's skin goes before the player's own. The comparison keeps SetSkin from being
    // called every frame, and a player without health keeps the skin he has.
    if (health > 0) {
        const vxDeclSkin* wanted = powerUpSkin ? powerUpSkin : skin;
        if (renderEntity.customSkin != wanted) {
            SetSkin(wanted);
        }
    }
    const bool dead = aiDead && *aiDead;
    if (healthPool != 0.0f && gameLocal->time > nextHealthPulseTime && !dead && health > 0) {
        DrainHealthPool();
    }
    // Only skill 3 wears health down, and never below the limit: with health 27, an amount of 5
    // and a limit of 25, the result is 25 and not 22. Health already at or under the limit is left
    // alone.
    if (!gameLocal->inCinematic && influenceLevel == 0 && g_skill.GetInteger() == 3) {
        const int limit = g_healthTakeLimit.GetInteger();
        if (gameLocal->time > nextHealthTakeTime && !dead && health > limit) {
            health = std::max(health - g_healthTakeAmt.GetInteger(), limit);
            // The setting is in seconds. The saturating product keeps a huge value from wrapping
            // round to a negative delay.
            nextHealthTakeTime =
                vxGameTime::TimeAfterMs(gameLocal->time, vxSaturatingInt::Mul(g_healthTakeTime.GetInteger(), 1000));
            healthTake = true;
        }
    }
}

// At most five points a pulse. A pool below one point would give nothing for ever, pulsing the
// HUD every 333 ms: it is dropped.
void vxPlayer::DrainHealthPool() {
    // The fraction is cut off, so health grows by whole points: a pool of 12.5 gives 5, 5 and 2,
    // and the remaining 0.5 is dropped at the next pulse.
    const int amount = static_cast<int>(std::min(healthPool, HEALTH_PULSE_STEP));
    if (amount < 1) {
        healthPool = 0.0f;
        return;
    }
    health += amount;
    // Going over the maximum empties the pool too: 98 + 5 with a maximum of 100 stops at 100, and
    // nothing waits to heal later damage.
    if (health > inventory.maxHealth) {
        health = inventory.maxHealth;
        healthPool = 0.0f;
    } else {
        healthPool -= static_cast<float>(amount);
    }
    nextHealthPulseTime = gameLocal->time + HEALTH_PULSE_INTERVAL;
    healthPulse = true;
}

// More than a query: in multiplayer, except on a client, each call also keeps the health pool in
// step with megahealth, filling it again once it is empty and emptying it when the powerup is not
// active. Kinds outside 0 to 3 give the neutral factor 1.
float vxPlayer::PowerUpModifier(int kind) {
    if (gameLocal->isMultiplayer && !gameLocal->isClient) {
        if (PowerUpActive(POWERUP_MEGAHEALTH)) {
            if (healthPool <= 0.0f) {
                GiveHealthPool(100.0f);
            }
        } else {
            healthPool = 0.0f;
        }
    }
    if (!PowerUpActive(POWERUP_FRENZY)) {
        return 1.0f;
    }
    static const float frenzyFactors[4] = {1.7f, 2.0f, 30.0f, 2.0f};
    return kind >= 0 && kind < 4 ? frenzyFactors[kind] : 1.0f;
}

void vxPlayer::GiveHealthPool(float amount) {
    if (aiDead && *aiDead) {
        return;
    }
    if (health > 0) {
        // The pool never promises more than is missing: health 80 of 100, a pool of 10 and a gift
        // of 50 leave 20, not 60. Setting the pulse time to now lets the first pulse come as soon
        // as the clock moves on.
        healthPool = std::min(healthPool + amount, static_cast<float>(inventory.maxHealth - health));
        nextHealthPulseTime = gameLocal->time;
    }
}

// The same title may be added twice; CompleteObjective then takes off only the first of the two.
void vxPlayer::AddObjective(const char* title, const char* text, const char* screenshot) {
    vxObjectiveInfo objective;
    objective.title = title;
    objective.text = text;
    objective.screenshot = screenshot;
    inventory.objectives.Append(objective);
    objectiveUp = true;
    if (hud) {
        // The GUI's objective window takes the event twice.
        hud->HandleNamedEvent("newObjective");
        hud->HandleNamedEvent("newObjective");
    }
}

// Titles match without regard to case. An unknown title removes nothing, yet the HUD is still told
// of a completion.
void vxPlayer::CompleteObjective(const char* title) {
    for (int i = 0; i < inventory.objectives.Num(); i++) {
        if (vxStr::CompareNoCase(inventory.objectives[i].title.c_str(), title) == 0) {
            inventory.objectives.RemoveIndex(i);
            break;
        }
    }
    objectiveUp = true;
    if (hud) {
        hud->HandleNamedEvent("newObjectiveComplete");
        hud->HandleNamedEvent("newObjectiveComplete");
    }
}

void vxPlayer::UpdateObjectiveInfo() {
    if (!pdaGui) {
        return;
    }
    // The list is written afresh over these flags, so a completed objective does not stay marked.
    // GUI keys count from 1: entry 0 fills objective1, objectivetitle1, objectivetext1 and
    // objectiveshot1.
    pdaGui->SetStateString("objective1", "");
    pdaGui->SetStateString("objective2", "");
    pdaGui->SetStateString("objective3", "");
    char key[48];
    for (int i = 0; i < inventory.objectives.Num(); i++) {
        const vxObjectiveInfo& objective = inventory.objectives[i];
        vxStr::snPrintf(key, sizeof(key), "objective%i", i + 1);
        pdaGui->SetStateString(key, "1");
        vxStr::snPrintf(key, sizeof(key), "objectivetitle%i", i + 1);
        pdaGui->SetStateString(key, objective.title.c_str());
        vxStr::snPrintf(key, sizeof(key), "objectivetext%i", i + 1);
        pdaGui->SetStateString(key, objective.text.c_str());
        vxStr::snPrintf(key, sizeof(key), "objectiveshot%i", i + 1);
        pdaGui->SetStateString(key, objective.screenshot.c_str());
    }
    pdaGui->StateChanged(gameLocal->time);
}

// Inventory first, display second: the security name, the PDA and its videos are recorded in any
// case, while the HUD and the opening of the PDA are skipped in the first frames. Without a name
// the "personal" PDA is given.
void vxPlayer::GivePDA(const char* pdaName, vxDict* item) {
    if (gameLocal->isMultiplayer && spectating) {
        return;
    }
    if (item) {
        AppendUnique(inventory.pdaSecurity, item->GetString("inv_name"));
    }
    if (!pdaName || !pdaName[0]) {
        pdaName = "personal";
    }
    const vxDeclPDA* pda = static_cast<const vxDeclPDA*>(declManager->FindType(DECL_PDA, pdaName, true));
    AppendUnique(inventory.pdas, pdaName);
    const int numVideos = pda ? pda->GetNumVideos() : 0;
    for (int i = 0; i < numVideos; i++) {
        if (const vxDeclVideo* video = pda->GetVideoByIndex(i)) {
            AppendUnique(inventory.videos, video->GetName());
        }
    }
    if (gameLocal->frameNum <= SILENT_FRAMES) {
        return;
    }
    if (hud && pda) {
        vxStr text = pda->GetPdaName();
        text.RemoveColors();
        hud->SetStateString("pda", "1");
        hud->SetStateString("pda_text", text.c_str());
        hud->SetStateString("pda_security", pda->GetSecurity()[0] ? "1" : "0");
        hud->HandleNamedEvent("pdaPickup");
    }
    // True for the first PDA, and also when that same one is given again, since the list does not
    // grow then. E-mails are added to the declaration itself, so what it gained before is taken
    // off here.
    if (inventory.pdas.Num() == 1) {
        if (const vxDeclPDA* mainPda = GetPDA()) {
            mainPda->RemoveAddedEmailsAndVideos();
        }
        if (!pdaOpen) {
            TogglePDA();
        }
        if (pdaGui) {
            pdaGui->HandleNamedEvent("showPDATip");
        }
    } else if (numVideos > 0 && hud) {
        hud->HandleNamedEvent("videoPickup");
    }
}

void vxPlayer::GiveVideo(const char* videoName, vxDict* item) {
    if (!videoName || !videoName[0]) {
        return;
    }
    // A video already held is not listed twice, but its notice and the HUD event still come.
    AppendUnique(inventory.videos, videoName);
    if (item) {
        vxPickupNotice notice;
        notice.name = item->GetString("inv_name");
        notice.icon = item->GetString("inv_icon");
        inventory.pickupNotices.Append(notice);
    }
    if (hud) {
        hud->HandleNamedEvent("videoPickup");
    }
}

// Without a PDA the e-mail is still recorded: the first PDA given later lists it on restore.
void vxPlayer::GiveEmail(const char* emailName) {
    if (!emailName || !emailName[0]) {
        return;
    }
    // The inventory's list is what survives in a save, and a restore feeds it back to the PDA;
    // AddEmail below changes the declaration for the running game.
    AppendUnique(inventory.emails, emailName);
    if (const vxDeclPDA* pda = GetPDA()) {
        pda->AddEmail(emailName);
    }
    if (hud) {
        hud->HandleNamedEvent("emailPickup");
    }
}

void vxPlayer::GiveSecurity(const char* security) {
    if (const vxDeclPDA* pda = GetPDA()) {
        pda->SetSecurity(security ? security : "");
    }
    if (hud) {
        hud->SetStateString("pda_security", "1");
        hud->HandleNamedEvent("securityPickup");
    }
}

void vxPlayer::ReachCheckpoint(vxEntity* checkpoint, bool useMyOrigin) {
    // Only the latest checkpoint's number is kept. Touching it again does nothing, but an earlier
    // one counts anew once another has been reached in between.
    if (!checkpoint || checkpoint->entityNumber == checkpointNumber) {
        return;
    }
    checkpointNumber = checkpoint->entityNumber;
    const vxPhysics* checkpointPhysics = checkpoint->PhysicsObject();
    // With useMyOrigin the position is the checkpoint's own. Otherwise, or when the checkpoint has
    // no physics, it is where the player stands now. The camera is copied at the same moment, so
    // the two belong together.
    checkpointOrigin = useMyOrigin && checkpointPhysics ? checkpointPhysics->GetOrigin() : physics.GetOrigin();
    checkpointCamera.lockedY = cameraLockedY;
    checkpointCamera.lockedZ = cameraLockedZ;
    checkpointCamera.lockedYpos = cameraLockedYpos;
    checkpointCamera.lockedZpos = cameraLockedZpos;
    checkpointCamera.dist = cameraDist;
    checkpointCamera.height = cameraHeight;
    if (hud) {
        ShowInfo("Checkpoint!", INFO_SECONDS);
    }
    PlaySoundByKey("snd_checkPoint", SOUND_CHANNEL_ITEM, 0, false, nullptr);
}

// Callers pass a count above zero: the message and the sound come whatever the number is.
void vxPlayer::GiveExtraLives(int count) {
    numLives += count;
    if (hud) {
        ShowInfo("Extra Life!", INFO_SECONDS);
    }
    PlaySoundByKey("snd_extraLife", SOUND_CHANNEL_ITEM, 0, false, nullptr);
}

void vxPlayer::AddPoints(int points) {
    if (points <= 0) {
        return;
    }
    const int lives = AddToScore(points);
    if (lives > 0) {
        GiveExtraLives(lives);
    }
}

// Map data can hand out any number of points: the score stops at the largest one.
int vxPlayer::AddToScore(int points) {
    const int oldScore = score;
    // The sum is made in 64 bits because an int would overflow before the limit could be applied.
    // Lives are the difference in whole ten thousands: 9500 plus 11000 is 20500, which earns 2 - 0
    // = 2.
    score = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(score) + points, INT32_MAX));
    return score / POINTS_PER_LIFE - oldScore / POINTS_PER_LIFE;
}

void vxPlayer::FoundSecret() {
    gameLocal->numSecretsFound++;
    if (hud) {
        ShowInfo("Secret Found!", INFO_SECONDS);
    }
}
