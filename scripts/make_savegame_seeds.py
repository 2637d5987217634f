#!/usr/bin/env python3
"""Writes the save-game fuzz target's seeds: real saves of the shipped two-room map, made by the
built engine playing the shipped walk (scripts/make_journal.py) with three "saveGame" commands on
the way: at the start, in the east room with the demo monster awake, and with the exploding
barrel burning after the door opened; the walk quits after the last one. Run it again when the
save format changes.

Usage: make_savegame_seeds.py VORN3 OUTPUT_FOLDER
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_journal as walk  # noqa: E402

SAVES = {
    walk.START_SHOT + 2: "start",
    walk.MONSTER_AIM_AT + 8: "east_room",
    walk.BARREL_SHOT + 40: "mid_walk",
}
QUIT_AT = max(SAVES) + 2


def frame_events(frame):
    if frame == QUIT_AT:
        return [walk.console("quit")]
    # A console "script" command compiles text no file holds, which a load cannot compile again.
    events = [event for event in walk.frame_events(frame) if b"quit" not in event and b"script " not in event]
    if frame in SAVES:
        events.append(walk.console("saveGame " + SAVES[frame]))
    return events


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    engine, output = os.path.abspath(sys.argv[1]), sys.argv[2]
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with tempfile.TemporaryDirectory() as folder:
        save = os.path.join(folder, "save")
        journal = os.path.join(save, "base")
        os.makedirs(journal)
        with open(os.path.join(journal, "journal.dat"), "wb") as f:
            f.write(walk.journal_bytes(frame_events, QUIT_AT + 60))
        with open(os.path.join(journal, "journaldata.dat"), "wb") as f:
            f.write(walk.journal_data_bytes(os.path.join(source, "base")))
        env = dict(os.environ)
        if not env.get("DISPLAY"):
            env.setdefault("SDL_VIDEODRIVER", "offscreen")
        env.setdefault("ALSOFT_DRIVERS", "null")
        subprocess.run([engine, "+set", "fs_configpath", os.path.join(folder, "config"), "+set", "fs_savepath", save,
                        "+set", "com_journal", "2", "+set", "com_fixedTic", "1", "+set", "com_wipeSeconds", "0",
                        "+map", "two_rooms"], cwd=source, env=env, check=True, stdout=subprocess.DEVNULL)
        os.makedirs(output, exist_ok=True)
        for name in SAVES.values():
            shutil.copyfile(os.path.join(save, "korvath", "savegames", name + ".save"), os.path.join(output, name + ".save"))
            print("seed: %s" % os.path.join(output, name + ".save"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
