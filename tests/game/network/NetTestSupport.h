// The network tests' games: a server and a client game in one process, each made current
// (gameLocal) while it runs, the synchronised test entity's visibility, the reliable messages
// each side sends, and an independent bit writer for golden bits.
#ifndef VX_TESTS_GAME_NETWORK_NETTESTSUPPORT_H
#define VX_TESTS_GAME_NETWORK_NETTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "game/GameServices.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/TestEntities.h"

typedef std::vector<unsigned char> vxBytes;

// A message over the bytes, positioned at the start (empty bytes included).
void InitReading(vxBitMsg& msg, const vxBytes& bytes);

class vxNetGameDouble : public vxGameLocalDouble {
public:
    // Test entities are in view as they say, wide ones always; every other entity is out of view.
    bool SnapshotEntityInPVS(vxEntity* ent, vxPVSHandle) override {
        if (ent->IsOfClass(vxNetWideTestEntity::Type)) {
            return true;
        }
        return ent->IsOfClass(vxNetTestEntity::Type) && static_cast<vxNetTestEntity*>(ent)->inView;
    }
    std::vector<vxBytes> clientMessages;
    void ClientSendReliableMessage(const vxBitMsg& msg) override {
        clientMessages.emplace_back(msg.GetReadData(), msg.GetReadData() + msg.GetSize());
    }
    void ServerSendReliableMessageExcluding(int clientNum, const vxBitMsg& msg) override {
        ServerSendReliableMessage(-100 - clientNum, msg);
    }
};

// Bits least significant first, as the bit message packs them.
class vxBitWriter {
public:
    vxBitWriter& Put(uint32_t value, int count) {
        for (int i = 0; i < count; i++) {
            if (bits % 8 == 0) {
                bytes.push_back(0);
            }
            if ((value >> i) & 1) {
                bytes.back() |= static_cast<unsigned char>(1 << (bits % 8));
            }
            bits++;
        }
        return *this;
    }
    vxBitWriter& Align() {
        bits = (bits + 7) & ~7;
        return *this;
    }
    vxBitWriter& Text(const char* s) {
        Align();
        for (; *s; s++) {
            Put(static_cast<unsigned char>(*s), 8);
        }
        return Put(0, 8);
    }
    vxBytes bytes;
    int bits = 0;
};

// One game of the pair; its entities are deleted with the game current.
struct vxNetSide {
    std::unique_ptr<vxNetGameDouble> game;
    vxNetSide();
    ~vxNetSide();
    // Deletes the entities and frees the network state.
    void Clear();
};

class NetTest : public testing::Test {
protected:
    NetTest();
    ~NetTest() override;

    // Runs f with the side's game current.
    template <class F>
    void On(vxNetGameDouble& side, F f) {
        vxGameLocal* saved = gameLocal;
        gameLocal = &side;
        f();
        gameLocal = saved;
    }
    template <class F>
    static std::string ErrorOf(F call) {
        try {
            call();
        } catch (const vxTestError& e) {
            return e.what();
        }
        return "";
    }

    // A registered entity of a class in a slot (the next free one with -1).
    template <class T>
    T* Add(vxNetGameDouble& side, int number) {
        T* ent = nullptr;
        On(side, [&] {
            ent = new T;
            side.spawnArgs.Clear();
            if (number >= 0) {
                side.spawnArgs.Set("spawn_entnum", std::to_string(number).c_str());
            }
            side.RegisterEntity(ent);
        });
        return ent;
    }
    vxNetTestEntity* AddNet(vxNetGameDouble& side, int number, int f0, int f1) {
        vxNetTestEntity* ent = Add<vxNetTestEntity>(side, number);
        ent->fields[0] = f0;
        ent->fields[1] = f1;
        return ent;
    }
    // The server's snapshot for client 0 as bytes.
    vxBytes Write(int sequence, int clientNum = 0);
    // The client reads the bytes as snapshot sequence.
    void Read(const vxBytes& bytes, int sequence, int clientNum = 0);
    // Both sides take the acknowledgement, as the network layer passes it on.
    void Acknowledge(int sequence, int clientNum = 0);
    // A reliable message as bytes.
    static vxBytes Message(const vxBitWriter& w) { return w.bytes; }
    void ToClient(const vxBytes& bytes, int clientNum = 0);
    void ToServer(const vxBytes& bytes, int clientNum = 0);

    vxNetSide serverSide;
    vxNetSide clientSide;
    vxNetGameDouble& server;
    vxNetGameDouble& client;
    vxScopedGlobal<vxGameLocal> installed;
};

#endif
