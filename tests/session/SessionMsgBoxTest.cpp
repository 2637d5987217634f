// Message boxes on a fake frame loop: the box's keys for every type, the sanity check, waiting
// answers, the first frame's ignored click, SetGUI abandoning a waiting box and the download box.
#include <gtest/gtest.h>

#include <functional>

#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/files/FileSystem.h"
#include "session/SessionLocal.h"
#include "tests/session/SessionRecorders.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// Each reduced frame runs the test's script; a box left waiting too long fails the test.
class vxFrameCommon : public vxTestCommon {
public:
    // Gets the number of the current frame, counted from 1 because the counter is raised before
    // the call.
    std::function<void(int)> onFrame;
    int frames = 0;
    bool initialized = true;
    std::vector<bool> networkSwitches;

    bool IsInitialized() const override { return initialized; }
    // Stands in for one pass of the loop a waiting box runs. The script acts inside the frame, so
    // what it does to the session is seen by the box when the frame returns.
    void GUIFrame(bool execCmd, bool network) override {
        EXPECT_TRUE(execCmd);
        networkSwitches.push_back(network);
        frames++;
        if (onFrame) {
            onFrame(frames);
        }
        // A box that no script closes would hang the test run. On the 51st frame this records a
        // failure and clears msgRunning, the flag the wait depends on.
        if (frames > 50) {
            ADD_FAILURE() << "the box never closed";
            sessionLocal.msgRunning = false;
        }
    }
};

// Time in milliseconds as the box sees it. It moves only when a test assigns it, so rates and
// remaining times come out exact.
unsigned int fakeNow = 0;
unsigned int FakeClock() { return fakeNow; }

class SessionMsgBoxTest : public testing::Test {
protected:
    SessionMsgBoxTest() : msg("msg", &log), below("below", &log), installedCommon(common, &frameCommon) {
        sessionLocal.Clear();
        sessionLocal.msgGui = &msg;
        sessionLocal.activeGui = &below;
        sessionLocal.msgClock = FakeClock;
        frameCommon.languageDict = &languageDict;
        // The four labels have distinct texts, so a button that looked up the wrong id would show
        // in the comparison.
        languageDict.AddKeyVal("#str_04339", "OK");
        languageDict.AddKeyVal("#str_04340", "Cancel");
        languageDict.AddKeyVal("#str_04341", "Yes");
        languageDict.AddKeyVal("#str_04342", "No");
        fakeNow = 1000;
    }
    ~SessionMsgBoxTest() override {
        sessionLocal.Clear();
        sessionLocal.msgGui = nullptr;
        sessionLocal.msgClock = nullptr;
        // The cvar outlives the fixture. Left at 1 by the sanity test, it would make later boxes
        // be refused.
        cvarSystem->SetCVarInteger("net_serverDedicated", 0);
    }

    // The default separates a key that was not written from one written as empty: a box without
    // buttons sets "mid" to "", while a wait box leaves it unset.
    std::string Key(const char* key) const { return msg.state.GetString(key, "<unset>"); }

    vxCallLog log;
    vxLogGui msg, below;
    vxLangDict languageDict;
    vxFrameCommon frameCommon;

private:
    vxScopedGlobal<vxCommon> installedCommon;
};

TEST_F(SessionMsgBoxTest, EveryTypeSetsItsButtonsAndLooksUpItsLabels) {
    const struct {
        int type;
        // One character per entry of keys, where '-' means the key must stay unset. "100011" is a
        // visible box with left and right buttons, no wait box, no text entry and no middle
        // button.
        const char* visible;  // msgbox, waitbox, entry, mid, left, right
        const char* mid;
        const char* left;
        const char* right;
    } cases[] = {
        {MSGBOX_OK, "100100", "OK", "<unset>", "<unset>"},
        {MSGBOX_ABORT, "100100", "Cancel", "<unset>", "<unset>"},
        {MSGBOX_OK_CANCEL, "100011", "<unset>", "OK", "Cancel"},
        {MSGBOX_YES_NO, "100011", "<unset>", "Yes", "No"},
        {MSGBOX_PROMPT, "101011", "<unset>", "OK", "Cancel"},
        {MSGBOX_NO_BUTTONS, "100000", "", "<unset>", "<unset>"},
        {MSGBOX_WAIT, "010---", "<unset>", "<unset>", "<unset>"},
        {5, "100---", "<unset>", "<unset>", "<unset>"},
    };
    const char* keys[] = {"visible_msgbox", "visible_waitbox", "visible_entry",
                          "visible_mid",    "visible_left",    "visible_right"};
    for (const auto& c : cases) {
        // Keys of the previous row would otherwise hide a missing write, or fail the "<unset>"
        // checks.
        msg.state.Clear();
        log.clear();
        frameCommon.Reset();
        sessionLocal.activeGui = &below;
        // The previous row left its box open. With the restore GUI still equal to the active one,
        // the next box would be refused as recursed.
        sessionLocal.msgRestoreGui = nullptr;
        EXPECT_EQ(nullptr, sessionLocal.MessageBox(static_cast<vxMsgBoxType>(c.type), "Body", "Head"));
        for (int i = 0; i < 6; i++) {
            const std::string want = c.visible[i] == '-' ? "<unset>" : std::string(1, c.visible[i]);
            EXPECT_EQ(want, Key(keys[i])) << c.type << " " << keys[i];
        }
        EXPECT_EQ(c.mid, Key("mid")) << c.type;
        EXPECT_EQ(c.left, Key("left")) << c.type;
        EXPECT_EQ(c.right, Key("right")) << c.type;
        EXPECT_EQ("Head", Key("title"));
        EXPECT_EQ("Body", Key("message"));
        EXPECT_EQ(&msg, sessionLocal.activeGui);
        EXPECT_EQ(&below, sessionLocal.msgRestoreGui);
        EXPECT_TRUE(sessionLocal.msgRunning);
        // -1 means that no button has answered yet.
        EXPECT_EQ(-1, sessionLocal.msgRetIndex);
        EXPECT_EQ(0, frameCommon.frames) << "a box that does not wait runs no frame";
        // A prompt's named event comes before the activation. Opening a box sends no empty event,
        // unlike SetGUI.
        const vxCallLog opened = c.type == MSGBOX_PROMPT ? vxCallLog{"msg HandleNamedEvent Prompt", "msg Activate 1"}
                                                         : vxCallLog{"msg Activate 1"};
        EXPECT_EQ(opened, log) << c.type;
        // Checked in both directions: type 5 must print the line and still open a box, and the
        // known types must not print it.
        EXPECT_EQ(c.type == 5, frameCommon.printed.find("unknown msg box type\n") != std::string::npos);
    }
}

TEST_F(SessionMsgBoxTest, TheSanityCheckRefusesWithItsMessage) {
    const struct {
        const char* name;
        // Breaks one condition per case. The loop first restores all of them, so a refusal can
        // come only from the case's own change.
        std::function<void()> setUp;
        const char* message;
    } cases[] = {
        {"not initialised", [this] { frameCommon.initialized = false; },
         "message box sanity check: !common->IsInitialized()\n"},
        {"no box gui", [] { sessionLocal.msgGui = nullptr; }, ""},
        {"recursed", [] { sessionLocal.msgRestoreGui = sessionLocal.activeGui; },
         "message box sanity check: recursed\n"},
        {"dedicated", [] { cvarSystem->SetCVarInteger("net_serverDedicated", 1); },
         "message box sanity check: not compatible with dedicated server\n"},
    };
    for (const auto& c : cases) {
        frameCommon.Reset();
        frameCommon.initialized = true;
        sessionLocal.msgGui = &msg;
        sessionLocal.msgRestoreGui = nullptr;
        sessionLocal.activeGui = &below;
        cvarSystem->SetCVarInteger("net_serverDedicated", 0);
        c.setUp();
        EXPECT_EQ(nullptr, sessionLocal.MessageBox(MSGBOX_OK, "m", "t", true, "a", "b")) << c.name;
        // The title and text are printed before the check refuses the box, title first. A missing
        // box GUI adds no reason of its own.
        EXPECT_EQ(std::string("MessageBox: t - m\n") + c.message, frameCommon.printed) << c.name;
        // Waiting was requested, so zero frames shows that the refusal comes before the loop.
        EXPECT_EQ(0, frameCommon.frames) << c.name;
        EXPECT_FALSE(sessionLocal.msgRunning) << c.name;
    }
}

TEST_F(SessionMsgBoxTest, WaitingBoxesAnswerTheirButtonsCommand) {
    // Left and mid answer with fire0 and index 0, right with fire1 and index 1. A right button
    // without fire1 answers "", not null. A prompt ignores fire0 and returns the typed text, or
    // null for right. "stop" returns null and leaves the index at -1. "RIGHT" shows that case does
    // not matter.
    const struct {
        int type;
        const char* fire0;
        const char* fire1;
        const char* press;
        const char* answer;  // null for no answer
        int retIndex;
    } cases[] = {
        {MSGBOX_OK_CANCEL, "OK", nullptr, "left", "OK", 0},
        {MSGBOX_OK_CANCEL, "OK", nullptr, "right", "", 1},
        {MSGBOX_YES_NO, "yes", "no", "RIGHT", "no", 1},
        {MSGBOX_OK, "fine", nullptr, "mid", "fine", 0},
        {MSGBOX_PROMPT, "ignored", "x", "left", "typed text", 0},
        {MSGBOX_PROMPT, "a", "b", "right", nullptr, 1},
        {MSGBOX_OK, "a", "b", "stop", nullptr, -1},
    };
    for (const auto& c : cases) {
        sessionLocal.activeGui = nullptr;
        sessionLocal.SetGUI(&below, nullptr);
        below.commands.clear();
        msg.state.Clear();
        frameCommon.Reset();
        frameCommon.frames = 0;
        frameCommon.networkSwitches.clear();
        log.clear();
        // The same command is sent in frames 1 and 3. If the first click counted, the box would
        // close after one frame instead of three.
        frameCommon.onFrame = [&](int frame) {
            if (frame == 1) {
                sessionLocal.DispatchCommand(&msg, c.press, true);  // the first frame's click is ignored
            } else if (frame == 3) {
                msg.SetStateString("str_entry", "typed text");
                sessionLocal.DispatchCommand(&msg, c.press, true);
            }
        };
        const char* answer =
            sessionLocal.MessageBox(static_cast<vxMsgBoxType>(c.type), "m", "t", true, c.fire0, c.fire1, true);
        if (c.answer) {
            ASSERT_NE(nullptr, answer) << c.press;
            EXPECT_STREQ(c.answer, answer) << c.press;
        } else {
            EXPECT_EQ(nullptr, answer) << c.press;
        }
        EXPECT_EQ(c.retIndex, sessionLocal.msgRetIndex);
        // "stop" closes the box even in the first frame, where buttons are ignored.
        const bool stop = vxStr::CompareNoCase(c.press, "stop") == 0;
        const int frames = stop ? 1 : 3;
        EXPECT_EQ(frames, frameCommon.frames) << c.press;
        // Comparing whole vectors checks the number of frames and the value passed to each of
        // them.
        EXPECT_EQ(std::vector<bool>(frames, true), frameCommon.networkSwitches)
            << "the network switch reaches the frames";
        EXPECT_EQ(&below, sessionLocal.activeGui);
        EXPECT_EQ(nullptr, sessionLocal.msgRestoreGui);
        EXPECT_FALSE(sessionLocal.msgRunning);
        // Expected for "stop" too: the notice is printed in the first frame even though that
        // command is still obeyed.
        EXPECT_NE(std::string::npos, frameCommon.printed.find("MessageBox HandleMsgCommands 1st frame ignore\n"))
            << c.press;
    }
}

TEST_F(SessionMsgBoxTest, TheButtonsCommandReachesTheGuiBelow) {
    std::vector<std::string> seen;
    // The handler is a plain function, and a lambda converts to one only if it captures nothing.
    // The static pointer gives it a way to reach the local vector.
    static std::vector<std::string>* sink;
    sink = &seen;
    sessionLocal.SetGUI(&below, [](const char* command) {
        sink->push_back(command);
        return true;
    });
    sessionLocal.MessageBox(MSGBOX_YES_NO, "m", "t", false, "first", "second");
    // The box does not wait, so there is no first frame to ignore. The unknown word is also not
    // passed on, since seen ends up holding just "second".
    sessionLocal.DispatchCommand(&msg, "other", true);
    EXPECT_EQ(&msg, sessionLocal.activeGui) << "other words leave the box open";
    sessionLocal.DispatchCommand(&msg, "right", true);
    EXPECT_EQ((std::vector<std::string>{"second"}), seen);
    EXPECT_EQ(&below, sessionLocal.activeGui);
}

TEST_F(SessionMsgBoxTest, SetGuiAbandoningAWaitingBoxReturnsNull) {
    // With nothing below, the restore GUI is null even while the box is open, so this run shows
    // that the wait ends without relying on that pointer.
    for (vxUserInterface* under : {static_cast<vxUserInterface*>(&below), static_cast<vxUserInterface*>(nullptr)}) {
        sessionLocal.activeGui = under;
        sessionLocal.msgRestoreGui = nullptr;
        frameCommon.frames = 0;
        frameCommon.onFrame = [&](int frame) {
            if (frame == 2) {
                sessionLocal.SetGUI(&below, nullptr);
            }
        };
        EXPECT_EQ(nullptr, sessionLocal.MessageBox(MSGBOX_OK, "m", "t", true, "ok"));
        // SetGUI is called in frame 2 and no further frame may run. The null answer also shows
        // that "ok" is not returned for an abandoned box.
        EXPECT_EQ(2, frameCommon.frames) << "the wait ended with the box";
        EXPECT_FALSE(sessionLocal.msgRunning);
    }
}

TEST_F(SessionMsgBoxTest, StopBoxClosesOnlyTheActiveBox) {
    sessionLocal.MessageBox(MSGBOX_OK, "m", "t");
    sessionLocal.activeGui = &below;
    sessionLocal.StopBox();
    EXPECT_TRUE(sessionLocal.msgRunning) << "the box is not the active GUI";
    sessionLocal.activeGui = &msg;
    sessionLocal.StopBox();
    EXPECT_FALSE(sessionLocal.msgRunning);
    EXPECT_EQ(&below, sessionLocal.activeGui);
    // Closing through StopBox counts as no button, so the index stays at -1.
    EXPECT_EQ(-1, sessionLocal.msgRetIndex);
}

TEST_F(SessionMsgBoxTest, DownloadBoxShowsProgressAndAbortsOnCancel) {
    vxBackgroundDownload download;
    struct Step {
        unsigned int now;
        int total;
        int received;
        bool cancel;
        const char* message;
        const char* progress;
        const char* title;
    };
    // With a total of 0 there is no percentage, and progress is "0" rather than the start value
    // 10. The clock starts at 1000, so 8192 bytes by 5000 make 2048 bytes a second, "2.0 KB/s".
    // After half a second no rate is shown.
    const Step unknown[] = {
        {1500, 0, 2048, false, "2.00 KB", "0", "Files"},
        {5000, 0, 8192, false, "8.00 KB - 2.0 KB/s", "0", "Files"},
    };
    // Progress is mapped onto 10 to 100: 2048 of 10240 bytes gives 10 + 90 * 0.2 = 28, and 5120
    // gives 55. By 5000, 5120 bytes in 4 seconds make 1.25 KB/s, printed as 1.2, and the other
    // 5120 need 4 more seconds.
    const Step known[] = {
        {1000, 0, 0, false, "Connecting..", "<unset>", "Files"},
        {2000, 10240, 2048, false, "2.00 KB / 10.00 KB", "28", "Files"},
        {5000, 10240, 5120, false, "5.00 KB / 10.00 KB ( 1.2 KB/s - 4 sec )", "55", "Files"},
        {5000, 10240, 5120, true, "5.00 KB / 10.00 KB ( 1.2 KB/s - 4 sec )", "55", "Aborting.."},
    };
    for (int run = 0; run < 2; run++) {
        const Step* steps = run == 0 ? unknown : known;
        const int count = run == 0 ? 2 : 4;
        msg.state.Clear();
        // Both runs share one download object, so the completed flag and the aborting status must
        // not carry over.
        download.dltotal = 0;
        download.dlnow = 0;
        download.completed = false;
        download.status = DL_INPROGRESS;
        sessionLocal.activeGui = &below;
        frameCommon.frames = 0;
        int checked = 0;
        frameCommon.onFrame = [&](int frame) {
            if (frame > 1) {
                // Each frame checks what the box showed for the step before it: frame 2 looks at
                // steps[0], then sets up steps[1].
                const Step& prev = steps[frame - 2];
                EXPECT_EQ(prev.message, Key("message")) << run << " " << frame;
                EXPECT_EQ(prev.progress, Key("progress")) << run << " " << frame;
                EXPECT_EQ(prev.title, Key("title")) << run << " " << frame;
                checked++;
            }
            if (frame > count) {
                // Completion is what ends the box. After a cancel it stays up with its title
                // changed until the download reports that it is done.
                download.completed = true;
                return;
            }
            const Step& step = steps[frame - 1];
            fakeNow = step.now;
            download.dltotal = step.total;
            download.dlnow = step.received;
            if (step.cancel) {
                sessionLocal.HandleMsgCommands("mid");
            }
        };
        fakeNow = 1000;
        sessionLocal.DownloadProgressBox(&download, "Files", 10, 100);
        // Guards against a loop that ends early and so skips some of the checks inside the script.
        EXPECT_EQ(count, checked);
        EXPECT_EQ(&below, sessionLocal.activeGui);
        EXPECT_EQ(nullptr, sessionLocal.msgRestoreGui);
        EXPECT_EQ(run == 1 ? DL_ABORTING : DL_INPROGRESS, download.status.load());
        // Cancelling hides the button, though its label stays set.
        EXPECT_EQ(run == 1 ? "0" : "1", Key("visible_mid"));
        EXPECT_EQ("Cancel", Key("mid"));
    }
}

}  // namespace
