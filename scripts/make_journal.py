#!/usr/bin/env python3
"""Writes the shipped walk on the two-room map as an engine journal (journal.dat and
journaldata.dat), played back with "+set com_journal 2".

journaldata.dat answers the start-up configuration reads in the engine's order: editor.cfg,
default.cfg (the shipped one), vorn3.cfg and autoexec.cfg, all but default.cfg missing. Each read
is a 32-bit little-endian length (-1 for a missing file) and the bytes.

journal.dat holds the input events, frame by frame: each event is a 20-byte record of five 32-bit
little-endian words (type, value, value2, length of the attached text, 0) with the text after it;
an event of type 0 ends a frame's events. The view's position is printed every frame
("g_showviewpos"). The walk holds "w" (the default "_forward": screen right, from the west room
through the doorway into the east room) with a jump on SPACE (the default "_moveUp") on the way
and a short wait before the doorway, whose door a trigger has opened by then, and asks for
screenshots at the start (once the wipe has opened the map; a line names the HUD slots' weapons), at the open door and in the east room. Just
inside it the demo monster wakes, fires a bolt and stops the walk; one pistol shot, aimed with the
keys, kills it and the player walks on before the east room's screenshot. There the player, its
pistol up since it spawned, switches to the fists with "1" (the default "_impulse0"), punches the air with
MOUSE1 (the default "_attack"), switches back with "2" (the default "_impulse1") and takes a
fourth screenshot with the pistol up; "g_debugWeapon" is on, so the weapons' scripts print each
raise. Then it fires three pistol shots at the east wall and takes a fifth screenshot with their
marks and the last tracer; the mouse aims down at the exploding barrel by the east wall, a shot
sets it burning until it explodes and a sixth screenshot follows; the cursor rises to the glass
pane over the walk, three shots hole and shatter it and a seventh screenshot follows. Then it backs
up to the doorway's shut door ("s", the default "_back") and wall-jumps off it, puts the walker's
model up in front of the player as a test model and
plays its anims. Then "give" hands out the demo PDA, whose screen opens and "p" closes, and the
ammunition and health. Then "kill" ends the player's life: a screenshot of the death, MOUSE1 after
the death's first respawn window brings it back with its extra life at the start (a screenshot
there), and a second "kill", the last life, starts the fade to black, a screenshot part of the way.
"quit" comes well before the events run out, since a short read is fatal.

With "--client" it writes the network client's journal instead: the same start-up reads, 10 idle
seconds while "+connect" joins the server and loads its map, "w" held for 2 seconds, a screenshot,
"disconnect" and "quit".

Usage: make_journal.py [--client] OUTPUT_FOLDER [BASE_FOLDER]
"""
import os
import struct
import sys

SYSEV_NONE = 0
SYSEV_KEY = 1
SYSEV_MOUSE = 3
SYSEV_CONSOLE = 7
KEY_W = ord("w")
KEY_S = ord("s")  # the default "_back"
KEY_SPACE = 32
KEY_1 = ord("1")  # the default "_impulse0": the fists
KEY_2 = ord("2")  # the default "_impulse1": the pistol
KEY_MOUSE1 = 187  # the default "_attack"
KEY_P = ord("p")  # bound to "_impulse19" on the way: the PDA

# The configuration files the engine reads at start-up, in its order; None: missing.
CONFIG_READS = ["editor.cfg", "default.cfg", "vorn3.cfg", "autoexec.cfg"]
SHIPPED = {"default.cfg"}

# Frames (one game tic each, about 16 ms) from the first frame after the map loaded. The player
# starts 224 units west of the doorway and covers about 4 units a tic.
SETTLE_FRAMES = 75          # the wipe opens the map (62 tics) and the player lands at the start
START_SHOT = SETTLE_FRAMES
WALK_START = START_SHOT + 5
JUMP_AT = WALK_START + 20   # in the west room
JUMP_FRAMES = 10
DOOR_STOP = WALK_START + 30   # before the doorway, its door opening since the player came near
DOORWAY_SHOT = DOOR_STOP + 20
DOOR_GO = DOOR_STOP + 25
WALK_END = DOOR_GO + 55     # a third of the way into the east room
# The demo monster waits on the walk's line just inside the east room, facing the doorway: it wakes
# as the player comes through and fires a bolt at it, and the player walks into it and stops. The
# keys aim there (as for the wall shots below, a short step levels the aim): one pistol shot kills
# the monster, its ragdoll falls, and the player walks on until the end of the walk stops it, where
# it stood without the monster. The mouse aims again afterwards.
MONSTER_AIM_AT = WALK_END + 5
MONSTER_SHOT = MONSTER_AIM_AT + 15
MONSTER_WALK_ON = MONSTER_SHOT + 30
MONSTER_WALK_FRAMES = 45
MONSTER_DONE = MONSTER_WALK_ON + MONSTER_WALK_FRAMES + 10
END_SHOT = MONSTER_DONE + 20
# In the east room the player, who spawned with the pistol up (its best weapon), switches to the
# fists, punches the air and switches back; each switch lowers one weapon and raises the other,
# 0.3 s each. The weapons' scripts print each raise while "g_debugWeapon" is on.
FISTS_UP = END_SHOT + 10
PUNCH_AT = FISTS_UP + 50
PISTOL_BACK = PUNCH_AT + 30
WEAPON_SHOT = PISTOL_BACK + 50
# Three pistol shots at the east wall, each a bullet with a tracer that leaves a mark and an
# impact sound there; the fifth screenshot follows the third tracer on its way and shows the
# marks.
# Without the aim cursor's GUI the mouse aims straight up: the keys aim instead, and a short step
# to screen right turns the player that way with the aim level.
AIM_AT = WEAPON_SHOT + 6
WALL_SHOT_1 = WEAPON_SHOT + 20
WALL_SHOT_2 = WALL_SHOT_1 + 25
WALL_SHOT_3 = WALL_SHOT_2 + 25
WALL_SHOTS_SHOT = WALL_SHOT_3 + 4
# Then the mouse aims again: its cursor drops below the east wall's marks, over the crate at the
# end of the walk, onto the exploding barrel behind it. The shot sets it burning; it explodes a
# second later, the crate between it and the player, and a screenshot shows what is left.
BARREL_AIM_AT = WALL_SHOTS_SHOT + 5
BARREL_CURSOR_DROP = 58
BARREL_SHOT = BARREL_AIM_AT + 10
BARREL_EXPLODED_SHOT = BARREL_SHOT + 110
# Then the cursor rises to the glass pane hanging over the walk's line: two shots hole it, the
# third shatters it, and a screenshot shows its shards falling.
GLASS_AIM_AT = BARREL_EXPLODED_SHOT + 5
GLASS_CURSOR_RISE = 290
GLASS_SHOT_1 = GLASS_AIM_AT + 10
GLASS_SHOT_2 = GLASS_SHOT_1 + 25
GLASS_SHOT_3 = GLASS_SHOT_2 + 25
GLASS_SHATTERED_SHOT = GLASS_SHOT_3 + 30
# The view is levelled again for the wall jump (the barrel and the pane were aimed at with the
# mouse cursor), as it was after the wall shots.
PABIL_LEVEL = GLASS_SHATTERED_SHOT + 5
# A wall jump off the doorway's shut door: back to the door, a jump away from it with the forward
# key held (releasing SPACE in the air opens the wall jump's window), and a second press with no
# key held, which throws the player off the door towards the east wall. Each step echoes a line.
PABIL_BACK = PABIL_LEVEL + 5
PABIL_JUMP = PABIL_BACK + 45
PABIL_WALL = PABIL_JUMP + 5
PABIL_DONE = PABIL_WALL + 25
# The throw lands the player on the lit box: a few steps back put it on the floor again.
PABIL_OFF_BOX = PABIL_DONE + 12
# Then the walker's model goes up in front of the player as a test model, plays its walk and
# steps on to its next anim; each command prints what it did. The view is levelled first (the
# mouse aim points it at the cursor, straight above the player), as the model goes up along it.
LEVEL_VIEW_AT = PABIL_OFF_BOX + 10
TEST_MODEL_AT = LEVEL_VIEW_AT + 20
TEST_ANIM_AT = TEST_MODEL_AT + 10
NEXT_ANIM_AT = TEST_ANIM_AT + 30
# The level script's shuttle in the east room is back at its first stop 9 s in (game time runs
# at least a tic a frame): the quit waits for it.
SHUTTLE_HOME = NEXT_ANIM_AT + 215
# The console's "give" hands out the demo PDA: the first PDA opens the PDA screen, which "p"
# (bound to "_impulse19" then) closes again; then "give" fills the ammunition and the health.
# Each step echoes a "journal:" line.
PDA_GIVE = NEXT_ANIM_AT + 10
PDA_CLOSE = PDA_GIVE + 30
GIVE_AMMO = PDA_CLOSE + 10
KILL_AT = GIVE_AMMO + 20
DEATH_SHOT = KILL_AT + 25
RESPAWN_CLICK = KILL_AT + 60  # past the first window, 500 ms at the most
RESPAWN_SHOT = RESPAWN_CLICK + 30
LAST_KILL = RESPAWN_SHOT + 10
FADE_SHOT = LAST_KILL + 250   # four of the fade's twelve seconds
QUIT_AT = max(SHUTTLE_HOME, FADE_SHOT) + 10
TOTAL_FRAMES = QUIT_AT + 120  # spare frames: the quit is reached long before the end


def record(kind, value=0, value2=0, text=b""):
    return struct.pack("<5I", kind, value & 0xFFFFFFFF, value2 & 0xFFFFFFFF, len(text), 0) + text


def key(code, down):
    return record(SYSEV_KEY, code, 1 if down else 0)


def mouse(dx, dy):
    return record(SYSEV_MOUSE, dx, dy)


# Prints the weapons the HUD's two slot boxes show, by their definitions' names.
HUD_SLOTS = ('script sys.println("hud slots: " + $player1.getKey("def_weapon" + $player1.getHudFloat("weapon_in_slot0"))'
             ' + " " + $player1.getKey("def_weapon" + $player1.getHudFloat("weapon_in_slot1")));')


def console(text):
    return record(SYSEV_CONSOLE, text=text.encode("ascii"))


def frame_events(frame):
    events = []
    if frame == 0:
        events.append(console("set g_showviewpos 1"))
        events.append(console("set g_debugWeapon 1"))
    if frame == START_SHOT:
        events.append(console("screenshot"))
        events.append(console(HUD_SLOTS))
    if frame == WALK_START:
        events.append(key(KEY_W, True))
    if frame == JUMP_AT:
        events.append(key(KEY_SPACE, True))
    if frame == JUMP_AT + JUMP_FRAMES:
        events.append(key(KEY_SPACE, False))
    if frame == DOOR_STOP:
        events.append(key(KEY_W, False))
    if frame == DOORWAY_SHOT:
        events.append(console("screenshot"))
    if frame == DOOR_GO:
        events.append(key(KEY_W, True))
    if frame == WALK_END:
        events.append(key(KEY_W, False))
    if frame == MONSTER_AIM_AT:
        events.append(console("set g_mouselook 0"))
        events.append(console("set g_debugDamage 1"))  # the shot names what it hit
        events.append(console("echo journal: aim at the monster"))
    if frame == MONSTER_AIM_AT + 1:
        events.append(key(KEY_W, True))
    if frame == MONSTER_AIM_AT + 3:
        events.append(key(KEY_W, False))
    if frame == MONSTER_SHOT:
        events.append(key(KEY_MOUSE1, True))
    if frame == MONSTER_SHOT + 2:
        events.append(key(KEY_MOUSE1, False))
    if frame == MONSTER_WALK_ON:
        events.append(key(KEY_W, True))
    if frame == MONSTER_WALK_ON + MONSTER_WALK_FRAMES:
        events.append(key(KEY_W, False))
    if frame == MONSTER_DONE:
        events.append(console("set g_mouselook 1"))
        events.append(console("echo journal: past the monster"))
    if frame == END_SHOT:
        events.append(console("screenshot"))
    for at, code in ((FISTS_UP, KEY_1), (PISTOL_BACK, KEY_2)):
        if frame == at:
            events.append(key(code, True))
        if frame == at + 2:
            events.append(key(code, False))
    if frame == PUNCH_AT:
        events.append(key(KEY_MOUSE1, True))
    if frame == PUNCH_AT + 2:
        events.append(key(KEY_MOUSE1, False))

    if frame == WEAPON_SHOT:
        events.append(console("screenshot"))
    if frame == AIM_AT:
        events.append(console("set g_mouselook 0"))
        events.append(console("set g_debugDamage 1"))  # each impact names the material it hit
    if frame == AIM_AT + 1:
        events.append(key(KEY_W, True))
    if frame == AIM_AT + 3:
        events.append(key(KEY_W, False))
    for at in (WALL_SHOT_1, WALL_SHOT_2, WALL_SHOT_3):
        if frame == at:
            events.append(key(KEY_MOUSE1, True))
        if frame == at + 2:
            events.append(key(KEY_MOUSE1, False))
    if frame == WALL_SHOTS_SHOT:
        events.append(console("screenshot"))
    if frame == BARREL_AIM_AT:
        events.append(console("set g_mouselook 1"))
    if frame == BARREL_AIM_AT + 1:
        events.append(mouse(1, 0))  # the first move puts the cursor back at its start
    if frame == BARREL_AIM_AT + 3:
        events.append(mouse(0, BARREL_CURSOR_DROP))
    if frame == BARREL_SHOT:
        events.append(key(KEY_MOUSE1, True))
    if frame == BARREL_SHOT + 2:
        events.append(key(KEY_MOUSE1, False))
    if frame == BARREL_EXPLODED_SHOT:
        events.append(console("screenshot"))
    if frame == GLASS_AIM_AT:
        events.append(mouse(0, -GLASS_CURSOR_RISE))
    for at in (GLASS_SHOT_1, GLASS_SHOT_2, GLASS_SHOT_3):
        if frame == at:
            events.append(key(KEY_MOUSE1, True))
        if frame == at + 2:
            events.append(key(KEY_MOUSE1, False))
    if frame == GLASS_SHATTERED_SHOT:
        events.append(console("screenshot"))
    if frame == PABIL_LEVEL:
        events.append(console("set g_mouselook 0"))
        events.append(console("centerview"))
    if frame == PABIL_BACK:
        events.append(console("echo journal: back to the door"))
        events.append(key(KEY_S, True))
    if frame == PABIL_BACK + 40:
        events.append(key(KEY_S, False))
    if frame == PABIL_JUMP:
        events.append(console("echo journal: jump off the door"))
        events.append(key(KEY_W, True))
        events.append(key(KEY_SPACE, True))
    if frame == PABIL_JUMP + 2:
        events.append(key(KEY_SPACE, False))
    if frame == PABIL_WALL:
        events.append(key(KEY_W, False))
        events.append(key(KEY_SPACE, True))
        events.append(console("echo journal: wall jump"))
    if frame == PABIL_WALL + 3:
        events.append(key(KEY_SPACE, False))
    if frame == PABIL_DONE:
        events.append(console("echo journal: wall jump done"))
        events.append(key(KEY_S, True))
    if frame == PABIL_OFF_BOX:
        events.append(key(KEY_S, False))
    if frame == LEVEL_VIEW_AT:
        events.append(console("set g_mouselook 0"))
        events.append(console("centerview"))
    for at, line in ((TEST_MODEL_AT, "testModel walker"), (TEST_ANIM_AT, "testAnim walk"),
                     (NEXT_ANIM_AT, "nextAnim")):
        if frame == at:
            events.append(console(line))
    if frame == PDA_GIVE:
        events.append(console("bind p _impulse19"))
        events.append(console("give pda demo/pda"))
        events.append(console("echo journal: pda given"))
    if frame == PDA_CLOSE:
        events.append(console("echo journal: pda closing"))
        events.append(key(KEY_P, True))
    if frame == PDA_CLOSE + 2:
        events.append(key(KEY_P, False))
    if frame == GIVE_AMMO:
        events.append(console("give ammo"))
        events.append(console("give health"))
        events.append(console("echo journal: given"))
    if frame in (KILL_AT, LAST_KILL):
        events.append(console("kill"))
    if frame == RESPAWN_CLICK:
        events.append(key(KEY_MOUSE1, True))
    if frame == RESPAWN_CLICK + 2:
        events.append(key(KEY_MOUSE1, False))
    if frame in (DEATH_SHOT, RESPAWN_SHOT, FADE_SHOT):
        events.append(console("screenshot"))
    if frame == QUIT_AT:
        events.append(console("quit"))
    return events


# The client's journal, in frames of one tic (about 16 ms) each.
CLIENT_WALK_START = 10 * 62    # idle while the client joins and loads the map, twice its time on a loaded machine
CLIENT_WALK_END = CLIENT_WALK_START + 2 * 62
CLIENT_SHOT = CLIENT_WALK_END + 10
CLIENT_DISCONNECT = CLIENT_SHOT + 10
CLIENT_QUIT = CLIENT_DISCONNECT + 30
CLIENT_TOTAL_FRAMES = CLIENT_QUIT + 120


def client_frame_events(frame):
    events = []
    if frame == CLIENT_WALK_START:
        events.append(key(KEY_W, True))
    if frame == CLIENT_WALK_END:
        events.append(key(KEY_W, False))
    if frame == CLIENT_SHOT:
        events.append(console("screenshot"))
    if frame == CLIENT_DISCONNECT:
        events.append(console("disconnect"))
    if frame == CLIENT_QUIT:
        events.append(console("quit"))
    return events


def journal_bytes(events_of=frame_events, total=TOTAL_FRAMES):
    out = bytearray()
    for frame in range(total):
        for event in events_of(frame):
            out += event
        out += record(SYSEV_NONE)
    return bytes(out)


def journal_data_bytes(base):
    out = bytearray()
    for name in CONFIG_READS:
        if name in SHIPPED:
            with open(os.path.join(base, name), "rb") as f:
                data = f.read()
            out += struct.pack("<i", len(data)) + data
        else:
            out += struct.pack("<i", -1)
    return bytes(out)


def main():
    args = sys.argv[1:]
    client = bool(args) and args[0] == "--client"
    if client:
        args = args[1:]
    if not args:
        sys.stderr.write(__doc__)
        return 2
    folder = args[0]
    base = args[1] if len(args) > 1 else os.path.join(os.path.dirname(__file__), "..", "base")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "journal.dat"), "wb") as f:
        if client:
            f.write(journal_bytes(client_frame_events, CLIENT_TOTAL_FRAMES))
        else:
            f.write(journal_bytes())
    with open(os.path.join(folder, "journaldata.dat"), "wb") as f:
        f.write(journal_data_bytes(base))
    if client:
        print("journal: client, %d frames, walk from %d to %d, screenshot at %d, disconnect at %d, quit at %d" %
              (CLIENT_TOTAL_FRAMES, CLIENT_WALK_START, CLIENT_WALK_END, CLIENT_SHOT, CLIENT_DISCONNECT, CLIENT_QUIT))
        return 0
    print("journal: %d frames, screenshots at %d, %d, %d, %d, %d, %d, %d, %d, %d and %d, quit at %d" %
          (TOTAL_FRAMES, START_SHOT, DOORWAY_SHOT, END_SHOT, WEAPON_SHOT, WALL_SHOTS_SHOT, BARREL_EXPLODED_SHOT,
           GLASS_SHATTERED_SHOT, DEATH_SHOT, RESPAWN_SHOT, FADE_SHOT, QUIT_AT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
