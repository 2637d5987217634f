// The PDA: opening and closing it, its screens of the collected PDAs with their security,
// videos, audio logs and e-mails, and the commands its GUI scripts run.
#include <algorithm>

#include "core/lib/LangDict.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/decls/DeclPDA.h"
#include "game/SysCvar.h"
#include "game/player/Player.h"
#include "ui/UserInterface.h"

namespace {

const int SOUND_CHANNEL_PDA = 9;
const int MAX_PDA_ENTRIES = 64;
const int MAX_PDA_LIST_ENTRIES = 128;
// One bit per PDA, in 32-bit words: 128 of them fill four words. A PDA with a higher index is
// neither marked nor reported as viewed.
const int MAX_VIEWED_PDAS = 128;
const int PDA_INVENTORY_LINES = 20;
const int IMPULSE_READY = 17;
const int AUDIO_LOG_TAIL = 150;  // ms after the log's sound before the HUD closes it
const int MAX_GUI_HEALTH = 100;
const int MAX_GUI_DOSE = 10;
const char* const NO_MEDIA_ICON = "sound/vo/video/welcome.tga";
// The order is PDA, video, audio, e-mail, and the code refers to it by plain numbers, so entries
// must not be rearranged.
const char* const PDA_SELECTIONS[4] = {"listPDA_sel_0", "listPDAVideo_sel_0", "listPDAAudio_sel_0",
                                       "listPDAEmail_sel_0"};

// "<prefix><n>" keys without a format call per key.
class vxPdaKey {
public:
    // The prefix is copied into the object, so a temporary string may be passed. A negative length
    // is taken as 0 to keep Of from writing in front of the buffer.
    explicit vxPdaKey(const char* prefix) {
        length = vxStr::snPrintf(text, sizeof(text), "%s", prefix);
        if (length < 0) {
            length = 0;
        }
    }
    // Writes the number over the previous one and returns the shared buffer, so a result is good
    // until the next call on the same object. Two keys needed at once take two objects.
    const char* Of(int n) {
        vxStr::snPrintf(text + length, static_cast<int>(sizeof(text)) - length, "%i", n);
        return text;
    }

private:
    char text[96];
    int length;
};

// Blanks the rows so that a shorter list does not leave entries of the previous PDA showing below
// it.
void ClearList(vxUserInterface* gui, const char* prefix, int count) {
    vxPdaKey key(prefix);
    for (int i = 0; i < count; i++) {
        gui->SetStateString(key.Of(i), "");
    }
}

// Without a language dictionary the key itself is returned, so there is still a string to show.
const char* LanguageString(const char* name) {
    vxLangDict* strings = common ? common->GetLanguageDict() : nullptr;
    return strings ? strings->GetString(name) : name;
}

}  // namespace

// The first PDA in the inventory is the personal one, and this returns that one. Null when none is
// carried.
const vxDeclPDA* vxPlayer::GetPDA() const {
    if (!inventory.pdas.Num() || !declManager) {
        return nullptr;
    }
    return static_cast<const vxDeclPDA*>(declManager->FindType(DECL_PDA, inventory.pdas[0].c_str(), true));
}

const vxDeclVideo* vxPlayer::GetVideo(int index) const {
    if (index < 0 || index >= inventory.videos.Num() || !declManager) {
        return nullptr;
    }
    return static_cast<const vxDeclVideo*>(declManager->FindType(DECL_VIDEO, inventory.videos[index].c_str(), false));
}

// The upper part of the index picks the word and the lower five bits the bit: index 37 is word 1,
// bit 5. The unsigned types keep bit 31 from running into the sign.
bool vxPlayer::PdaViewed(int index) const {
    if (index < 0 || index >= MAX_VIEWED_PDAS) {
        return false;
    }
    return (static_cast<unsigned>(inventory.pdasViewed[index >> 5]) & (1u << (index & 31))) != 0;
}

// Closing copies the four selections into the inventory, and opening puts them back, so the player
// returns to the same entries. A player without a PDA gets a tip instead. pdaOpen flips last,
// after either path has finished.
void vxPlayer::TogglePDA() {
    if (!pdaGui) {
        return;
    }
    if (!inventory.pdas.Num()) {
        ShowTip(spawnArgs.GetString("text_infoTitle"), spawnArgs.GetString("text_noPDA"), true);
        return;
    }
    if (pdaOpen) {
        inventory.selPDA = pdaGui->GetStateInt(PDA_SELECTIONS[0], "0");
        inventory.selVideo = pdaGui->GetStateInt(PDA_SELECTIONS[1], "0");
        inventory.selAudio = pdaGui->GetStateInt(PDA_SELECTIONS[2], "0");
        inventory.selEmail = pdaGui->GetStateInt(PDA_SELECTIONS[3], "0");
        pdaGui->Activate(false, gameLocal->time);
    } else {
        // The selections must be in the GUI before UpdatePDAInfo runs, since it reads them from
        // there to decide what to fill in. Activation follows once all the content is in place.
        FillPdaInventory();
        pdaGui->SetStateInt(PDA_SELECTIONS[0], inventory.selPDA);
        pdaGui->SetStateInt(PDA_SELECTIONS[1], inventory.selVideo);
        pdaGui->SetStateInt(PDA_SELECTIONS[2], inventory.selAudio);
        pdaGui->SetStateInt(PDA_SELECTIONS[3], inventory.selEmail);
        UpdatePDAInfo(false);
        UpdateObjectiveInfo();
        pdaGui->Activate(true, gameLocal->time);
        if (hud) {
            hud->HandleNamedEvent("pdaPickupHide");
            hud->HandleNamedEvent("videoPickupHide");
        }
    }
    pdaOpen = !pdaOpen;
}

void vxPlayer::FillPdaInventory() {
    pdaGui->SetStateInt("inv_count", inventory.items.Num());
    vxPdaKey nameKey("inv_name_");
    vxPdaKey iconKey("inv_icon_");
    vxPdaKey textKey("inv_text_");
    vxPdaKey idKey("inv_id_");
    for (int i = 0; i < PDA_INVENTORY_LINES; i++) {
        pdaGui->SetStateString(nameKey.Of(i), "");
        pdaGui->SetStateString(iconKey.Of(i), "");
        pdaGui->SetStateString(textKey.Of(i), "");
    }
    for (int j = 0; j < inventory.items.Num(); j++) {
        const vxDict* item = inventory.items[j];
        if (item->GetInt("inv_pda", "0") != 0) {
            continue;
        }
        pdaGui->SetStateString(nameKey.Of(j), item->GetString("inv_name"));
        pdaGui->SetStateString(iconKey.Of(j), item->GetString("inv_icon"));
        pdaGui->SetStateString(textKey.Of(j), item->GetString("inv_text"));
        const vxKeyValue* id = item->MatchPrefix("inv_id");
        pdaGui->SetStateString(idKey.Of(j), id ? id->GetValue().c_str() : "");
    }
    vxPdaKey weaponKey("weapon");
    vxPdaKey defKey("def_weapon");
    for (int i = 0; i < MAX_WEAPONS; i++) {
        // A weapon shows when its bit is held and the player's definition names something for that
        // slot; a bit without a definition stays hidden.
        const bool owned = (static_cast<unsigned>(inventory.weaponBits) & (1u << i)) != 0;
        pdaGui->SetStateInt(weaponKey.Of(i), owned && spawnArgs.GetString(defKey.Of(i))[0] ? 1 : 0);
    }
}

// Rebuilds all the lists for the selected PDA. With updateSelection, used when another PDA is
// picked, the video, audio and e-mail lists go back to their first row; without it they stay, as
// on reopening. The viewed mark is set first, then old content is cleared, then the rows are
// written.
void vxPlayer::UpdatePDAInfo(bool updateSelection) {
    if (!pdaGui) {
        return;
    }
    int currentPDA = pdaGui->GetStateInt(PDA_SELECTIONS[0], "0");
    if (currentPDA == -1) {
        currentPDA = 0;
    }
    if (updateSelection) {
        pdaGui->SetStateInt(PDA_SELECTIONS[1], 0);
        pdaGui->SetStateInt(PDA_SELECTIONS[3], 0);
        pdaGui->SetStateInt(PDA_SELECTIONS[2], 0);
    }
    const int numPDAs = inventory.pdas.Num();
    // The list shows the newest first, below the personal PDA.
    if (currentPDA > 0) {
        // Turns a list row into an inventory index. With five PDAs, row 1 is index 4, the newest,
        // and row 4 is index 1; row 0 stays the personal one. Row 7 would give -2, which the range
        // test below rejects.
        currentPDA = numPDAs - currentPDA;
    }
    // A selection beyond the list names no PDA: it marks nothing viewed.
    if (currentPDA >= 0 && currentPDA < numPDAs && currentPDA < MAX_VIEWED_PDAS) {
        inventory.pdasViewed[currentPDA >> 5] =
            static_cast<int>(static_cast<unsigned>(inventory.pdasViewed[currentPDA >> 5]) | (1u << (currentPDA & 31)));
    }

    // Forget the media of the PDA shown before, so that a play command cannot start it.
    // FillPdaMedia sets the names again if the new PDA has any.
    pdaAudioName = "";
    pdaVideoName = "";
    pdaVideoWaveName = "";
    ClearList(pdaGui, "listPDA_item_", MAX_PDA_ENTRIES);
    ClearList(pdaGui, "listPDAVideo_item_", MAX_PDA_LIST_ENTRIES);
    ClearList(pdaGui, "listPDAAudio_item_", MAX_PDA_LIST_ENTRIES);
    ClearList(pdaGui, "listPDAEmail_item_", MAX_PDA_LIST_ENTRIES);
    ClearList(pdaGui, "listPDASecurity_item_", MAX_PDA_LIST_ENTRIES);

    vxPdaKey itemKey("listPDA_item_");
    for (int j = 0; j < numPDAs; j++) {
        const vxDeclPDA* pda =
            static_cast<const vxDeclPDA*>(declManager->FindType(DECL_PDA, inventory.pdas[j].c_str(), false));
        if (!pda) {
            continue;
        }
        // The same subtraction undoes itself, taking index 4 of five back to row 1.
        const int listIndex = j == 0 ? 0 : numPDAs - j;
        // PDAs already looked at get the "^8" prefix. The current one was marked viewed just
        // above, so it is excluded by name to keep its plain text.
        if (j != currentPDA && PdaViewed(j)) {
            pdaGui->SetStateString(itemKey.Of(listIndex), FormatTempString("^8%s", pda->GetPdaName()));
        } else {
            pdaGui->SetStateString(itemKey.Of(listIndex), pda->GetPdaName());
        }
        const char* security = pda->GetSecurity();
        // On the personal PDA each further PDA with a clearance overwrites the one before, so the
        // most recently collected clearance remains. For another PDA its own is shown, or the
        // default text when it has none.
        if (j == currentPDA || (currentPDA == 0 && security[0])) {
            pdaGui->SetStateString("PDASecurityClearance", security[0] ? security : LanguageString("#str_00066"));
        }
        if (j == currentPDA) {
            FillPdaMedia(pda, j, updateSelection);
        }
    }
    // A GUI with no selection is given row 0, which agrees with the -1 being treated as the
    // personal PDA above.
    if (pdaGui->GetStateInt(PDA_SELECTIONS[0], "-1") == -1) {
        pdaGui->SetStateInt(PDA_SELECTIONS[0], 0);
    }
    pdaGui->StateChanged(gameLocal->time);
}

// Fills the details of the selected PDA. Index 0, the personal one, shows the player's videos, and
// the others show their audio logs; e-mails are handled for both at the end. The media names
// stored here are what the play commands later use.
void vxPlayer::FillPdaMedia(const vxDeclPDA* pda, int index, bool updateSelection) {
    pdaGui->SetStateString("pda_icon", pda->GetIcon());
    pdaGui->SetStateString("pda_id", pda->GetID());
    pdaGui->SetStateString("pda_title", pda->GetTitle());
    if (index == 0) {
        // pdaOpened lets the event through on the very first showing even without updateSelection;
        // otherwise the GUI would not be told that the personal PDA is active.
        if (updateSelection || !inventory.pdaOpened) {
            pdaGui->HandleNamedEvent("playerPDAActive");
            pdaGui->SetStateString("pda_personal", "1");
            inventory.pdaOpened = true;
        }
        pdaGui->SetStateString("pda_location", hud ? hud->GetStateString("location", "") : "");
        pdaGui->SetStateString("pda_name", ui_name.GetString());
        AddGuiPDAData(DECL_VIDEO, "listPDAVideo", pda, pdaGui);
        const int sel = pdaGui->GetStateInt(PDA_SELECTIONS[1], "0");
        const vxDeclVideo* video = GetVideo(sel);
        if (video) {
            pdaVideoName = video->video;
            pdaVideoWaveName = video->audio;
            pdaGui->SetStateString("PDAVideoTitle", video->displayName.c_str());
            pdaGui->SetStateString("PDAVideoVid", video->video.c_str());
            pdaGui->SetStateString("PDAVideoIcon", video->preview.c_str());
            pdaGui->SetStateString("PDAVideoInfo", video->info.c_str());
        } else {
            pdaGui->SetStateString("PDAVideoVid", NO_MEDIA_ICON);
            pdaGui->SetStateString("PDAVideoIcon", NO_MEDIA_ICON);
            pdaGui->SetStateString("PDAVideoTitle", "");
            pdaGui->SetStateString("PDAVideoInfo", "");
        }
    } else {
        if (updateSelection) {
            pdaGui->HandleNamedEvent("playerPDANotActive");
            pdaGui->SetStateString("pda_personal", "0");
            inventory.pdaOpened = true;
        }
        pdaGui->SetStateString("pda_location", pda->GetPost());
        pdaGui->SetStateString("pda_name", pda->GetFullName());
        const int count = AddGuiPDAData(DECL_AUDIO, "listPDAAudio", pda, pdaGui);
        pdaGui->SetStateInt("audioLogCount", count);
        // Past the end of the list nothing is selected.
        const int sel = pdaGui->GetStateInt(PDA_SELECTIONS[2], "0");
        // The count returned by the list filler bounds the selection, so a row left over from a
        // longer list yields the empty display.
        const vxDeclAudio* audio = sel >= 0 && sel < count ? pda->GetAudioByIndex(sel) : nullptr;
        if (audio) {
            pdaAudioName = audio->audio;
            pdaGui->SetStateString("PDAAudioTitle", audio->displayName.c_str());
            pdaGui->SetStateString("PDAAudioIcon", audio->preview.c_str());
            pdaGui->SetStateString("PDAAudioInfo", audio->info.c_str());
        } else {
            pdaGui->SetStateString("PDAAudioIcon", NO_MEDIA_ICON);
            pdaGui->SetStateString("PDAAudioTitle", "");
            pdaGui->SetStateString("PDAAudioInfo", "");
        }
    }
    const vxDeclEmail* email = nullptr;
    // A PDA without e-mails leaves the pointer null, and the title and text are then blanked below
    // instead of keeping the last message.
    if (pda->GetNumEmails() > 0) {
        const int count = AddGuiPDAData(DECL_EMAIL, "listPDAEmail", pda, pdaGui);
        const int sel = pdaGui->GetStateInt(PDA_SELECTIONS[3], "-1");
        email = sel >= 0 && sel < count ? pda->GetEmailByIndex(sel) : nullptr;
    }
    pdaGui->SetStateString("PDAEmailTitle", email ? email->subject.c_str() : "");
    pdaGui->SetStateString("PDAEmailText", email ? email->text.c_str() : "");
}

// Writes one list and returns its row count, which callers use to check a selection. Videos come
// from the player's inventory and ignore src; audio logs and e-mails come from src, and a null src
// gives an empty list. A missing entry gets a "not found" row so that rows and indexes stay in
// step.
int vxPlayer::AddGuiPDAData(declType_t dataType, const char* listName, const vxDeclPDA* src, vxUserInterface* gui) {
    if (!gui || !listName) {
        return 0;
    }
    vxPdaKey key(FormatTempString("%s_item_", listName));
    int count = 0;
    switch (dataType) {
        case DECL_VIDEO:
            count = inventory.videos.Num();
            for (int i = 0; i < count; i++) {
                const vxDeclVideo* video = GetVideo(i);
                gui->SetStateString(key.Of(i),
                                    video ? video->displayName.c_str()
                                          : FormatTempString("Video CD %s not found", inventory.videos[i].c_str()));
            }
            return count;
        case DECL_AUDIO:
            count = src ? src->GetNumAudios() : 0;
            for (int i = 0; i < count; i++) {
                const vxDeclAudio* audio = src->GetAudioByIndex(i);
                gui->SetStateString(key.Of(i),
                                    audio ? audio->displayName.c_str() : FormatTempString("Audio Log %d not found", i));
            }
            return count;
        case DECL_EMAIL:
            count = src ? src->GetNumEmails() : 0;
            for (int i = 0; i < count; i++) {
                const vxDeclEmail* email = src->GetEmailByIndex(i);
                if (email) {
                    // Tabs separate the sender, subject and date columns. The row for a missing
                    // e-mail has two tabs as well, so its columns line up.
                    gui->SetStateString(key.Of(i), FormatTempString("%s\t%s\t%s", email->from.c_str(),
                                                                    email->subject.c_str(), email->date.c_str()));
                } else {
                    gui->SetStateString(key.Of(i), FormatTempString("-\tEmail %d not found\t-", i));
                }
            }
            return count;
        default: return 0;
    }
}

// Reads one word of a GUI script command. True means it was dealt with here; false leaves it to
// others, with an unused word put back into the lexer. An empty source or a lone ";" also gives
// false.
bool vxPlayer::HandleSingleGuiCommand(vxEntity* entityGui, vxLexer* src) {
    vxToken token;
    if (!src || !src->ReadToken(&token) || token == ";") {
        return false;
    }
    if (vxStr::CompareNoCase(token.c_str(), "addhealth") == 0) {
        if (entityGui && health <= MAX_GUI_HEALTH - 1) {
            // A negative charge in map data gives nothing rather than taking health.
            int charge = std::max(entityGui->spawnArgs.GetInt("gui_parm1", "0"), 0);
            // Each use gives up to 10 points: health 80 with a charge of 25 becomes 90 with 15
            // left, and a charge of 4 gives just 4. Health stops at 100, and at 100 or above the
            // charge is not touched.
            const int dose = std::min(charge, MAX_GUI_DOSE);
            charge -= dose;
            // The remaining charge is kept in the entity's own arguments, where the next use reads
            // it, and copied to its GUI for display if there is one.
            entityGui->spawnArgs.Set("gui_parm1", FormatTempString("%i", charge));
            if (vxUserInterface* gui = entityGui->GetRenderEntity()->gui[0]) {
                gui->SetStateInt("gui_parm1", charge);
            }
            health = std::min(health + dose, MAX_GUI_HEALTH);
        }
        return true;
    }
    if (vxStr::CompareNoCase(token.c_str(), "ready") == 0) {
        SendImpulse(IMPULSE_READY);
        return true;
    }
    if (vxStr::CompareNoCase(token.c_str(), "updatepda") == 0) {
        UpdatePDAInfo(true);
        return true;
    }
    if (vxStr::CompareNoCase(token.c_str(), "updatepda2") == 0) {
        UpdatePDAInfo(false);
        return true;
    }
    if (vxStr::CompareNoCase(token.c_str(), "stoppdavideo") == 0) {
        if (pdaOpen && pdaVideoWaveName.Length()) {
            StopSound(SOUND_CHANNEL_PDA, false);
        }
        return true;
    }
    // "close" and "playpdavideo" act and then leave the command to the GUI as well.
    if (vxStr::CompareNoCase(token.c_str(), "close") == 0) {
        // TogglePDA works in both directions, so without this test "close" would open a PDA that
        // is shut.
        if (pdaOpen) {
            TogglePDA();
        }
    } else if (vxStr::CompareNoCase(token.c_str(), "playpdavideo") == 0) {
        if (pdaOpen && pdaVideoName.Length()) {
            // Restarts the video at the current game time, so that playing it again begins at the
            // first frame together with its sound.
            if (const vxMaterial* video = declManager->FindMaterial(pdaVideoName.c_str())) {
                MaterialResetCinematics(video, gameLocal->time);
            }
            if (pdaVideoWaveName.Length()) {
                StartSoundShader(declManager->FindSoundShader(pdaVideoWaveName.c_str()), SOUND_CHANNEL_PDA, 0, false,
                                 nullptr);
            }
        }
    } else if (vxStr::CompareNoCase(token.c_str(), "playpdaaudio") == 0) {
        if (pdaOpen && pdaAudioName.Length()) {
            int length = 0;
            StartSoundShader(declManager->FindSoundShader(pdaAudioName.c_str()), SOUND_CHANNEL_PDA, 0, false, &length);
            ShowAudioLog();
            // A log started while another is playing would otherwise be closed by the stop event
            // still pending from the first. The new event is timed from the sound's length: a log
            // of 12000 ms ends at 12150.
            CancelEvents(&EV_Player_StopAudioLog);
            PostEventAfterMs(&EV_Player_StopAudioLog, length + AUDIO_LOG_TAIL);
        }
        return true;
    } else if (vxStr::CompareNoCase(token.c_str(), "stoppdaaudio") == 0) {
        if (pdaOpen && pdaAudioName.Length()) {
            HideAudioLog();
            StopSound(SOUND_CHANNEL_PDA, false);
        }
        return true;
    }
    // Reached by "close", "playpdavideo" and words not known here. Putting the word back lets the
    // next handler read the command from its start.
    src->unreadToken(&token);
    return false;
}
