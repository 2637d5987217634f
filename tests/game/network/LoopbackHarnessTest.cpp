// A server and a client game in two processes (fork, a socket pair), joined by a loopback
// network that delivers reliable messages in order and carries snapshots with seeded loss and
// acknowledgement delay. After every acknowledgement both sides must hold the same bases; at
// the end the client's table must mirror the server's visible entities; the same seed must put
// the same bytes on the wire.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/gamesys/Event.h"
#include "session/NetworkSystem.h"
#include "tests/game/network/NetTestSupport.h"

namespace {

// One byte on the wire. FRAME_LOST carries the same payload as FRAME_SNAPSHOT, but the client only
// counts it. FRAME_ACKS, FRAME_DIGEST, FRAME_TABLE and FRAME_ERROR are the client's answers.
enum vxFrameType : uint8_t {
    FRAME_RELIABLE,
    FRAME_SNAPSHOT,
    FRAME_LOST,
    FRAME_ACKS,
    FRAME_APPLY,
    FRAME_DIGEST,
    FRAME_TABLE_REQUEST,
    FRAME_TABLE,
    FRAME_END,
    FRAME_ERROR
};

struct vxFrame {
    // The default matters: Receive returns an untouched frame when the stream has closed, so a
    // vanished peer reads as FRAME_END.
    uint8_t type = FRAME_END;
    // Meaning goes by position. A snapshot holds {sequence, time, last flag}; a table holds four
    // ints per entity.
    std::vector<int32_t> ints;  // sequence, time, flags, acknowledged sequences, table rows
    vxBytes bytes;
};

// Frames over one end of the socket pair; every frame sent is also hashed.
class vxFrameLink {
public:
    explicit vxFrameLink(int socket) : fd(socket) {}
    // Layout is the type byte, the int count, the ints, the byte count, then the bytes.
    // FRAME_APPLY for sequence 5 is 1 + 4 + 4 + 4 = 13 bytes: 4, then 1, 5 and 0 as four-byte
    // ints. Receive must read in the same order.
    void Send(const vxFrame& f) {
        std::vector<unsigned char> out;
        out.push_back(f.type);
        PutInt(out, static_cast<int32_t>(f.ints.size()));
        for (int32_t v : f.ints) {
            PutInt(out, v);
        }
        PutInt(out, static_cast<int32_t>(f.bytes.size()));
        out.insert(out.end(), f.bytes.begin(), f.bytes.end());
        // The hash runs over the serialised form, lengths included, so moving a byte from one
        // frame to the next changes it. Received frames are not hashed.
        for (unsigned char c : out) {
            hash = (hash ^ c) * 1099511628211ull;
        }
        size_t done = 0;
        // A stream socket may take only part of the buffer, so the loop continues from the first
        // unsent byte.
        while (done < out.size()) {
            const ssize_t n = write(fd, out.data() + done, out.size() - done);
            if (n <= 0) {
                _exit(3);
            }
            done += static_cast<size_t>(n);
        }
    }
    // Blocks until a frame arrives. The stream has no frame markers, so the counts read here are
    // what keep both ends aligned.
    vxFrame Receive() {
        vxFrame f;
        unsigned char type;
        if (!ReadAll(&type, 1)) {
            return f;
        }
        f.type = type;
        const int32_t numInts = GetInt();
        for (int32_t i = 0; i < numInts; i++) {
            f.ints.push_back(GetInt());
        }
        f.bytes.resize(static_cast<size_t>(GetInt()));
        ReadAll(f.bytes.data(), f.bytes.size());
        return f;
    }
    uint64_t hash = 14695981039346656037ull;

private:
    int fd;
    // Least significant byte first, whatever the host order: 258 becomes 2, 1, 0, 0. The cast to
    // unsigned keeps the shifts well defined for negative values.
    static void PutInt(std::vector<unsigned char>& out, int32_t v) {
        for (int i = 0; i < 4; i++) {
            out.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
        }
    }
    int32_t GetInt() {
        unsigned char b[4] = {};
        ReadAll(b, 4);
        // The top byte is widened to unsigned before the shift, because shifting an int by 24
        // could reach its sign bit.
        return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
    // Loops because read may return fewer bytes than asked for. False means end of stream or an
    // error; a request for 0 bytes succeeds without reading.
    bool ReadAll(unsigned char* p, size_t n) {
        size_t done = 0;
        while (done < n) {
            const ssize_t r = read(fd, p + done, n - done);
            if (r <= 0) {
                return false;
            }
            done += static_cast<size_t>(r);
        }
        return true;
    }
};

// The network layer's reliable channel over the link.
class vxLoopbackNetwork : public vxNetworkSystem {
public:
    explicit vxLoopbackNetwork(vxFrameLink& frameLink) : link(frameLink) {}
    // Client numbers are ignored in the server's send methods because the link has a single peer.
    void ServerSendReliableMessage(int, const vxBitMsg& msg) override { Send(msg); }
    void ServerSendReliableMessageExcluding(int, const vxBitMsg& msg) override { Send(msg); }
    // Ping and packet age are fixed at 0, so no real timing enters the games through them.
    int ServerGetClientPing(int) override { return 0; }
    void ClientSendReliableMessage(const vxBitMsg& msg) override { Send(msg); }
    int ClientGetTimeSinceLastPacket() override { return 0; }

private:
    vxFrameLink& link;
    // Reliable messages share the stream with snapshots, so the client handles both in exactly the
    // order the server produced them.
    void Send(const vxBitMsg& msg) {
        vxFrame f;
        f.type = FRAME_RELIABLE;
        f.bytes.assign(msg.GetReadData(), msg.GetReadData() + msg.GetSize());
        link.Send(f);
    }
};

// The test double, with its reliable messages going to the network layer.
class vxLoopbackGame : public vxNetGameDouble {
public:
    void ServerSendReliableMessage(int clientNum, const vxBitMsg& msg) override {
        // The qualified call goes straight to vxGameLocal, past any override in vxNetGameDouble.
        vxGameLocal::ServerSendReliableMessage(clientNum, msg);
    }
};

// Every base the game keeps for client 0 and its acknowledged visibility.
vxBytes Digest(const vxGameLocal& game) {
    uint64_t h = 14695981039346656037ull;
    // Feeds a value in byte by byte, low byte first, so the result depends on the order of the
    // calls.
    auto mix = [&h](uint32_t v) {
        for (int i = 0; i < 4; i++) {
            h = (h ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
        }
    };
    for (int n = 0; n < MAX_GENTITIES; n++) {
        const vxNetEntityState* state = game.clientEntityStates[0][n];
        if (!state) {
            continue;
        }
        // The slot number is mixed in so that equal states in different slots give different
        // digests.
        mix(static_cast<uint32_t>(n));
        // The bit count tells apart states whose bytes match but whose last byte is used to a
        // different length.
        mix(static_cast<uint32_t>(state->state.GetNumBitsWritten()));
        for (int i = 0; i < state->state.GetSize(); i++) {
            mix(state->stateBuf[i]);
        }
    }
    for (int w = 0; w < ENTITY_PVS_WORDS; w++) {
        mix(static_cast<uint32_t>(game.clientPVS[0][w]));
    }
    // Copied in host byte order, which suffices because both processes come from one fork.
    vxBytes out(8);
    memcpy(out.data(), &h, 8);
    return out;
}

// The test entities live in slots 32 to 47. Slot 0 is taken on both sides by a vxSpawnTestEntity.
const int FIRST_ENTITY = 32;
const int NUM_ENTITY_SLOTS = 16;

// The message reads from the caller's bytes, so the frame that holds them must stay alive while it
// is parsed.
vxBitMsg MessageOver(const vxBytes& bytes) {
    vxBitMsg msg;
    InitReading(msg, bytes);
    return msg;
}

// The client process: answers every frame until the end; 0 when all went well.
int RunClient(int fd, unsigned int seed) {
    vxFrameLink link(fd);
    vxLoopbackNetwork network(link);
    // Neither the global nor the game is put back or freed: Run ends this process with _exit as
    // soon as the function returns.
    networkSystem = &network;
    vxLoopbackGame* game = new vxLoopbackGame;
    gameLocal = game;
    game->InitNetworkState();
    game->isMultiplayer = true;
    {
        game->spawnArgs.Clear();
        game->spawnArgs.Set("spawn_entnum", "0");
        game->RegisterEntity(new vxSpawnTestEntity);
    }
    // Derived from the run's seed, so delays repeat from run to run, yet drawn from a separate
    // generator from the server's.
    std::mt19937 rng(seed ^ 0x5bd1e995u);
    // An acknowledgement held back until the step counter reaches its release.
    struct Pending {
        int sequence;
        int release;
    };
    std::vector<Pending> pending;
    int step = 0;
    try {
        while (true) {
            vxFrame f = link.Receive();
            switch (f.type) {
                case FRAME_RELIABLE: {
                    vxBitMsg msg = MessageOver(f.bytes);
                    game->ProcessServerMessage(0, msg);
                    break;
                }
                case FRAME_SNAPSHOT:
                case FRAME_LOST: {
                    // Lost snapshots count as steps too, which keeps this counter equal to the
                    // server's and lets delayed acknowledgements fall due during a loss.
                    step++;
                    if (f.type == FRAME_SNAPSHOT) {
                        vxBitMsg msg = MessageOver(f.bytes);
                        game->ClientReadSnapshot(0, f.ints[0], f.ints[0], f.ints[1], 0, 0, msg);
                        const bool now = f.ints[2] != 0;
                        // The delay is 0 to 3 steps: snapshot 10 with a draw of 2 is acknowledged
                        // in step 12. Snapshot 11 with a draw of 0 then overtakes it. The flag on
                        // the last snapshot forces a delay of 0, since no later step would release
                        // it.
                        pending.push_back({f.ints[0], step + (now ? 0 : static_cast<int>(rng() % 4))});
                    }
                    vxFrame acks;
                    acks.type = FRAME_ACKS;
                    // The index stands still after an erase, because the next element has moved
                    // into its place.
                    for (size_t i = 0; i < pending.size();) {
                        if (pending[i].release <= step) {
                            acks.ints.push_back(pending[i].sequence);
                            pending.erase(pending.begin() + static_cast<long>(i));
                        } else {
                            i++;
                        }
                    }
                    // Sent even when empty: the server waits for one FRAME_ACKS after each
                    // snapshot, delivered or lost.
                    link.Send(acks);
                    break;
                }
                case FRAME_APPLY: {
                    vxFrame digest;
                    digest.type = FRAME_DIGEST;
                    // The client moves its bases only now, after the server has accepted the
                    // acknowledgement, and digests them straight afterwards so both sides are
                    // compared at the same point.
                    digest.ints.push_back(game->ClientAcknowledgeSnapshot(0, f.ints[0]) ? 1 : 0);
                    digest.bytes = Digest(*game);
                    link.Send(digest);
                    break;
                }
                case FRAME_TABLE_REQUEST: {
                    vxFrame table;
                    table.type = FRAME_TABLE;
                    for (int n = FIRST_ENTITY; n < FIRST_ENTITY + NUM_ENTITY_SLOTS; n++) {
                        const vxEntity* ent = game->entities[n];
                        // The class check makes the cast below valid and leaves other entities out
                        // of the table.
                        if (ent && ent->IsOfClass(vxNetTestEntity::Type)) {
                            const vxNetTestEntity* net = static_cast<const vxNetTestEntity*>(ent);
                            table.ints.insert(table.ints.end(), {n, game->spawnIds[n], net->fields[0], net->fields[1]});
                        }
                    }
                    link.Send(table);
                    break;
                }
                // Reached on FRAME_END, and also on a closed stream, which Receive reports as
                // FRAME_END.
                default: return 0;
            }
        }
    } catch (const std::exception& e) {
        // The text reaches the server in place of the answer it awaits, where Expect turns it into
        // a test failure. The exit status of 1 fails the check in Run as well.
        vxFrame error;
        error.type = FRAME_ERROR;
        error.bytes.assign(e.what(), e.what() + strlen(e.what()));
        link.Send(error);
        return 1;
    }
}

class LoopbackHarnessTest : public testing::Test {
protected:
    LoopbackHarnessTest() {
        // Done in the constructor, before Run forks, so the client process inherits the
        // initialised event and class systems and RunClient need not set them up.
        vxEvent::Init();
        vxClass::InitClasses();
    }
    ~LoopbackHarnessTest() override {
        vxEvent::Shutdown();
        vxClass::ShutdownClasses();
    }

    struct Result {
        // Covers the frames the server sent. The client's behaviour still shows in it, because
        // each accepted acknowledgement causes a FRAME_APPLY.
        uint64_t wireHash = 0;
        int acknowledged = 0;
        int lost = 0;
        int refused = 0;  // acknowledgements of snapshots already dropped
    };

    // Runs the two games for a number of snapshots; returns what the server saw.
    Result Run(unsigned int seed, int steps) {
        Result result;
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
            ADD_FAILURE() << "socketpair";
            return result;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            // Each process closes the end it does not use; otherwise a read would never see end of
            // stream when the other process goes away.
            close(fds[0]);
            // _exit keeps the child from returning into the test runner and from running the
            // parent's exit handlers.
            _exit(RunClient(fds[1], seed));
        }
        close(fds[1]);
        vxFrameLink link(fds[0]);
        RunServer(link, seed, steps, result);
        // Closed before the wait, so a client still reading gets end of stream and can finish.
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "client status " << status;
        result.wireHash = link.hash;
        return result;
    }

    void RunServer(vxFrameLink& link, unsigned int seed, int steps, Result& result) {
        vxLoopbackNetwork network(link);
        // Declared after the object it installs, so the global is restored before that object is
        // destroyed. The game below follows the same order.
        vxScopedGlobal<vxNetworkSystem> installedNetwork(networkSystem, &network);
        vxLoopbackGame game;
        vxScopedGlobal<vxGameLocal> installedGame(gameLocal, &game);
        game.InitNetworkState();
        game.isMultiplayer = true;
        game.isServer = true;
        game.gameState = GAME_STATE_RUNNING;
        game.time = 0;
        game.spawnArgs.Clear();
        game.spawnArgs.Set("spawn_entnum", "0");
        game.RegisterEntity(new vxSpawnTestEntity);
        // One generator drives both the mutations and the losses, so adding or removing a draw
        // shifts everything after it.
        std::mt19937 rng(seed);

        // One round beyond the requested steps: with 200 steps, snapshot 201 has no mutation
        // before it, is never lost and is acknowledged at once, so CompareTables sees a settled
        // state.
        for (int step = 1; step <= steps + 1 && !HasFailure(); step++) {
            const bool last = step == steps + 1;
            if (!last) {
                Mutate(game, rng);
            }
            game.time += 16;
            byte buffer[MAX_GAME_MESSAGE_SIZE];
            vxBitMsg msg;
            msg.Init(buffer, sizeof(buffer));
            unsigned char visible[4];
            game.WriteClientSnapshot(0, step, msg, visible, 32);
            vxFrame snap;
            // About one snapshot in four is marked lost, after the server has already written it
            // as sent. The last round makes no draw.
            snap.type = (!last && rng() % 4 == 0) ? FRAME_LOST : FRAME_SNAPSHOT;
            result.lost += snap.type == FRAME_LOST;
            snap.ints = {step, game.time, last ? 1 : 0};
            snap.bytes.assign(buffer, buffer + msg.GetSize());
            link.Send(snap);
            // Waiting here keeps the two processes in lockstep, so process scheduling cannot
            // change the order of frames.
            const vxFrame acks = Expect(link, FRAME_ACKS);
            for (int sequence : acks.ints) {
                // A refusal is an expected outcome: a newer acknowledgement may have overtaken
                // this one. No FRAME_APPLY is sent, so the client's bases stay as they are.
                if (!game.AcknowledgeSnapshot(0, sequence)) {
                    result.refused++;
                    continue;
                }
                vxFrame apply;
                apply.type = FRAME_APPLY;
                apply.ints = {sequence};
                link.Send(apply);
                const vxFrame digest = Expect(link, FRAME_DIGEST);
                // Expect hands back the frame even when its type is wrong, so the size must be
                // checked before the first int is read.
                ASSERT_EQ(digest.ints.size(), 1u);
                EXPECT_EQ(digest.ints[0], 1) << "the client kept no snapshot " << sequence;
                EXPECT_EQ(digest.bytes, Digest(game)) << "bases differ after acknowledging " << sequence;
                result.acknowledged++;
            }
        }
        if (!HasFailure()) {
            CompareTables(game, link);
        }
        vxFrame end;
        end.type = FRAME_END;
        link.Send(end);
        // Set before the deletes so that they send no delete messages to a client that has already
        // been told to end.
        game.gameState = GAME_STATE_MAP_SHUTDOWN;
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete game.entities[i];
        }
        game.FreeNetworkState();
    }

    // Fields change, entities come and go and leave and enter the view.
    static void Mutate(vxLoopbackGame& game, std::mt19937& rng) {
        for (int n = FIRST_ENTITY; n < FIRST_ENTITY + NUM_ENTITY_SLOTS; n++) {
            vxNetTestEntity* ent = static_cast<vxNetTestEntity*>(game.entities[n]);
            // One roll from 0 to 99 decides everything for the slot, so outcomes overlap by range.
            // For a live entity, 3 deletes it, 12 changes field 0, 20 changes both fields, 40
            // changes field 1 alone, and 95 flips the view.
            const unsigned int roll = rng() % 100;
            if (!ent) {
                // An empty slot is filled with a chance of 20 in 100.
                if (roll < 20) {
                    game.spawnArgs.Clear();
                    game.spawnArgs.Set("spawn_entnum", std::to_string(n).c_str());
                    ent = new vxNetTestEntity;
                    game.RegisterEntity(ent);
                    ent->fields[0] = static_cast<int>(rng() & 0xffff);
                }
                continue;
            }
            if (roll < 5) {
                delete ent;  // the delete message goes out on the reliable channel
                // The entity is gone, so nothing below may touch it.
                continue;
            }
            if (roll < 35) {
                ent->fields[0] = static_cast<int>(rng() & 0xffff);
            }
            if (roll % 10 == 0) {
                ent->fields[1] = static_cast<int>(rng() & 0xffff);
            }
            if (roll > 90) {
                ent->inView = !ent->inView;
            }
        }
    }

    // Failures are recorded without stopping, and the frame is returned in any case. The loop in
    // RunServer ends through HasFailure.
    vxFrame Expect(vxFrameLink& link, uint8_t type) {
        vxFrame f = link.Receive();
        if (f.type == FRAME_ERROR) {
            ADD_FAILURE() << "client error: " << std::string(f.bytes.begin(), f.bytes.end());
        } else if (f.type != type) {
            ADD_FAILURE() << "frame " << int(f.type) << " instead of " << int(type);
        }
        return f;
    }

    // Every entity in view on the server is on the client with its identifier and fields;
    // every entity on the client still exists on the server.
    void CompareTables(vxLoopbackGame& game, vxFrameLink& link) {
        vxFrame request;
        request.type = FRAME_TABLE_REQUEST;
        link.Send(request);
        const vxFrame table = Expect(link, FRAME_TABLE);
        std::vector<std::vector<int>> clientRows;
        // Takes complete rows of four: 12 ints give rows at 0, 4 and 8, and a remainder would be
        // ignored.
        for (size_t i = 0; i + 3 < table.ints.size(); i += 4) {
            clientRows.push_back({table.ints[i], table.ints[i + 1], table.ints[i + 2], table.ints[i + 3]});
        }
        int visible = 0;
        for (int n = FIRST_ENTITY; n < FIRST_ENTITY + NUM_ENTITY_SLOTS; n++) {
            const vxNetTestEntity* ent = static_cast<const vxNetTestEntity*>(game.entities[n]);
            const std::vector<int>* row = nullptr;
            for (const auto& r : clientRows) {
                if (r[0] == n) {
                    row = &r;
                }
            }
            if (row) {
                ASSERT_NE(ent, nullptr) << "client keeps deleted entity " << n;
                // The spawn identifier catches a slot that was emptied and refilled on the server
                // while the client still holds the earlier entity.
                EXPECT_EQ((*row)[1], game.spawnIds[n]) << n;
            }
            // Fields are compared only for entities in view; outside it the client may hold older
            // values.
            if (ent && ent->inView) {
                visible++;
                ASSERT_NE(row, nullptr) << "client lacks entity " << n;
                EXPECT_EQ((*row)[2], ent->fields[0]) << n;
                EXPECT_EQ((*row)[3], ent->fields[1]) << n;
            }
        }
        // Without this, a run that ended with nothing in view would pass with no fields compared.
        EXPECT_GT(visible, 0);
    }
};

TEST_F(LoopbackHarnessTest, BasesConvergeUnderLossAndDelayAndTheClientMirrorsTheServer) {
    for (unsigned int seed : {1u, 2u, 3u}) {
        // The bounds prove that the run exercised each path. With 200 steps and a loss chance of
        // one in four, about 50 losses are expected, well above 20.
        const Result r = Run(seed, 200);
        EXPECT_GT(r.acknowledged, 50) << seed;
        EXPECT_GT(r.lost, 20) << seed;
        EXPECT_GT(r.refused, 0) << seed;  // late acknowledgements of dropped snapshots
    }
}

TEST_F(LoopbackHarnessTest, TheSameSeedPutsTheSameBytesOnTheWire) {
    const Result a = Run(7, 120);
    // Runs in the same test process as the first, so equal hashes also show that no leftover state
    // altered the traffic.
    const Result b = Run(7, 120);
    // A different seed must change the hash; otherwise the equality above would prove little.
    const Result c = Run(8, 120);
    EXPECT_EQ(a.wireHash, b.wireHash);
    EXPECT_NE(a.wireHash, c.wireHash);
}

}  // namespace
