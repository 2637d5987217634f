// Message boxes: one modal box GUI over whatever GUI was active. A waiting caller runs reduced
// engine frames until a button answers; the download box follows a background download.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
#include "session/SessionLocal.h"
#include "ui/UserInterface.h"

// Where the cursor starts on a fresh box: over its buttons.
static const float MSG_CURSOR_X = 325.0f;
static const float MSG_CURSOR_Y = 290.0f;

static vxStr Fmt(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
// Text beyond 255 characters is cut; vsnprintf still terminates it.
static vxStr Fmt(const char* fmt, ...) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    return vxStr(text);
}

// Without a language dictionary the id itself is shown.
static const char* Lang(const char* id) {
    vxLangDict* dict = common->GetLanguageDict();
    return dict ? dict->GetString(id) : id;
}

// msgClock, when set, replaces the system clock for the download timing.
unsigned int vxSessionLocal::MsgMilliseconds() const { return msgClock ? msgClock() : Sys_Milliseconds(); }

bool vxSessionLocal::MessageBoxAllowed() {
    if (!common->IsInitialized()) {
        common->DeveloperPrintf("message box sanity check: !common->IsInitialized()\n");
        return false;
    }
    if (!msgGui) {
        return false;
    }
    // msgRestoreGui doubles as the mark of an open box: it holds the GUI underneath until
    // CloseMsgBox clears it.
    if (msgRestoreGui) {
        common->DeveloperPrintf("message box sanity check: recursed\n");
        return false;
    }
    if (cvarSystem->GetCVarInteger("net_serverDedicated") != 0) {
        common->DeveloperPrintf("message box sanity check: not compatible with dedicated server\n");
        return false;
    }
    return true;
}

// Writes all three flags, so no button of the previous box stays visible.
static void SetButtons(vxUserInterface* gui, bool mid, bool left, bool right) {
    gui->SetStateString("visible_mid", mid ? "1" : "0");
    gui->SetStateString("visible_left", left ? "1" : "0");
    gui->SetStateString("visible_right", right ? "1" : "0");
}

// Returns null when the box is refused, not waited for, stopped, or a prompt is cancelled.
// Otherwise it returns the text for the pressed button, or what was typed into a prompt. The
// pointer leads into msgFireBack, so it must be used or copied before another box rewrites that.
const char* vxSessionLocal::MessageBox(vxMsgBoxType type, const char* message, const char* title, bool wait,
                                       const char* fire0, const char* fire1, bool network) {
    message = message ? message : "";
    title = title ? title : "";
    common->DeveloperPrintf("MessageBox: %s - %s\n", title, message);
    if (!MessageBoxAllowed()) {
        return nullptr;
    }
    msgGui->SetStateString("title", title);
    msgGui->SetStateString("message", message);
    if (type == MSGBOX_WAIT) {
        msgGui->SetStateString("visible_msgbox", "0");
        msgGui->SetStateString("visible_waitbox", "1");
        msgGui->SetStateString("visible_entry", "0");
    } else {
        msgGui->SetStateString("visible_msgbox", "1");
        msgGui->SetStateString("visible_waitbox", "0");
        msgGui->SetStateString("visible_entry", "0");
        switch (type) {
            case MSGBOX_OK:
                SetButtons(msgGui, true, false, false);
                msgGui->SetStateString("mid", Lang("#str_04339"));
                break;
            case MSGBOX_ABORT:
                SetButtons(msgGui, true, false, false);
                msgGui->SetStateString("mid", Lang("#str_04340"));
                break;
            // A prompt is an OK/Cancel box with a text entry added, so both share the buttons.
            case MSGBOX_OK_CANCEL:
            case MSGBOX_PROMPT:
                SetButtons(msgGui, false, true, true);
                msgGui->SetStateString("left", Lang("#str_04339"));
                msgGui->SetStateString("right", Lang("#str_04340"));
                if (type == MSGBOX_PROMPT) {
                    msgGui->SetStateString("visible_entry", "1");
                    msgGui->HandleNamedEvent("Prompt");
                }
                break;
            case MSGBOX_YES_NO:
                SetButtons(msgGui, false, true, true);
                msgGui->SetStateString("left", Lang("#str_04341"));
                msgGui->SetStateString("right", Lang("#str_04342"));
                break;
            case MSGBOX_NO_BUTTONS:
                SetButtons(msgGui, false, false, false);
                msgGui->SetStateString("mid", "");
                break;
            default: common->Printf("vxSessionLocal::MessageBox: unknown msg box type\n"); break;
        }
    }
    // Slot 0 belongs to the middle or left button, slot 1 to the right one.
    msgFireBack[0] = fire0 ? fire0 : "";
    msgFireBack[1] = fire1 ? fire1 : "";
    // The active GUI must be saved before msgGui replaces it, or closing could not bring it back.
    msgRestoreGui = activeGui;
    activeGui = msgGui;
    msgGui->SetCursor(MSG_CURSOR_X, MSG_CURSOR_Y);
    msgGui->Activate(true, frameTime);
    msgRunning = true;
    // -1 stands for no answer and stays if the box is stopped.
    msgRetIndex = -1;
    // The box stays open after this return; a later button press reaches HandleMsgCommands, which
    // runs the stored command.
    if (!wait) {
        return nullptr;
    }
    // Button words arriving during the first frame are dropped, so input from before the box
    // cannot answer it. A "stop" still closes it, as HandleMsgCommands tests that before this
    // flag.
    msgIgnoreButtons = true;
    common->GUIFrame(true, network);
    msgIgnoreButtons = false;
    while (msgRunning) {
        common->GUIFrame(true, network);
    }
    if (msgRetIndex == -1) {
        return nullptr;
    }
    if (type == MSGBOX_PROMPT) {
        if (msgRetIndex != 0) {
            return nullptr;
        }
        // The typed text takes the place of slot 0, so the common return below hands it out.
        msgFireBack[0] = msgGui->GetStateString("str_entry", "");
    }
    return msgFireBack[msgRetIndex].c_str();
}

// Closes the box, giving the GUI below the input again; the restored GUI is returned.
vxUserInterface* vxSessionLocal::CloseMsgBox() {
    vxUserInterface* restored = msgRestoreGui;
    activeGui = msgRestoreGui;
    // Once this is null, MessageBoxAllowed accepts a new box.
    msgRestoreGui = nullptr;
    msgRunning = false;
    return restored;
}

void vxSessionLocal::HandleMsgCommands(const char* word) {
    if (vxStr::CompareNoCase(word, "stop") == 0) {
        CloseMsgBox();
        // A stop runs no command: the word matches no button below, so answer stays -1 and the
        // function returns.
        msgRetIndex = -1;
    }
    if (msgIgnoreButtons) {
        common->DeveloperPrintf("MessageBox HandleMsgCommands 1st frame ignore\n");
        return;
    }
    int answer = -1;
    if (vxStr::CompareNoCase(word, "mid") == 0 || vxStr::CompareNoCase(word, "left") == 0) {
        answer = 0;
    } else if (vxStr::CompareNoCase(word, "right") == 0) {
        answer = 1;
    }
    if (answer < 0) {
        return;
    }
    // Closed before the command runs, so that the command finds the GUI underneath active and can
    // open a box of its own.
    vxUserInterface* restored = CloseMsgBox();
    msgRetIndex = answer;
    // A copy: the command may open another box, which rewrites the fire-back texts.
    const vxStr command = msgFireBack[answer];
    DispatchCommand(restored, command.c_str(), true);
}

void vxSessionLocal::StopBox() {
    // Without the first test, a null activeGui would equal a null msgGui and pass.
    if (activeGui && activeGui == msgGui) {
        HandleMsgCommands("stop");
    }
}

// Received bytes, and the rate after the first two seconds, as the box shows them.
static vxStr DownloadText(int total, int received, unsigned int elapsed, int progressStart, int progressEnd,
                          vxStr* progress) {
    vxStr receivedText;
    receivedText.FormatWithUnit("%.2f", static_cast<float>(received), vxStr::MEASURE_SIZE);
    vxStr rateText = "-- KB/s";
    // Bytes per second from milliseconds: 500000 bytes in 4000 ms give 125000. At exactly 2000 ms
    // the text below already has a place for the rate, but it still reads "-- KB/s".
    if (elapsed > 2000) {
        rateText.FormatWithUnit("%.1f", static_cast<float>(received) * 1000.0f / static_cast<float>(elapsed),
                                vxStr::MEASURE_BANDWIDTH);
    }
    // A total of 0 means the size is not known, and dividing by it for the progress must be
    // avoided.
    if (total == 0) {
        *progress = "0";
        return elapsed > 1999 ? Fmt("%s - %s", receivedText.c_str(), rateText.c_str()) : receivedText;
    }
    vxStr totalText;
    totalText.FormatWithUnit("%.2f", static_cast<float>(total), vxStr::MEASURE_SIZE);
    *progress = Fmt(
        "%d", static_cast<int>(static_cast<int64_t>(progressEnd - progressStart) * received / total) + progressStart);
    // Also keeps a received count of 0 out of the division below.
    if (elapsed < 2000 || received <= 0) {
        return Fmt("%s / %s", receivedText.c_str(), totalText.c_str());
    }
    // Assumes the average rate so far holds: 1 MB of 4 MB after 3000 ms gives (4 - 1) * 3000 *
    // 0.001 = 9 seconds.
    const float remaining =
        (static_cast<float>(total) / static_cast<float>(received) - 1.0f) * static_cast<float>(elapsed) * 0.001f;
    const vxStr remainingText = Fmt("%.0f sec", remaining);
    return Fmt("%s / %s ( %s - %s )", receivedText.c_str(), totalText.c_str(), rateText.c_str(), remainingText.c_str());
}

// Follows a download that it does not start, and returns once bgl->completed is set. The progress
// bounds let one download fill part of a bar: from 20 to 60, a half-finished one shows 40.
void vxSessionLocal::DownloadProgressBox(vxBackgroundDownload* bgl, const char* title, int progressStart,
                                         int progressEnd) {
    const unsigned int start = MsgMilliseconds();
    // When the box is refused this returns at once, without waiting for the download.
    if (!MessageBoxAllowed()) {
        return;
    }
    msgGui->SetStateString("visible_msgbox", "1");
    msgGui->SetStateString("visible_waitbox", "0");
    msgGui->SetStateString("visible_entry", "0");
    msgGui->SetStateString("mid", "Cancel");
    SetButtons(msgGui, true, false, false);
    msgGui->SetStateString("title", title ? title : "");
    msgGui->SetStateString("message", "Connecting..");
    msgRunning = true;
    msgRestoreGui = activeGui;
    activeGui = msgGui;
    int lastTotal = 0;
    int lastReceived = 0;
    for (;;) {
        common->GUIFrame(true, false);
        if (bgl->completed) {
            break;
        }
        // Both counters are read once per round, so the comparison and the text use the same
        // values even if the download moves on meanwhile.
        const int total = bgl->dltotal;
        const int received = bgl->dlnow;
        // "Connecting.." stays until one of the counters leaves 0.
        if (total != lastTotal || received != lastReceived) {
            lastTotal = total;
            lastReceived = received;
            vxStr progress;
            const vxStr text =
                DownloadText(total, received, MsgMilliseconds() - start, progressStart, progressEnd, &progress);
            msgGui->SetStateString("progress", progress.c_str());
            msgGui->SetStateString("message", text.c_str());
        }
        // A press of Cancel closes the box through HandleMsgCommands. The download is then told to
        // abort, but the loop still waits for completed, so the box is put up again without its
        // button.
        if (!msgRunning) {
            bgl->status = DL_ABORTING;
            msgGui->SetStateString("title", "Aborting..");
            msgGui->SetStateString("visible_mid", "0");
            msgRunning = true;
            // CloseMsgBox has put the lower GUI back into activeGui and cleared msgRestoreGui, so
            // it is saved afresh.
            msgRestoreGui = activeGui;
            activeGui = msgGui;
        }
    }
    activeGui = msgRestoreGui;
    msgRestoreGui = nullptr;
}
