#!/usr/bin/env python3
"""Writes the game's demo media under base/ (or the folder given as the argument):

- models/md5/demo/demo.md5mesh: a four-joint figure (origin, body, head, eyelid) of three blocks
  (legs, torso, head) in the blue suit of textures/demo/figure.tga, and af/demo_figure.af, its
  ragdoll of three boxes over the blocks;
- models/md5/demo/{idle,af_pose,ik_pose,pain,blink}.md5anim: its anims at 24 frames a second.
  "idle" walks the origin 8 units along x per cycle (root motion) while the head nods; "af_pose"
  and "ik_pose" are one-frame poses; "pain" twists the body; "blink" drops the eyelid;
- models/md5/walker/walker.md5mesh: the walker, the demo actor: the demo figure's blocks on a
  pelvis with two legs for the walking leg IK (hip, knee, ankle and toe joints) and an eyelid
  plate, its anims {af_pose,ik_pose,walk,idle,blink,pain}.md5anim ("walk" steps on the spot,
  "idle" breathes, turns the head and blinks), stride.md5anim (the walk carrying it forward, the
  demo monster's) and af/walker.af, its ragdoll with hinged knees;
- cameras/demo/intro.md5camera: a 90-frame camera at 30 frames a second with cuts at frames 30
  and 60, moving along x one unit a frame and turning a quarter about z over each shot;
- the two rooms' props: models/two_rooms/crate.obj (a 32-unit crate standing on its origin),
  models/two_rooms/crate_broken.obj (what is left of it once broken: its floor, two loose planks
  and the stump of one side), models/two_rooms/post.obj (an 8 by 8 by 64 post),
  models/two_rooms/lamp_post.obj (a 96-unit pole under a lamp whose glass glows) and
  models/two_rooms/chain_link.obj (a 32-unit link of the hanging chain),
  models/two_rooms/security_camera.obj (the east room's camera, a 16-unit housing looking along x
  through a glowing lens) and security_camera_clip.obj (the one box it collides as), their images
  textures/two_rooms/crate.tga, post.tga and chain.tga, the beam's glow
  textures/two_rooms/beam.tga, the burn mark textures/two_rooms/burnmark.tga, the demo smoke's
  puff textures/demo/puff.tga, and sound/two_rooms/hum.wav, a one-second 110 Hz hum whose end
  meets its start, for looping;
- models/md5/player/player.md5mesh: the player, the same three blocks on "hips", "chest" and "head"
  and a forearm on "hand", where its weapon hangs, with its loops {idle,walk,run,jump,fall,crouch}.md5anim, its origin kept still;
- models/md5/weapons/pistol.md5mesh: the pistol's world model, a grip and a slide, with the joints
  the weapon looks for: "barrel" (shots and smoke leave it), "flash", "eject" and "melee", and
  models/items/pistol_clip.obj, the one box the dropped pistol collides as;
- models/formats/ase_block.ase, lwo2_block.lwo and lwob_block.lwo (the older LightWave form):
  16-unit blocks under four-sided roofs, 14 triangles each, one a format the engine imports,
  with their images textures/formats/*.tga (scripts/model_formats.py writes the formats);
- sound/two_rooms/door_open.wav and door_close.wav: the doorway's door sliding, a quarter of a
  second of rumble rising in pitch as it opens and falling as it closes, and door_stop.wav, the
  short thud where it stops;
- sound/feedback/*.wav: the multiplayer match's announcements as short tones, one tune each: the
  win and loss, "fight", the vote's call, pass and failure, the countdown's three, two and one,
  and sudden death;
- sound/weapons/fists_hit.wav and fists_miss.wav: the fists' punch landing, a short low smack,
  and missing, a soft swish of air falling in pitch;
- the projectiles' media (base/def/projectiles.def): models/projectiles/tracer.obj (a thin 32-unit
  streak behind a tracer's head along its flight), grenade.obj, blast.obj (the grenade's flash),
  debris.obj and brass.obj, textures/projectiles/bullet_hole.tga (a bullet's mark) and
  sound/projectiles/bullet_impact.wav, grenade_bounce.wav (two short strikes) and explode.wav (a
  falling rumble).
- the east room's shuttle: models/two_rooms/shuttle.obj (a 24 by 32 by 20 block on its origin
  with a cab jutting from its front, towards -y, so its turns show), its image
  textures/two_rooms/shuttle.tga (hazard stripes), sound/two_rooms/shuttle_move.wav (half a
  second of low whine as it gets going) and shuttle_stop.wav (the knock where it stops), and
  models/two_rooms/panel.obj, the wall panel facing -x whose screen shows the shuttle's GUI.
- the moveables (base/def/moveables.def): models/moveables/barrel.obj (a 24-unit wide, 32-unit
  tall barrel standing on its origin, two boxes turned by 45 degrees) and models/moveables/fan.obj
  (a ceiling fan's hub and two crossed blades hanging below its origin), in the crate's image.
- the glass (base/def/glass.def): models/glass/pane.obj (a single upright sheet 64 wide and 40
  tall standing on its origin, facing +y), textures/glass/pane.tga (a faint blue sheen with
  streaks), textures/glass/crack.tga (a hole with cracks running out of it) and
  sound/glass/shatter.wav (a bright crash that tinkles away).
- the items (base/def/items.def): models/items/armor_shard.obj (a 12-unit green plate with a
  white chevron, textures/items/armor_shard.tga), sound/items/pickup.wav (a bright rising chirp)
  and beacon.wav (the east room's beacon: a short soft chime).
- the demo bot (base/def/bot_demo.def): models/md5/bot/bot.md5mesh, the walker with a "weapon"
  joint at its right side that its weapon hangs from, and its anims {af_pose,idle,walk,pain}.md5anim,
  the walker's motions on that skeleton, its walk carrying it forward.

Standard library only. Images are uncompressed 24-bit TGA, the hum 22,050 Hz 16-bit mono. The text is fixed to six decimals, so a second run writes the same bytes.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import model_formats  # noqa: E402

# name, parent, position relative to the parent (as anims store it), quaternion x y z (w is
# positive and implied); the rest pose turns no joint, so the mesh's model-space positions are
# the sums along the chain.
JOINTS = [
    ("origin", -1, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0)),
    ("body", 0, (0.0, 0.0, 32.0), (0.0, 0.0, 0.0)),
    ("head", 1, (0.0, 0.0, 24.0), (0.0, 0.0, 0.0)),
    ("eyelid", 2, (4.0, 0.0, 4.0), (0.0, 0.0, 0.0)),
]


def model_position(joint, joints=JOINTS):
    x = y = z = 0.0
    while joint >= 0:
        _, parent, pos, _ = joints[joint]
        x, y, z = x + pos[0], y + pos[1], z + pos[2]
        joint = parent
    return (x, y, z)

FRAME_RATE = 24


def num(value):
    text = "%.6f" % value
    return "0.000000" if text == "-0.000000" else text


def vec(values):
    return "( " + " ".join(num(v) for v in values) + " )"


# The figure's three blocks, each on one joint: legs on the origin, the torso on "body", the
# head on "head"; (joint, low corner, high corner) in model space, the rest pose's.
FIGURE_BLOCKS = [
    (0, (-5.0, -4.0, 0.0), (5.0, 4.0, 28.0)),
    (1, (-8.0, -5.0, 28.0), (8.0, 5.0, 52.0)),
    (2, (-5.0, -5.0, 52.0), (5.0, 5.0, 62.0)),
]


def block_faces(low, high):
    """A box's six faces, each four corners counter-clockwise seen from outside."""
    (x0, y0, z0), (x1, y1, z1) = low, high
    return [
        ((x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)),
        ((x0, y1, z0), (x0, y0, z0), (x0, y0, z1), (x0, y1, z1)),
        ((x1, y1, z0), (x0, y1, z0), (x0, y1, z1), (x1, y1, z1)),
        ((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)),
        ((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)),
        ((x0, y1, z0), (x1, y1, z0), (x1, y0, z0), (x0, y0, z0)),
    ]


def mesh_text(comment="the demo figure", joints=JOINTS, blocks=FIGURE_BLOCKS):
    lines = ["MD5Version 10", 'commandline "make_game_media.py: %s"' % comment, "",
             "numJoints %d" % len(joints), "numMeshes 1", "", "joints {"]
    for j, (name, parent, _, quat) in enumerate(joints):
        lines.append('\t"%s" %d %s %s' % (name, parent, vec(model_position(j, joints)), vec(quat)))
    verts, tris, weights = [], [], []
    for joint, low, high in blocks:
        at = model_position(joint, joints)
        for corners in block_faces(low, high):
            first = len(verts)
            for st, corner in zip(((0, 1), (1, 1), (1, 0), (0, 0)), corners):
                verts.append(st)
                # Each corner hangs from its block's joint alone, at its offset from the joint.
                weights.append((joint, tuple(c - a for c, a in zip(corner, at))))
            # The renderer's triangles wind the other way round from the faces above.
            tris += [(first, first + 2, first + 1), (first, first + 3, first + 2)]
    lines += ["}", "", "mesh {", '\tshader "models/demo/skin"', "", "\tnumverts %d" % len(verts)]
    for i, st in enumerate(verts):
        lines.append("\tvert %d %s %d 1" % (i, vec(st), i))
    lines += ["", "\tnumtris %d" % len(tris)]
    for i, tri in enumerate(tris):
        lines.append("\ttri %d %d %d %d" % ((i,) + tri))
    lines += ["", "\tnumweights %d" % len(weights)]
    for i, (joint, offset) in enumerate(weights):
        lines.append("\tweight %d %d 1.000000 %s" % (i, joint, vec(offset)))
    lines += ["}", ""]
    return "\n".join(lines)


def figure_text():
    """The figure's ragdoll: one box per block of the mesh, a ball-and-socket waist at "body" and
    a hinged neck at "head"; the bodies carry their blocks' joints."""
    return """// make_game_media.py: the demo figure's ragdoll, three boxes over the mesh's three blocks.

articulatedFigure demo_figure
{
	settings {
		model "demo"
		friction 0.01, 0.01, 0.8, 0.5
		suspendSpeed 20, 30, 40, 60
		noMoveTime 1
		noMoveTranslation 10
		noMoveRotation 10
		minMoveTime -1
		maxMoveTime -1
		totalMass 30
		contents corpse
		clipMask solid, corpse
		selfCollision 0
	}

	body "legs" {
		joint "origin"
		mod orientation
		model box( ( -5, -4, -14 ), ( 5, 4, 14 ) )
		origin ( 0, 0, 14 )
		density 0.2
		containedJoints "origin"
	}

	body "torso" {
		joint "body"
		mod orientation
		model box( ( -8, -5, -12 ), ( 8, 5, 12 ) )
		origin ( 0, 0, 40 )
		density 0.2
		containedJoints "body"
	}

	body "head" {
		joint "head"
		mod orientation
		model box( ( -5, -5, -5 ), ( 5, 5, 5 ) )
		origin ( 0, 0, 57 )
		density 0.1
		containedJoints "head eyelid"
	}

	ballAndSocketJoint "waist" {
		body1 "torso"
		body2 "legs"
		anchor joint( "body" )
		coneLimit ( 0, 0, 1 ), 45, ( 0, 0, 1 )
	}

	hinge "neck" {
		body1 "head"
		body2 "torso"
		anchor joint( "head" )
		axis ( 0, 1, 0 )
		limit 0, 60, 0
	}
}
"""


def quat_about(axis, angle):
    s = math.sin(angle * 0.5)
    return tuple(s * a for a in axis)


class Anim:
    """An anim: per joint its animated bits and a function of the frame giving (pos, quat)."""

    def __init__(self, comment, frames, motion, joints=JOINTS):
        self.comment = comment
        self.frames = frames
        self.motion = motion  # joint index -> (bits, function(frame) -> (pos, quat))
        self.joints = joints

    def pose(self, joint, frame):
        _, parent, pos, quat = self.joints[joint]
        if joint in self.motion:
            return self.motion[joint][1](frame)
        return pos, quat

    def text(self):
        joints = self.joints
        bits = [self.motion[j][0] if j in self.motion else 0 for j in range(len(joints))]
        first, count = [], 0
        for b in bits:
            first.append(count if b else 0)
            count += bin(b).count("1")
        lines = ["MD5Version 10", 'commandline "make_game_media.py: %s"' % self.comment, "",
                 "numFrames %d" % self.frames, "numJoints %d" % len(joints), "frameRate %d" % FRAME_RATE,
                 "numAnimatedComponents %d" % count, "", "hierarchy {"]
        for j, (name, parent, _, _) in enumerate(joints):
            lines.append('\t"%s"\t%d %d %d' % (name, parent, bits[j], first[j]))
        lines += ["}", "", "bounds {"]
        for f in range(self.frames):
            x = self.pose(0, f)[0][0]
            lines.append("\t%s %s" % (vec((x - 8, -8, 0)), vec((x + 8, 8, 64))))
        lines += ["}", "", "baseframe {"]
        for j in range(len(joints)):
            pos, quat = self.pose(j, 0)
            lines.append("\t%s %s" % (vec(pos), vec(quat)))
        lines += ["}", ""]
        for f in range(self.frames):
            values = []
            for j in range(len(joints)):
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


# The walker, the demo actor: the demo figure's blocks on a pelvis with two legs of hip, knee,
# ankle and toe joints for the walking leg IK, an eyelid plate in front of its face, and its
# ragdoll af/walker.af with a body per block. The knees are bent a little forward, so the leg
# solver knows which way they fold.
WALKER_JOINTS = [
    ("origin", -1, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0)),
    ("hips", 0, (0.0, 0.0, 30.0), (0.0, 0.0, 0.0)),
    ("body", 1, (0.0, 0.0, 2.0), (0.0, 0.0, 0.0)),
    ("head", 2, (0.0, 0.0, 22.0), (0.0, 0.0, 0.0)),
    ("eyelid", 3, (4.0, 0.0, 4.0), (0.0, 0.0, 0.0)),
    ("l_hip", 1, (0.0, 4.0, 0.0), (0.0, 0.0, 0.0)),
    ("l_knee", 5, (1.0, 0.0, -14.0), (0.0, 0.0, 0.0)),
    ("l_ankle", 6, (-1.0, 0.0, -13.0), (0.0, 0.0, 0.0)),
    ("l_foot", 7, (3.0, 0.0, -3.0), (0.0, 0.0, 0.0)),
    ("r_hip", 1, (0.0, -4.0, 0.0), (0.0, 0.0, 0.0)),
    ("r_knee", 9, (1.0, 0.0, -14.0), (0.0, 0.0, 0.0)),
    ("r_ankle", 10, (-1.0, 0.0, -13.0), (0.0, 0.0, 0.0)),
    ("r_foot", 11, (3.0, 0.0, -3.0), (0.0, 0.0, 0.0)),
]

WALKER_BLOCKS = [
    (1, (-4.0, -6.0, 26.0), (4.0, 6.0, 32.0)),
    (2, (-6.0, -7.0, 32.0), (6.0, 7.0, 51.0)),
    (3, (-4.0, -4.0, 51.0), (4.0, 4.0, 61.0)),
    (4, (4.0, -3.0, 58.0), (5.0, 3.0, 60.0)),
    (5, (-2.0, 2.0, 16.0), (2.0, 6.0, 26.0)),
    (6, (-2.0, 2.0, 3.0), (2.0, 6.0, 16.0)),
    (7, (-2.0, 2.0, 0.0), (5.0, 6.0, 3.0)),
    (9, (-2.0, -6.0, 16.0), (2.0, -2.0, 26.0)),
    (10, (-2.0, -6.0, 3.0), (2.0, -2.0, 16.0)),
    (11, (-2.0, -6.0, 0.0), (5.0, -2.0, 3.0)),
]


def walker_figure_text():
    """The walker's ragdoll: pelvis, torso and head as the demo figure's, thighs on ball-and-socket
    hips and shins (with the feet) on hinged knees, so that it folds up when it falls."""
    legs = ""
    for side, y in (("l", 4), ("r", -4)):
        legs += """
	body "%(s)s_thigh" {
		joint "%(s)s_hip"
		mod orientation
		model box( ( -2, -2, -5 ), ( 2, 2, 5 ) )
		origin ( 0, %(y)d, 21 )
		density 0.2
		containedJoints "*%(s)s_hip -*%(s)s_knee"
	}

	body "%(s)s_shin" {
		joint "%(s)s_knee"
		mod orientation
		model box( ( -2, -2, -8 ), ( 2, 2, 8 ) )
		origin ( 0, %(y)d, 8 )
		density 0.2
		containedJoints "*%(s)s_knee"
	}
""" % {"s": side, "y": y}
    joints = ""
    for side in ("l", "r"):
        joints += """
	ballAndSocketJoint "%(s)s_hip" {
		body1 "%(s)s_thigh"
		body2 "pelvis"
		anchor joint( "%(s)s_hip" )
		coneLimit ( 0, 0, -1 ), 60, ( 0, 0, -1 )
	}

	hinge "%(s)s_knee" {
		body1 "%(s)s_shin"
		body2 "%(s)s_thigh"
		anchor joint( "%(s)s_knee" )
		axis ( 0, 1, 0 )
		limit 0, 90, 0
	}
""" % {"s": side}
    return """// make_game_media.py: the walker's ragdoll, a box over each block of its mesh.

articulatedFigure walker
{
	settings {
		model "walker"
		friction 0.01, 0.01, 0.8, 0.5
		suspendSpeed 20, 30, 40, 60
		noMoveTime 1
		noMoveTranslation 10
		noMoveRotation 10
		minMoveTime -1
		maxMoveTime -1
		totalMass 40
		contents corpse
		clipMask solid, corpse
		selfCollision 0
	}

	body "pelvis" {
		joint "origin"
		mod orientation
		model box( ( -4, -6, -3 ), ( 4, 6, 3 ) )
		origin ( 0, 0, 29 )
		density 0.2
		containedJoints "*origin -*body -*l_hip -*r_hip"
	}

	body "torso" {
		joint "body"
		mod orientation
		model box( ( -6, -7, -9 ), ( 6, 7, 9 ) )
		origin ( 0, 0, 41 )
		density 0.2
		containedJoints "*body -*head"
	}

	body "head" {
		joint "head"
		mod orientation
		model box( ( -4, -4, -5 ), ( 4, 4, 5 ) )
		origin ( 0, 0, 56 )
		density 0.1
		containedJoints "*head"
	}
""" + legs + """
	ballAndSocketJoint "waist" {
		body1 "torso"
		body2 "pelvis"
		anchor joint( "body" )
		coneLimit ( 0, 0, 1 ), 30, ( 0, 0, 1 )
	}

	hinge "neck" {
		body1 "head"
		body2 "torso"
		anchor joint( "head" )
		axis ( 0, 1, 0 )
		limit 0, 60, 0
	}
""" + joints + """}
"""


def walker_anims():
    j = WALKER_JOINTS

    def turn(joint, axis, angle):
        return (j[joint][2], quat_about(axis, angle))

    def step(phase):
        """How high a leg is lifted at a phase of the step cycle: up in the first half, planted in
        the second."""
        return max(0.0, math.sin(2.0 * math.pi * phase))

    def leg(hip, knee, offset):
        # The thigh swings forward and the shin back by twice as much: the foot rises under the
        # body and comes down where it was. A turn about +y takes +z towards -x.
        return {
            hip: (16, lambda f: turn(hip, (0, 1, 0), 0.5 * step(f / 24.0 + offset))),
            knee: (16, lambda f: turn(knee, (0, 1, 0), -1.0 * step(f / 24.0 + offset))),
        }

    walk = {}
    walk.update(leg(5, 6, 0.0))
    walk.update(leg(9, 10, 0.5))
    return {
        "af_pose": Anim("the walker's rest pose", 1, {}, j),
        "ik_pose": Anim("the walker's pose for the leg solver", 1, {}, j),
        # 25 frames: the last is the first of the next cycle; the origin stays, the feet step.
        "walk": Anim("the walker walks on the spot", 25, walk, j),
        # Four seconds: the torso breathes, the head looks left and right and the eyelid drops once.
        "idle": Anim("the walker breathes, turns its head and blinks", 97, {
            2: (16, lambda f: turn(2, (0, 1, 0), 0.05 * math.sin(math.pi * f / 24))),
            3: (32, lambda f: turn(3, (0, 0, 1), 0.6 * math.sin(math.pi * f / 48))),
            4: (4, lambda f: ((j[4][2][0], j[4][2][1],
                               j[4][2][2] - 2.0 * math.sin(math.pi * (f - 20) / 6) * (20 <= f <= 26)),
                              (0.0, 0.0, 0.0))),
        }, j),
        "blink": Anim("the walker's eyelid drops and rises", 7, {
            4: (4, lambda f: ((j[4][2][0], j[4][2][1], j[4][2][2] - 2.0 * math.sin(math.pi * f / 6)),
                              (0.0, 0.0, 0.0))),
        }, j),
        "pain": Anim("the walker doubles up and straightens", 13, {
            2: (16, lambda f: turn(2, (0, 1, 0), -0.6 * math.sin(math.pi * f / 12))),
            3: (16, lambda f: turn(3, (0, 1, 0), -0.3 * math.sin(math.pi * f / 12))),
        }, j),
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


def box_obj(comment, material, size, height):
    """A closed box standing on its origin, x and y from -size/2 to size/2, z from 0 to height.
    Faces run counter-clockwise seen from outside, each with its own corners, normal and image."""
    h = size / 2.0
    # normal, then the four corners counter-clockwise from outside
    faces = [
        ((1, 0, 0), ((h, -h, 0), (h, h, 0), (h, h, height), (h, -h, height))),
        ((-1, 0, 0), ((-h, h, 0), (-h, -h, 0), (-h, -h, height), (-h, h, height))),
        ((0, 1, 0), ((h, h, 0), (-h, h, 0), (-h, h, height), (h, h, height))),
        ((0, -1, 0), ((-h, -h, 0), (h, -h, 0), (h, -h, height), (-h, -h, height))),
        ((0, 0, 1), ((-h, -h, height), (h, -h, height), (h, h, height), (-h, h, height))),
        ((0, 0, -1), ((-h, h, 0), (h, h, 0), (h, -h, 0), (-h, -h, 0))),
    ]
    lines = ["# make_game_media.py: %s" % comment, "o box", "usemtl %s" % material]
    for normal, corners in faces:
        for c in corners:
            lines.append("v %s" % " ".join(num(v) for v in c))
    # The image spans each face once, across and up.
    for _ in faces:
        for s, t in ((0, 0), (1, 0), (1, 1), (0, 1)):
            lines.append("vt %s %s" % (num(s), num(t)))
    for normal, _ in faces:
        lines.append("vn %s" % " ".join(num(v) for v in normal))
    # Two triangles a face: the reader takes triangles only.
    for f in range(len(faces)):
        a = f * 4 + 1
        for tri in ((0, 1, 2), (0, 2, 3)):
            lines.append("f " + " ".join("%d/%d/%d" % (a + k, a + k, f + 1) for k in tri))
    lines.append("")
    return "\n".join(lines)


def parts_obj(comment, parts):
    """Boxes of several materials in one model: parts are (object, material, boxes), each box
    (x, y, bottom, width, depth, height, yaw in degrees) centred on x and y, turned about its
    upright axis. Each part is an object of its own, whose corners are numbered from 1."""
    lines = ["# make_game_media.py: %s" % comment]
    for object_name, material, boxes in parts:
        lines += ["o %s" % object_name, "usemtl %s" % material]
        positions, normals = [], []
        for cx, cy, z0, sx, sy, sz, yaw in boxes:
            c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))

            def turn(x, y):
                return (cx + c * x - s * y, cy + s * x + c * y)

            hx, hy, z1 = sx / 2.0, sy / 2.0, z0 + sz
            # normal (in the box's own axes), then the four corners counter-clockwise from outside
            faces = [
                ((1, 0, 0), ((hx, -hy, z0), (hx, hy, z0), (hx, hy, z1), (hx, -hy, z1))),
                ((-1, 0, 0), ((-hx, hy, z0), (-hx, -hy, z0), (-hx, -hy, z1), (-hx, hy, z1))),
                ((0, 1, 0), ((hx, hy, z0), (-hx, hy, z0), (-hx, hy, z1), (hx, hy, z1))),
                ((0, -1, 0), ((-hx, -hy, z0), (hx, -hy, z0), (hx, -hy, z1), (-hx, -hy, z1))),
                ((0, 0, 1), ((-hx, -hy, z1), (hx, -hy, z1), (hx, hy, z1), (-hx, hy, z1))),
                ((0, 0, -1), ((-hx, hy, z0), (hx, hy, z0), (hx, -hy, z0), (-hx, -hy, z0))),
            ]
            for (nx, ny, nz), corners in faces:
                normals.append((c * nx - s * ny, s * nx + c * ny, nz))
                for x, y, z in corners:
                    positions.append(turn(x, y) + (z,))
        for p in positions:
            lines.append("v %s" % " ".join(num(v) for v in p))
        for _ in normals:
            for s_, t in ((0, 0), (1, 0), (1, 1), (0, 1)):
                lines.append("vt %s %s" % (num(s_), num(t)))
        for n in normals:
            lines.append("vn %s" % " ".join(num(v) for v in n))
        for f in range(len(normals)):
            a = f * 4 + 1
            for tri in ((0, 1, 2), (0, 2, 3)):
                lines.append("f " + " ".join("%d/%d/%d" % (a + k, a + k, f + 1) for k in tri))
    lines.append("")
    return "\n".join(lines)


# The crate once broken: its floor, two planks fallen across it and the stump of one side.
BROKEN_CRATE = [
    (0.0, 0.0, 0.0, 32.0, 32.0, 3.0, 0.0),
    (-4.0, 5.0, 3.0, 30.0, 7.0, 3.0, 20.0),
    (5.0, -6.0, 6.0, 28.0, 7.0, 3.0, -35.0),
    (14.5, 0.0, 3.0, 3.0, 32.0, 9.0, 0.0),
]

# The security camera, centred on its origin and looking along x: its housing and the lens in
# front; it collides as one box over both.
CAMERA_HOUSING = [(0.0, 0.0, -4.0, 16.0, 10.0, 8.0, 0.0)]
CAMERA_LENS = [(10.0, 0.0, -2.5, 4.0, 5.0, 5.0, 0.0)]
CAMERA_CLIP = [(2.0, 0.0, -4.0, 20.0, 10.0, 8.0, 0.0)]

# The dropped pistol's collision box, round its grip and slide.
PISTOL_CLIP = [(3.0, 0.0, -5.0, 12.0, 3.0, 7.0, 0.0)]

# The lamp post: a pole, the lamp's housing on top and its glass below the housing.
LAMP_POLE = [(0.0, 0.0, 0.0, 4.0, 4.0, 90.0, 0.0), (0.0, 0.0, 96.0, 14.0, 14.0, 4.0, 0.0)]
LAMP_GLASS = [(0.0, 0.0, 90.0, 10.0, 10.0, 6.0, 0.0)]

# A link of the hanging chain: a 32-unit ring of bars centred on its origin, as the chain's
# bodies are, open towards x.
CHAIN_LINK = [
    (0.0, -4.0, -16.0, 2.0, 2.0, 32.0, 0.0),
    (0.0, 4.0, -16.0, 2.0, 2.0, 32.0, 0.0),
    (0.0, 0.0, 13.0, 2.0, 6.0, 2.0, 0.0),
    (0.0, 0.0, -15.0, 2.0, 6.0, 2.0, 0.0),
]


# The east room's shuttle: its body and the cab on its front, towards -y.
SHUTTLE_BODY = [(0.0, 0.0, 0.0, 24.0, 32.0, 20.0, 0.0)]
SHUTTLE_CAB = [(0.0, -20.0, 4.0, 16.0, 8.0, 12.0, 0.0)]

# The wall panel: a frame 2 deep, 64 wide and 48 high standing on its origin, against a wall at
# its +x side; its screen is a face of its own just in front of the frame, towards -x.
PANEL_FRAME = [(0.0, 0.0, 0.0, 2.0, 64.0, 48.0, 0.0)]


def panel_obj(comment):
    """The frame as a box of the post's surface and the screen as one face of the GUI surface,
    its image across from +y to -y (left to right seen from -x) and down from the top."""
    lines = parts_obj(comment, [("frame", "textures/two_rooms/post", PANEL_FRAME)]).rstrip("\n").split("\n")
    x, hy, z0, z1 = -1.25, 29.0, 3.0, 45.0
    lines += ["o screen", "usemtl textures/two_rooms/shuttle_screen"]
    for corner in ((x, hy, z0), (x, -hy, z0), (x, -hy, z1), (x, hy, z1)):
        lines.append("v %s" % " ".join(num(v) for v in corner))
    for st in ((0, 0), (1, 0), (1, 1), (0, 1)):
        lines.append("vt %s %s" % (num(st[0]), num(st[1])))
    lines.append("vn %s" % " ".join(num(v) for v in (-1, 0, 0)))
    for tri in ((0, 1, 2), (0, 2, 3)):
        lines.append("f " + " ".join("%d/%d/1" % (k + 1, k + 1) for k in tri))
    lines.append("")
    return "\n".join(lines)


# The player: three blocks like the figure's on a skeleton of the joints the player's definition
# names, "hips" (the legs hang from it), "chest" (the torso turns about it) and "head", and a
# forearm reaching forward from its right side to "hand", which its weapon hangs from: out in
# front of the torso and on the side the side camera sees while the player walks east. It stands
# 58 units tall, a little lower than the figure, so a view from 68 units above its feet looks
# over its head. Its anims keep the origin still: the player's physics moves it.
PLAYER_JOINTS = [
    ("origin", -1, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0)),
    ("hips", 0, (0.0, 0.0, 26.0), (0.0, 0.0, 0.0)),
    ("chest", 1, (0.0, 0.0, 11.0), (0.0, 0.0, 0.0)),
    ("head", 2, (0.0, 0.0, 11.0), (0.0, 0.0, 0.0)),
    ("hand", 2, (11.0, -8.0, -2.0), (0.0, 0.0, 0.0)),
]

PLAYER_BLOCKS = [
    (1, (-5.0, -4.0, 0.0), (5.0, 4.0, 26.0)),
    (2, (-8.0, -5.0, 26.0), (8.0, 5.0, 48.0)),
    (3, (-5.0, -5.0, 48.0), (5.0, 5.0, 58.0)),
    (4, (0.0, -9.5, 33.0), (9.5, -5.0, 37.0)),
]


# The pistol, held at its origin in the grip: the slide runs along +x from "barrel", "flash" sits
# at its muzzle end, "eject" over the port on its top and "melee" at the butt of the grip.
PISTOL_JOINTS = [
    ("origin", -1, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0)),
    ("barrel", 0, (2.0, 0.0, 1.5), (0.0, 0.0, 0.0)),
    ("flash", 1, (8.0, 0.0, 0.0), (0.0, 0.0, 0.0)),
    ("eject", 1, (3.0, 0.0, 1.5), (0.0, 0.0, 0.0)),
    ("melee", 0, (0.0, 0.0, -5.0), (0.0, 0.0, 0.0)),
]

PISTOL_BLOCKS = [
    (0, (-1.5, -1.0, -5.0), (1.5, 1.0, 0.0)),
    (1, (-2.0, -1.2, 0.0), (10.0, 1.2, 3.0)),
]


def player_anims():
    """The loops the player's script plays; each ends on its first frame. Hips and chest turn about
    y (positive leans forward along x); the chest's turn adds to the hips'."""
    hips, chest = PLAYER_JOINTS[1][2], PLAYER_JOINTS[2][2]

    def turn(pos, lean, swing, frames):
        return lambda f: (pos, quat_about((0, 1, 0), lean + swing * math.sin(2.0 * math.pi * f / (frames - 1))))

    def loop(comment, frames, hips_turn, chest_turn, hips_pos=hips):
        motion = {2: (16, turn(chest, chest_turn[0], chest_turn[1], frames))}
        if hips_turn is not None:
            # The hips' height is animated only where it leaves the rest pose.
            bits = 16 if hips_pos == hips else 20
            motion[1] = (bits, turn(hips_pos, hips_turn[0], hips_turn[1], frames))
        return Anim(comment, frames, motion, PLAYER_JOINTS)

    return {
        "idle": loop("the chest breathes", 25, None, (0.0, 0.04)),
        "walk": loop("the legs swing, the chest sways back against them", 25, (0.0, 0.3), (0.0, -0.4)),
        "run": loop("the legs swing wide under a forward lean", 13, (0.0, 0.5), (0.25, -0.55)),
        "jump": loop("the legs tuck back, the chest stays upright", 13, (0.5, 0.08), (-0.4, -0.08)),
        "fall": loop("the legs dangle", 13, (0.0, 0.15), (0.0, -0.1)),
        "crouch": loop("a squat: the hips drop, the legs reach forward", 25, (-1.1, 0.0), (1.3, 0.03),
                       (0.0, 0.0, 17.0)),
    }


def tga(width, height, pixel):
    """An uncompressed 24-bit image, rows from the top; pixel(x, y) gives (r, g, b) in 0..255."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0x20)
    data = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b = (max(0, min(255, int(round(c)))) for c in pixel(x, y))
            data += bytes((b, g, r))
    return header + bytes(data)


def block_pixel(colour, stripe):
    """A block's image: its colour with a light stripe across at every stripe-th row, so each of
    the format blocks is told apart by eye."""
    def pixel(x, y):
        light = 1.0 if (y // 4) % stripe else 1.6
        edge = 0.6 if x in (0, 15) or y in (0, 15) else 1.0
        return tuple(c * light * edge for c in colour)
    return pixel


# The format blocks by the west room's far wall: image name, colour and stripe spacing. The
# Collada block's has no "_": its material name is read with every "_" as "/".
FORMAT_BLOCKS = [("ase_block", (150, 60, 50), 2), ("lwo2_block", (50, 120, 60), 3), ("lwob_block", (60, 70, 150), 4),
                 ("daeblock", (140, 130, 50), 5), ("ma_block", (130, 60, 140), 6)]


def format_blocks(root):
    """The models of the imported formats: one 16-unit roofed block each, with its own image."""
    tris = model_formats.roofed_block(16.0, 8.0)
    write(root, "models/formats/ase_block.ase",
          model_formats.ase_text("make_game_media.py: a block of the ASE format",
                                 "C:\\models\\base\\textures\\formats\\ase_block", tris))
    write_bytes(root, "models/formats/lwo2_block.lwo",
                model_formats.lwo2_bytes("textures/formats/lwo2_block", (1.0, 1.0, 1.0), tris))
    write_bytes(root, "models/formats/lwob_block.lwo",
                model_formats.lwob_bytes("textures/formats/lwob_block", (1.0, 1.0, 1.0), tris))
    write(root, "models/formats/dae_block.dae",
          model_formats.dae_text("make_game_media.py: a block of the Collada format", "textures/formats/daeblock",
                                 tris))
    write(root, "models/formats/ma_block.ma",
          model_formats.ma_text("make_game_media.py: a block of the Maya ASCII format",
                                "C:/models/base/textures/formats/ma_block", tris))
    for name, colour, stripe in FORMAT_BLOCKS:
        write_bytes(root, "textures/formats/%s.tga" % name, tga(16, 16, block_pixel(colour, stripe)))


def crate_pixel(x, y):
    # Three planks across, a darker frame round the edge and a diagonal brace.
    frame = x < 6 or x > 57 or y < 6 or y > 57
    brace = abs(x - y) < 4
    seam = y % 21 == 0
    grain = 10.0 * math.sin(x * 0.7 + 3.0 * math.sin(y * 0.3))
    shade = 0.65 if frame or brace else (0.5 if seam else 1.0)
    return (shade * (170 + grain), shade * (118 + grain * 0.8), shade * (62 + grain * 0.5))


def post_pixel(x, y):
    # Grey metal with a yellow band near the top.
    band = 4 <= y < 12
    rib = 0.85 if x % 8 in (0, 7) else 1.0
    return (230 * rib, 190 * rib, 40 * rib) if band else (120 * rib, 124 * rib, 132 * rib)


def shuttle_pixel(x, y):
    # Yellow and black hazard stripes running diagonally, 8 pixels wide.
    return (230, 190, 30) if ((x + y) // 8) % 2 == 0 else (30, 30, 30)


def puff_pixel(x, y):
    # A soft round spot, bright in the middle, black at the rim (drawn added).
    d = math.hypot(x - 15.5, y - 15.5) / 15.5
    v = max(0.0, 1.0 - d) ** 2 * 255
    return (v, v, v)


def beam_pixel(x, y):
    # Bright along the middle of the strip's width (t), fading to black at both edges.
    t = abs(y - 7.5) / 7.5
    v = max(0.0, 1.0 - t) ** 1.5 * 255
    return (v, v, v)


def burnmark_pixel(x, y):
    # How much a spot darkens what it lies on (the material takes it away): full in the middle,
    # nothing at the rim, with a ragged edge.
    dx, dy = x - 31.5, y - 31.5
    ragged = 1.0 + 0.12 * math.sin(5.0 * math.atan2(dy, dx)) + 0.06 * math.sin(13.0 * math.atan2(dy, dx))
    d = math.hypot(dx, dy) / (31.5 * ragged)
    v = max(0.0, min(1.0, 1.5 * (1.0 - d))) ** 0.6 * 240
    return (v, v * 0.97, v * 0.94)


def figure_pixel(x, y):
    # A blue suit with a pale band across every block and a seam down the middle.
    band = 12 <= y < 18
    seam = x in (15, 16)
    if band:
        return (220, 200, 150)
    shade = 0.7 if seam else 1.0
    return (shade * 60, shade * 110, shade * 190)


def chain_pixel(x, y):
    # Dark steel, brighter along the middle of each bar.
    v = 90 + 60 * (1.0 - abs(x - 3.5) / 3.5)
    return (v, v, v * 1.05)


def hum_wav():
    rate, frequency = 22050, 110
    count = rate  # a whole number of cycles: the end meets the start
    samples = bytearray()
    for i in range(count):
        phase = 2.0 * math.pi * frequency * i / rate
        value = int(round(6000 * math.sin(phase) + 2000 * math.sin(2 * phase)))
        samples += struct.pack("<h", value)
    header = b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(samples))
    return header + bytes(samples)


def wav_bytes(rate, samples):
    header = b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(samples))
    return header + bytes(samples)


def tune_wav(notes):
    # Each note (frequency, seconds) rises and falls over 5 ms, so the tune starts and ends on
    # silence without a click; frequency 0 is a rest.
    rate = 22050
    ramp = rate // 200
    samples = bytearray()
    for frequency, seconds in notes:
        count = int(rate * seconds)
        for i in range(count):
            gain = min(1.0, i / ramp, (count - 1 - i) / ramp)
            phase = 2.0 * math.pi * frequency * i / rate
            value = int(round(gain * (7000 * math.sin(phase) + 1500 * math.sin(3 * phase))))
            samples += struct.pack("<h", value)
    return wav_bytes(rate, samples)


def slide_wav(start, end, seconds):
    # A rumble gliding from one pitch to the other, its harmonics rough like a door in its
    # runners, faded in and out over 10 ms.
    rate = 22050
    count = int(rate * seconds)
    ramp = rate // 100
    samples = bytearray()
    phase = 0.0
    for i in range(count):
        frequency = start + (end - start) * i / count
        phase += 2.0 * math.pi * frequency / rate
        gain = min(1.0, i / ramp, (count - 1 - i) / ramp)
        value = int(round(gain * (5000 * math.sin(phase) + 2500 * math.sin(2.5 * phase) +
                                  1200 * math.sin(7.0 * phase))))
        samples += struct.pack("<h", value)
    return wav_bytes(rate, samples)


def thud_wav():
    # A low knock that dies away over a tenth of a second.
    rate = 22050
    count = rate // 10
    samples = bytearray()
    for i in range(count):
        phase = 2.0 * math.pi * 70.0 * i / rate
        value = int(round(9000 * math.exp(-40.0 * i / rate) * math.sin(phase)))
        samples += struct.pack("<h", value)
    return wav_bytes(rate, samples)


def smack_wav():
    # A punch landing: a low knock with a rough edge, gone in 80 ms.
    rate = 22050
    count = rate * 8 // 100
    samples = bytearray()
    for i in range(count):
        phase = 2.0 * math.pi * 120.0 * i / rate
        decay = math.exp(-60.0 * i / rate)
        value = int(round(decay * (8000 * math.sin(phase) + 3000 * math.sin(3.7 * phase))))
        samples += struct.pack("<h", value)
    return wav_bytes(rate, samples)


def swish_wav():
    # A punch missing: a quiet glide from 900 to 300 Hz with a ragged overtone, swelling and
    # fading over 150 ms.
    rate = 22050
    count = rate * 15 // 100
    samples = bytearray()
    phase = 0.0
    for i in range(count):
        phase += 2.0 * math.pi * (900.0 - 600.0 * i / count) / rate
        gain = math.sin(math.pi * i / count)
        value = int(round(gain * (2500 * math.sin(phase) + 1200 * math.sin(5.3 * phase))))
        samples += struct.pack("<h", value)
    return wav_bytes(rate, samples)


def bullet_hole_pixel(x, y):
    # How much a bullet's mark darkens the wall (the material takes it away): a dark core with
    # a scorched ring that thins out towards the rim.
    d = math.hypot(x - 15.5, y - 15.5) / 15.5
    v = 250 if d < 0.35 else max(0.0, 1.0 - (d - 0.35) / 0.65) ** 1.5 * 200
    return (v, v, v)


def pane_obj(comment, material, width, height):
    """One upright sheet standing on its origin, x from -width/2 to width/2, z from 0 to height,
    in the plane y = 0 facing +y: the breakable glass splits its triangles into shards."""
    h = width / 2.0
    lines = ["# make_game_media.py: %s" % comment, "o pane", "usemtl %s" % material]
    for c in ((h, 0, 0), (-h, 0, 0), (-h, 0, height), (h, 0, height)):
        lines.append("v %s" % " ".join(num(v) for v in c))
    for s, t in ((0, 1), (1, 1), (1, 0), (0, 0)):
        lines.append("vt %s %s" % (num(s), num(t)))
    lines.append("vn 0 1 0")
    for tri in ((1, 2, 3), (1, 3, 4)):
        lines.append("f " + " ".join("%d/%d/1" % (k, k) for k in tri))
    lines.append("")
    return "\n".join(lines)


def pane_pixel(x, y):
    # Glass adds a faint blue sheen to what is behind it, brighter along a few diagonal streaks.
    streak = 1.0 if (x + y) % 23 < 2 or (x + y) % 37 < 1 else 0.0
    return (18 + 30 * streak, 28 + 40 * streak, 44 + 50 * streak)


def crack_pixel(x, y):
    # How much a hole in the glass darkens it: a dark core and six thin cracks running out.
    dx, dy = x - 15.5, y - 15.5
    d = math.hypot(dx, dy) / 15.5
    if d < 0.2:
        return (230, 230, 230)
    angle = math.atan2(dy, dx) * 3.0 / math.pi
    near = abs(angle - round(angle))
    v = 200 * max(0.0, 1.0 - d) if near < 0.08 else 0
    return (v, v, v)


def shatter_wav():
    # Glass breaking: a bright crash of high partials that tinkles away over half a second.
    rate = 22050
    count = rate // 2
    samples = bytearray()
    for i in range(count):
        t = i / rate
        gain = min(1.0, i / 40.0) * math.exp(-7.0 * t)
        value = gain * (5000 * math.sin(2 * math.pi * 2900 * t) + 4000 * math.sin(2 * math.pi * 4170 * t) +
                        3000 * math.sin(2 * math.pi * 5230 * t * (1.0 - 0.2 * t)))
        samples += struct.pack("<h", max(-32767, min(32767, int(round(value)))))
    return wav_bytes(rate, samples)


def armor_shard_pixel(x, y):
    # Green with a white chevron pointing up and a dark rim.
    rim = x < 2 or x > 29 or y < 2 or y > 29
    chevron = abs(abs(x - 15.5) - (y - 6)) < 3 and 6 <= y <= 22
    if rim:
        return (30, 80, 30)
    return (235, 235, 235) if chevron else (50, 160, 60)


def click_wav(frequency, seconds, decay):
    # A sharp strike that dies away: a bullet's impact, a bounce.
    rate = 22050
    count = int(rate * seconds)
    samples = bytearray()
    for i in range(count):
        phase = 2.0 * math.pi * frequency * i / rate
        gain = math.exp(-decay * i / rate)
        value = int(round(gain * (7000 * math.sin(phase) + 2500 * math.sin(2.9 * phase))))
        samples += struct.pack("<h", value)
    return wav_bytes(rate, samples)


def blast_wav():
    # An explosion: a rumble of falling pitch with a rough edge, over half a second.
    rate = 22050
    count = rate // 2
    samples = bytearray()
    phase = 0.0
    for i in range(count):
        phase += 2.0 * math.pi * (90.0 - 50.0 * i / count) / rate
        gain = min(1.0, i / 100.0) * math.exp(-6.0 * i / rate)
        value = int(round(gain * (9000 * math.sin(phase) + 4000 * math.sin(3.3 * phase) + 2000 * math.sin(7.9 * phase))))
        samples += struct.pack("<h", max(-32767, min(32767, value)))
    return wav_bytes(rate, samples)


# The announcements' tunes: rising for good news, falling for bad, one pitch a count.
FEEDBACK_TUNES = {
    "voc_youwin": [(523.0, 0.12), (659.0, 0.12), (784.0, 0.24)],
    "voc_youlose": [(392.0, 0.15), (330.0, 0.15), (262.0, 0.3)],
    "fight": [(880.0, 0.08), (0.0, 0.04), (880.0, 0.2)],
    "vote_now": [(587.0, 0.1), (0.0, 0.05), (587.0, 0.1)],
    "vote_passed": [(587.0, 0.1), (880.0, 0.2)],
    "vote_failed": [(587.0, 0.1), (294.0, 0.2)],
    "three": [(440.0, 0.2)],
    "two": [(494.0, 0.2)],
    "one": [(523.0, 0.2)],
    "sudden_death": [(196.0, 0.2), (0.0, 0.05), (196.0, 0.35)],
}


def write_bytes(root, path, data):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as out:
        out.write(data)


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
    write(root, "af/demo_figure.af", figure_text())
    write(root, "models/md5/walker/walker.md5mesh", mesh_text("the walker", WALKER_JOINTS, WALKER_BLOCKS))
    for name, anim in walker_anims().items():
        write(root, "models/md5/walker/%s.md5anim" % name, anim.text())
    # The demo monster's walk (def/monster_demo.def): the walker's, carrying it forward.
    write(root, "models/md5/walker/stride.md5anim",
          striding(walker_anims()["walk"], WALKER_JOINTS, "the walker walks %d units along x per cycle" % STRIDE).text())
    write(root, "af/walker.af", walker_figure_text())
    write(root, "cameras/demo/intro.md5camera", camera_text())
    write(root, "models/two_rooms/crate.obj", box_obj("the two rooms' crate", "textures/two_rooms/crate", 32.0, 32.0))
    write(root, "models/two_rooms/post.obj", box_obj("a post the beam runs between", "textures/two_rooms/post", 8.0, 64.0))
    write(root, "models/two_rooms/crate_broken.obj",
          parts_obj("the two rooms' crate once broken", [("planks", "textures/two_rooms/crate", BROKEN_CRATE)]))
    write(root, "models/two_rooms/lamp_post.obj",
          parts_obj("the west room's lamp post", [("pole", "textures/two_rooms/post", LAMP_POLE),
                                                  ("glass", "textures/two_rooms/lamp", LAMP_GLASS)]))
    write(root, "models/two_rooms/chain_link.obj",
          parts_obj("a link of the two rooms' hanging chain", [("link", "textures/two_rooms/chain", CHAIN_LINK)]))
    write(root, "models/two_rooms/security_camera.obj",
          parts_obj("the east room's security camera", [("housing", "textures/two_rooms/post", CAMERA_HOUSING),
                                                        ("lens", "textures/two_rooms/lamp", CAMERA_LENS)]))
    write(root, "models/two_rooms/security_camera_clip.obj",
          parts_obj("the security camera's collision box", [("box", "textures/two_rooms/post", CAMERA_CLIP)]))
    write_bytes(root, "textures/two_rooms/crate.tga", tga(64, 64, crate_pixel))
    write_bytes(root, "textures/demo/figure.tga", tga(32, 32, figure_pixel))
    write_bytes(root, "textures/two_rooms/chain.tga", tga(8, 8, chain_pixel))
    write_bytes(root, "textures/two_rooms/post.tga", tga(8, 64, post_pixel))
    write_bytes(root, "textures/demo/puff.tga", tga(32, 32, puff_pixel))
    write_bytes(root, "textures/two_rooms/beam.tga", tga(16, 16, beam_pixel))
    write_bytes(root, "textures/two_rooms/burnmark.tga", tga(64, 64, burnmark_pixel))
    write_bytes(root, "sound/two_rooms/hum.wav", hum_wav())
    write_bytes(root, "sound/two_rooms/door_open.wav", slide_wav(90.0, 140.0, 0.25))
    write_bytes(root, "sound/two_rooms/door_close.wav", slide_wav(140.0, 90.0, 0.25))
    write_bytes(root, "sound/two_rooms/door_stop.wav", thud_wav())
    write(root, "models/md5/player/player.md5mesh", mesh_text("the player", PLAYER_JOINTS, PLAYER_BLOCKS))
    for name, anim in player_anims().items():
        write(root, "models/md5/player/%s.md5anim" % name, anim.text())
    write(root, "models/md5/weapons/pistol.md5mesh", mesh_text("the pistol", PISTOL_JOINTS, PISTOL_BLOCKS))
    write(root, "models/items/pistol_clip.obj",
          parts_obj("the dropped pistol's collision box", [("box", "textures/two_rooms/post", PISTOL_CLIP)]))
    for name, notes in FEEDBACK_TUNES.items():
        write_bytes(root, "sound/feedback/%s.wav" % name, tune_wav(notes))
    write_bytes(root, "sound/weapons/fists_hit.wav", smack_wav())
    write_bytes(root, "sound/weapons/fists_miss.wav", swish_wav())
    # The projectiles (base/def/projectiles.def): the tracer's streak, the grenade, its blast and
    # debris, the pistol's brass, the bullet's mark and the sounds of an impact, a bounce and a blast.
    write(root, "models/projectiles/tracer.obj",
          parts_obj("a tracer's streak along its flight", [("streak", "textures/projectiles/tracer",
                                                            [(0.0, 0.0, -32.0, 1.5, 1.5, 32.0, 0.0)])]))
    write(root, "models/projectiles/grenade.obj",
          parts_obj("a grenade", [("shell", "textures/projectiles/grenade", [(0.0, 0.0, -3.0, 6.0, 6.0, 6.0, 0.0)])]))
    write(root, "models/projectiles/blast.obj",
          parts_obj("a grenade's blast", [("flash", "textures/projectiles/blast",
                                             [(0.0, 0.0, -24.0, 48.0, 48.0, 48.0, 0.0),
                                              (0.0, 0.0, -16.0, 40.0, 40.0, 32.0, 45.0)])]))
    write(root, "models/projectiles/debris.obj",
          parts_obj("a chunk of debris", [("chunk", "textures/projectiles/debris",
                                            [(0.0, 0.0, -1.5, 4.0, 3.0, 3.0, 0.0)])]))
    write(root, "models/projectiles/brass.obj",
          parts_obj("a spent case", [("case", "textures/projectiles/brass", [(0.0, 0.0, -1.0, 1.0, 1.0, 2.0, 0.0)])]))
    write_bytes(root, "textures/projectiles/bullet_hole.tga", tga(32, 32, bullet_hole_pixel))
    write_bytes(root, "sound/projectiles/bullet_impact.wav", click_wav(1800.0, 0.08, 70.0))
    write_bytes(root, "sound/projectiles/grenade_bounce.wav", click_wav(400.0, 0.1, 50.0))
    write_bytes(root, "sound/projectiles/explode.wav", blast_wav())
    write(root, "models/two_rooms/shuttle.obj",
          parts_obj("the east room's shuttle", [("body", "textures/two_rooms/shuttle", SHUTTLE_BODY),
                                                ("cab", "textures/two_rooms/shuttle", SHUTTLE_CAB)]))
    write(root, "models/two_rooms/panel.obj", panel_obj("the wall panel that shows the shuttle's state"))
    write_bytes(root, "textures/two_rooms/shuttle.tga", tga(32, 32, shuttle_pixel))
    write_bytes(root, "sound/two_rooms/shuttle_move.wav", slide_wav(60.0, 180.0, 0.5))
    write_bytes(root, "sound/two_rooms/shuttle_stop.wav", thud_wav())
    write(root, "models/moveables/barrel.obj",
          parts_obj("a barrel", [("body", "textures/two_rooms/crate", [(0.0, 0.0, 0.0, 24.0, 24.0, 32.0, 0.0),
                                                                       (0.0, 0.0, 0.0, 24.0, 24.0, 32.0, 45.0)])]))
    write(root, "models/moveables/fan.obj",
          parts_obj("a ceiling fan", [("hub", "textures/two_rooms/crate", [(0.0, 0.0, -8.0, 6.0, 6.0, 8.0, 0.0)]),
                                      ("blades", "textures/two_rooms/crate",
                                       [(0.0, 0.0, -8.0, 56.0, 6.0, 1.0, 0.0), (0.0, 0.0, -8.0, 6.0, 56.0, 1.0, 0.0)])]))
    # The glass: the pane, its sheen and holes, and its shatter.
    write(root, "models/glass/pane.obj", pane_obj("a pane of glass", "textures/glass/pane", 64.0, 40.0))
    write_bytes(root, "textures/glass/pane.tga", tga(32, 32, pane_pixel))
    write_bytes(root, "textures/glass/crack.tga", tga(32, 32, crack_pixel))
    write_bytes(root, "sound/glass/shatter.wav", shatter_wav())
    # The items: the armour shard on the walk, the pickup chirp and the east room's beacon chime.
    write(root, "models/items/armor_shard.obj",
          box_obj("an armour shard", "textures/items/armor_shard", 12.0, 8.0))
    write_bytes(root, "textures/items/armor_shard.tga", tga(32, 32, armor_shard_pixel))
    write_bytes(root, "sound/items/pickup.wav", tune_wav([(660.0, 0.06), (990.0, 0.1)]))
    write_bytes(root, "sound/items/beacon.wav", tune_wav([(1320.0, 0.15)]))
    bot_media(root)
    arcade_media(root)
    format_blocks(root)


# The arcade's tones: short enough that a bounce a frame never piles up.
ARCADE_SOUNDS = {
    "turretshoot": lambda: click_wav(300.0, 0.12, 30.0),
    "balloonpop": lambda: click_wav(1200.0, 0.06, 60.0),
    "plomgroan": lambda: slide_wav(220.0, 90.0, 0.4),
    "levelcomplete1": lambda: tune_wav([(523.0, 0.08), (659.0, 0.08), (784.0, 0.16)]),
    "ballbounce": lambda: click_wav(900.0, 0.04, 80.0),
    "brickhit": lambda: click_wav(1500.0, 0.05, 70.0),
    "missedball": lambda: slide_wav(400.0, 200.0, 0.3),
    "sadsound": lambda: tune_wav([(392.0, 0.2), (330.0, 0.2), (262.0, 0.4)]),
    "powerup": lambda: tune_wav([(660.0, 0.05), (880.0, 0.05), (1320.0, 0.1)]),
    "extraball": lambda: tune_wav([(784.0, 0.08), (1046.0, 0.16)]),
    "blaster": lambda: slide_wav(900.0, 300.0, 0.12),
    "capture": lambda: tune_wav([(880.0, 0.05), (1175.0, 0.05), (1760.0, 0.1)]),
    "explode": lambda: blast_wav(),
}


def arcade_media(root):
    for name, make in ARCADE_SOUNDS.items():
        write_bytes(root, "sound/arcade/%s.wav" % name, make())


# The demo bot: the walker with one more joint, at its right side, for its weapon. The new joint
# comes last, so the walker's motions keep their joint numbers.
BOT_JOINTS = WALKER_JOINTS + [("weapon", 2, (6.0, -9.0, 12.0), (0.0, 0.0, 0.0))]


# How far a monster's walk carries its origin along x per one-second cycle: a monster moves by
# its anims' origin, so a walk on the spot would leave it standing where a move was asked.
STRIDE = 64.0


def striding(anim, joints, comment):
    """The walk with its origin carried STRIDE units forward over each cycle."""
    motion = dict(anim.motion)
    motion[0] = (1, lambda f: ((STRIDE * f / (anim.frames - 1), 0.0, 0.0), (0.0, 0.0, 0.0)))
    return Anim(comment, anim.frames, motion, joints)


def bot_media(root):
    write(root, "models/md5/bot/bot.md5mesh", mesh_text("the demo bot", BOT_JOINTS, WALKER_BLOCKS))
    walker = walker_anims()
    for name in ("af_pose", "idle", "pain"):
        anim = walker[name]
        write(root, "models/md5/bot/%s.md5anim" % name,
              Anim(anim.comment.replace("the walker", "the bot"), anim.frames, anim.motion, BOT_JOINTS).text())
    write(root, "models/md5/bot/walk.md5anim",
          striding(walker["walk"], BOT_JOINTS, "the bot walks %d units along x per cycle" % STRIDE).text())


if __name__ == "__main__":
    main()
