// The zor-brik game: 1,000 steps of a full board with three balls and falling power-ups beside
// a Box2D world of the same boxes and circles, and the running window's save and restore
// beside the same records through cereal's binary archives.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include <cereal/archives/binary.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#if VX_HAVE_BOX2D
#include <box2d/box2d.h>
#endif

#include "framework/files/File.h"
#include "renderer/Material.h"
#include "session/Session.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/NullDrawContext.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/SessionDouble.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/games/GameZorBrikWindow.h"

namespace {

// Measures the brick game against two stand-alone yardsticks, using one board builder for its own
// side. The step run builds a new board for each pass, because playing it breaks bricks and moves
// balls, and the Box2D run lays out a matching world from the same brick size. Both save runs play
// a board for 100 steps before the clock starts and then reuse it. Each run that builds a board
// first points the global declManager at a double, which has to outlive the board.
const int STEPS = 1000;
const float BRICK_W = 68.77778f;
const float BRICK_H = 21.333334f;

// One material for every name: the lookup is measured, not the declaration table.
class vxOneMaterialDecls : public vxDeclManagerDouble {
public:
    vxMaterial material;
    // Both arguments are ignored, so no lookup returns null. The pointer leads into this object,
    // so the object must outlive whatever keeps the result.
    const vxMaterial* FindMaterial(const char*, bool) override { return &material; }
};

// A GUI holding one zor-brik window on a full board: 108 bricks, every fourth dropping a power-up
// when broken, three balls in play and two power-ups already falling.
struct vxZorBrikBoard {
    // Declared before gui on purpose: members are destroyed in reverse order, so the context the
    // windows were given outlives the GUI.
    vxNullDrawContext dc;
    vxUserInterfaceLocal gui;
    vxGameZorBrikWindow* game;

    vxZorBrikBoard() {
        gui.SetSourceFile("guis/bench.gui");
        vxWindow* desktop = new vxWindow(&dc, &gui);
        desktop->SetName("Desktop");
        desktop->SetFlags(WIN_DESKTOP);
        gui.SetDesktop(desktop);
        game = new vxGameZorBrikWindow(&dc, &gui);
        game->SetName("game");
        desktop->InsertChild(game, nullptr);
        game->gamerunning = true;
        // 1,048,576 spare balls, so that losing some during 1,000 steps does not use up the supply
        // and end play early.
        game->ballsRemaining = 1 << 20;
        gui.SetCursor(320.0f, 240.0f);
        for (int r = 0; r < vxGameZorBrikWindow::BOARD_ROWS; r++) {
            for (int c = 0; c < vxGameZorBrikWindow::BOARD_COLUMNS; c++) {
                // Columns start 68.77778 apart from x = 11 and rows 21.333334 apart from y = 24,
                // without gaps. Nine columns therefore end at about x = 630 and twelve rows at
                // about y = 280, above all three balls.
                ZBBrick* brick =
                    new ZBBrick(new ZBEntity(game), 11.0f + c * BRICK_W, 24.0f + r * BRICK_H, BRICK_W, BRICK_H);
                // r * 9 + c numbers the bricks row by row: row 1, column 3 is number 12, divisible
                // by 4, so it carries a power-up, while its neighbour 13 does not.
                brick->powerUp = (r * 9 + c) % 4 == 0 ? 1 + (r + c) % 2 : POWERUP_NONE;
                game->AddBrick(r, brick);
            }
        }
        // Each row is x, y, then velocity x and y. The negative y velocities send the balls up
        // towards the bricks; the first one moves at 250 units per second (150 and 200 as the two
        // sides).
        const float starts[3][4] = {{100, 400, 150, -200}, {300, 350, -180, -170}, {500, 420, 120, -230}};
        for (const auto& s : starts) {
            ZBEntity* ball = game->NewBall();
            ball->SetVisible(true);
            ball->position.Set(s[0], s[1]);
            ball->velocity.Set(s[2], s[3]);
        }
        game->NewPowerUp(game->GetBrick(11, 0));
        game->NewPowerUp(game->GetBrick(11, 4));
    }
};

void BM_ZorBrikStep_ours(benchmark::State& state) {
    vxOneMaterialDecls decls;
    vxScopedGlobal<vxDeclManager> guard{declManager, &decls};
    for (auto _ : state) {
        // Building and deleting the board stay off the clock, so that only the 1,000 steps are
        // timed.
        state.PauseTiming();
        vxZorBrikBoard* board = new vxZorBrikBoard();
        state.ResumeTiming();
        for (int i = 0; i < STEPS; i++) {
            // The GUI clock and the time passed to Draw must agree. Both advance 16 ms per step,
            // from 0 to 15,984, which makes about 16 seconds of play.
            board->gui.SetTime(i * 16);
            board->game->Draw(i * 16, 0.0f, 0.0f);
        }
        state.PauseTiming();
        delete board;
        state.ResumeTiming();
    }
    // One pass counts as 1,000 items, so the item rate reads as steps per second while the
    // reported time covers a whole pass.
    state.SetItemsProcessed(state.iterations() * STEPS);
}

#if VX_HAVE_BOX2D
void BM_ZorBrikStep_box2d(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Gravity is zero because the balls should fly straight between hits.
        b2World* world = new b2World(b2Vec2(0.0f, 0.0f));
        b2PolygonShape box;
        // SetAsBox takes half the width and height, hence the factor of 0.5.
        box.SetAsBox(BRICK_W * 0.5f, BRICK_H * 0.5f);
        for (int r = 0; r < 12; r++) {
            for (int c = 0; c < 9; c++) {
                b2BodyDef def;
                // A body sits at the centre of its box, so half a brick is added to the corner
                // used by the game's board: the first brick goes to about (45.39, 34.67).
                def.position.Set(11.0f + c * BRICK_W + BRICK_W * 0.5f, 24.0f + r * BRICK_H + BRICK_H * 0.5f);
                // A default body definition is static, so the bricks take part in collisions but
                // never move, and density 0 is enough for them.
                world->CreateBody(&def)->CreateFixture(&box, 0.0f);
            }
        }
        b2CircleShape circle;
        circle.m_radius = 12.0f;
        // The same starts as on the game's board, moved by the radius of 12 on both axes because a
        // circle is placed by its centre: (100, 400) becomes (112, 412).
        const float starts[3][4] = {{112, 412, 150, -200}, {312, 362, -180, -170}, {512, 432, 120, -230}};
        for (const auto& s : starts) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(s[0], s[1]);
            def.linearVelocity.Set(s[2], s[3]);
            b2FixtureDef fixture;
            fixture.shape = &circle;
            fixture.density = 1.0f;
            // Box2D mixes restitution by taking the larger value and friction by the geometric
            // mean, so 1 and 0 on the ball outweigh the bricks' defaults and a bounce costs no
            // speed.
            fixture.restitution = 1.0f;
            fixture.friction = 0.0f;
            world->CreateBody(&def)->CreateFixture(&fixture);
        }
        state.ResumeTiming();
        for (int i = 0; i < STEPS; i++) {
            world->Step(0.016f, 8, 3);
        }
        state.PauseTiming();
        // Deleting the world also frees its bodies and fixtures, so none are destroyed one by one.
        delete world;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * STEPS);
}
BENCHMARK(BM_ZorBrikStep_box2d)->Unit(benchmark::kMicrosecond);
#endif

// A board after 100 steps: bricks broken and fading, balls and power-ups in flight.
void BM_ArcadeSave_ours(benchmark::State& state) {
    vxOneMaterialDecls decls;
    vxScopedGlobal<vxDeclManager> guard{declManager, &decls};
    vxSessionDouble sessionDouble;
    vxScopedGlobal<vxSession> sessionGuard{session, &sessionDouble};
    // Built after both guards, so the globals are set while the windows are created and still set
    // when they are destroyed.
    vxZorBrikBoard board;
    for (int i = 0; i < 100; i++) {
        board.gui.SetTime(i * 16);
        board.game->Draw(i * 16, 0.0f, 0.0f);
    }
    // One buffer of 1 MiB serves all passes, which keeps its allocation out of the measurement.
    std::vector<char> buffer(1 << 20);
    int bytes = 0;
    for (auto _ : state) {
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        board.game->WriteToSaveGame(&out);
        bytes = out.Length();
        const char* data = buffer.data();
        vxFile_Memory in("save", data, bytes);
        // The record is read back into the window that wrote it, so each later pass saves what the
        // previous one restored. The reader is given only the bytes just written, not the whole
        // buffer.
        if (!board.game->ReadFromSaveGame(&in)) {
            state.SkipWithError("the window refused its own save");
            break;
        }
    }
    // The record's size is counted once per pass, although the pass both writes and reads it.
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The same records as plain structures.
struct CerealSprite {
    bool visible = true;
    std::string material;
    float width = 0, height = 0, color[4] = {1, 1, 1, 1}, position[2] = {0, 0}, velocity[2] = {0, 0};
    int powerUp = 0;
    bool removed = false, fadeOut = false;
    template <class Archive>
    void serialize(Archive& a) {
        // The binary archive stores no field names, so reading depends on this exact order. With
        // 4-byte int and float and a 1-byte bool, a sprite takes 55 bytes plus its material name,
        // 8 of them for the name's length.
        a(visible, material, width, height, color, position, velocity, powerUp, removed, fadeOut);
    }
};

struct CerealBrick {
    float x = 0, y = 0, w = 0, h = 0;
    int powerUp = 0;
    bool broken = false;
    // An index into the sprite list in place of the entity pointer, which would mean nothing after
    // a restore; -1 stands for none.
    int entity = -1;
    template <class Archive>
    void serialize(Archive& a) {
        // Written field by field without padding: four floats, two ints and a bool make 25 bytes.
        a(x, y, w, h, powerUp, broken, entity);
    }
};

struct CerealGame {
    bool vars[10] = {};
    float timeSlice = 0.016f;
    bool gameOver = false;
    int numLevels = 1, brickCount = 0, currentLevel = 1;
    bool scoreChanged = false;
    int score = 0, nextBallScore = 10000, bigPaddleUntil = 0;
    float paddleMove = 0, ballSpeed = 250;
    int ballsRemaining = 3, ballsInPlay = 0;
    bool ceilingHit = false;
    std::vector<CerealSprite> sprites;
    std::vector<int> balls, powerUps;
    CerealBrick paddle;
    // The array has a fixed length, so only the vector inside each row stores a count, and rows
    // may differ in length.
    std::vector<CerealBrick> rows[12];
    template <class Archive>
    void serialize(Archive& a) {
        a(vars, timeSlice, gameOver, numLevels, brickCount, currentLevel, scoreChanged, score, nextBallScore,
          bigPaddleUntil, paddleMove, ballSpeed, ballsRemaining, ballsInPlay, ceilingHit, sprites, balls, powerUps,
          paddle, rows);
    }
};

void BM_ArcadeSave_cereal(benchmark::State& state) {
    vxOneMaterialDecls decls;
    vxScopedGlobal<vxDeclManager> guard{declManager, &decls};
    vxZorBrikBoard board;
    for (int i = 0; i < 100; i++) {
        board.gui.SetTime(i * 16);
        board.game->Draw(i * 16, 0.0f, 0.0f);
    }
    vxGameZorBrikWindow* g = board.game;
    CerealGame game;
    // Copying the window into plain structures happens before the timed loop, so only cereal's own
    // work is measured.
    for (int i = 0; i < g->NumEntities(); i++) {
        const ZBEntity* e = g->GetEntity(i);
        CerealSprite s;
        s.visible = e->visible;
        s.material = e->materialName.c_str();
        s.width = e->width;
        s.height = e->height;
        s.position[0] = e->position.x;
        s.position[1] = e->position.y;
        s.velocity[0] = e->velocity.x;
        s.velocity[1] = e->velocity.y;
        s.powerUp = e->powerUp;
        game.sprites.push_back(s);
    }
    for (int i = 0; i < g->NumBalls(); i++) {
        // Balls are saved as positions in the sprite list, so sprites must be collected in entity
        // order for the numbers to match.
        game.balls.push_back(g->IndexOf(g->GetBall(i)));
    }
    for (int r = 0; r < 12; r++) {
        for (int i = 0; i < g->NumBricks(r); i++) {
            const ZBBrick* b = g->GetBrick(r, i);
            // The values are matched to CerealBrick's members by position, so reordering that
            // struct means reordering this list.
            game.rows[r].push_back({b->x, b->y, b->width, b->height, b->powerUp, b->broken, g->IndexOf(b->entity)});
        }
    }
    size_t bytes = 0;
    for (auto _ : state) {
        std::stringstream stream;
        {
            // The inner block destroys the archive before the stream is read, as cereal guarantees
            // complete output only from then on.
            cereal::BinaryOutputArchive out(stream);
            out(game);
        }
        bytes = stream.str().size();
        // A new object each pass, so the vectors are allocated again as in a real load.
        CerealGame restored;
        {
            cereal::BinaryInputArchive in(stream);
            in(restored);
        }
        benchmark::DoNotOptimize(restored.sprites.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace

BENCHMARK(BM_ZorBrikStep_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArcadeSave_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArcadeSave_cereal)->Unit(benchmark::kMicrosecond);
