#!/usr/bin/env python3
"""Writes the game's demo media under base/ (or the folder given as the argument):

- models/md5/demo/demo.md5mesh: a four-joint figure (origin, body, head, eyelid) with one quad;
- models/md5/demo/{idle,af_pose,ik_pose,pain,blink}.md5anim: its anims at 24 frames a second.
  "idle" walks the origin 8 units along x per cycle (root motion) while the head nods; "af_pose"
  and "ik_pose" are one-frame poses; "pain" twists the body; "blink" drops the eyelid;
- cameras/demo/intro.md5camera: a 90-frame camera at 30 frames a second with cuts at frames 30
  and 60, moving along x one unit a frame and turning a quarter about z over each shot.

Standard library only. The text is fixed to six decimals, so a second run writes the same bytes.
"""
import math
import os
import sys

# name, parent, position relative to the parent (as anims store it), quaternion x y z (w is
# positive and implied); the rest pose turns no joint, so the mesh's model-space positions are
# the sums along the chain.
JOINTS = [
    ("origin", -1, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0)),
    ("body", 0, (0.0, 0.0, 32.0), (0.0, 0.0, 0.0)),
    ("head", 1, (0.0, 0.0, 24.0), (0.0, 0.0, 0.0)),
    ("eyelid", 2, (4.0, 0.0, 4.0), (0.0, 0.0, 0.0)),
]


def model_position(joint):
    x = y = z = 0.0
    while joint >= 0:
        _, parent, pos, _ = JOINTS[joint]
        x, y, z = x + pos[0], y + pos[1], z + pos[2]
        joint = parent
    return (x, y, z)

FRAME_RATE = 24


def num(value):
    text = "%.6f" % value
    return "0.000000" if text == "-0.000000" else text


def vec(values):
    return "( " + " ".join(num(v) for v in values) + " )"


def mesh_text():
    lines = ["MD5Version 10", 'commandline "make_game_media.py: the demo figure"', "",
             "numJoints %d" % len(JOINTS), "numMeshes 1", "", "joints {"]
    for j, (name, parent, _, quat) in enumerate(JOINTS):
        lines.append('\t"%s" %d %s %s' % (name, parent, vec(model_position(j)), vec(quat)))
    lines += ["}", "", "mesh {", '\tshader "models/demo/skin"', "", "\tnumverts 4"]
    for i, st in enumerate(((0, 0), (1, 0), (1, 1), (0, 1))):
        lines.append("\tvert %d %s %d 1" % (i, vec(st), i))
    lines += ["", "\tnumtris 2", "\ttri 0 0 1 2", "\ttri 1 0 2 3", "", "\tnumweights 4"]
    # The quad stands on the body: two corners at the feet, two at the head.
    corners = ((1, (-8.0, 0.0, -32.0)), (1, (8.0, 0.0, -32.0)), (2, (8.0, 0.0, 0.0)), (2, (-8.0, 0.0, 0.0)))
    for i, (joint, offset) in enumerate(corners):
        lines.append("\tweight %d %d 1.000000 %s" % (i, joint, vec(offset)))
    lines += ["}", ""]
    return "\n".join(lines)


def quat_about(axis, angle):
    s = math.sin(angle * 0.5)
    return tuple(s * a for a in axis)


class Anim:
    """An anim: per joint its animated bits and a function of the frame giving (pos, quat)."""

    def __init__(self, comment, frames, motion):
        self.comment = comment
        self.frames = frames
        self.motion = motion  # joint index -> (bits, function(frame) -> (pos, quat))

    def pose(self, joint, frame):
        _, parent, pos, quat = JOINTS[joint]
        if joint in self.motion:
            return self.motion[joint][1](frame)
        return pos, quat

    def text(self):
        bits = [self.motion[j][0] if j in self.motion else 0 for j in range(len(JOINTS))]
        first, count = [], 0
        for b in bits:
            first.append(count if b else 0)
            count += bin(b).count("1")
        lines = ["MD5Version 10", 'commandline "make_game_media.py: %s"' % self.comment, "",
                 "numFrames %d" % self.frames, "numJoints %d" % len(JOINTS), "frameRate %d" % FRAME_RATE,
                 "numAnimatedComponents %d" % count, "", "hierarchy {"]
        for j, (name, parent, _, _) in enumerate(JOINTS):
            lines.append('\t"%s"\t%d %d %d' % (name, parent, bits[j], first[j]))
        lines += ["}", "", "bounds {"]
        for f in range(self.frames):
            x = self.pose(0, f)[0][0]
            lines.append("\t%s %s" % (vec((x - 8, -8, 0)), vec((x + 8, 8, 64))))
        lines += ["}", "", "baseframe {"]
        for j in range(len(JOINTS)):
            pos, quat = self.pose(j, 0)
            lines.append("\t%s %s" % (vec(pos), vec(quat)))
        lines += ["}", ""]
        for f in range(self.frames):
            values = []
            for j in range(len(JOINTS)):
                pos, quat = self.pose(j, f)
                comps = pos + quat
                values += [comps[c] for c in range(6) if bits[j] & (1 << c)]
            lines += ["frame %d {" % f, "\t" + " ".join(num(v) for v in values), "}", ""]
        return "\n".join(lines)


def anims():
    body_pos, head_pos, lid_pos = JOINTS[1][2], JOINTS[2][2], JOINTS[3][2]
    return {
        # 25 frames: the last is the first of the next cycle, 8 units on.
        "idle": Anim("the origin walks 8 along x per cycle, the head nods", 25, {
            0: (1, lambda f: ((8.0 * f / 24, 0.0, 0.0), (0.0, 0.0, 0.0))),
            2: (8, lambda f: (head_pos, quat_about((1, 0, 0), 0.2 * math.sin(math.pi * f / 12)))),
        }),
        "af_pose": Anim("the figure's rest pose", 1, {}),
        "ik_pose": Anim("the body leans forward for the leg solver", 1, {
            1: (0, lambda f: (body_pos, quat_about((0, 1, 0), 0.3))),
        }),
        "pain": Anim("the body twists and comes back", 13, {
            1: (16, lambda f: (body_pos, quat_about((0, 1, 0), 0.5 * math.sin(math.pi * f / 12)))),
        }),
        "blink": Anim("the eyelid drops and rises", 7, {
            3: (4, lambda f: ((lid_pos[0], lid_pos[1], lid_pos[2] - 2.0 * math.sin(math.pi * f / 6)),
                              (0.0, 0.0, 0.0))),
        }),
    }


def camera_text():
    frames, rate, cuts = 90, 30, (30, 60)
    lines = ["MD5Version 10", 'commandline "make_game_media.py: the demo camera"', "",
             "numFrames %d" % frames, "frameRate %d" % rate, "numCuts %d" % len(cuts), "", "cuts {"]
    lines += ["\t%d" % c for c in cuts]
    lines += ["}", "", "camera {"]
    for f in range(frames):
        shot_frame = f % 30
        quat = quat_about((0, 0, 1), 0.5 * math.pi * shot_frame / 29)
        lines.append("\t%s %s %s" % (vec((float(f), 0.0, 48.0)), vec(quat), num(90.0)))
    lines += ["}", ""]
    return "\n".join(lines)


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", newline="\n") as out:
        out.write(text)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "base")
    write(root, "models/md5/demo/demo.md5mesh", mesh_text())
    for name, anim in anims().items():
        write(root, "models/md5/demo/%s.md5anim" % name, anim.text())
    write(root, "cameras/demo/intro.md5camera", camera_text())


if __name__ == "__main__":
    main()
