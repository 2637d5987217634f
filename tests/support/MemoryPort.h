// A UDP port in memory for the network's tests, benchmarks and fuzz targets: what one port
// sends lands in its peer's inbox, through a seeded link that may drop, duplicate and reorder
// datagrams. The inbox is a fixed ring, so sending and receiving allocate nothing; a full
// inbox drops the datagram as a socket would.
#ifndef VX_TESTS_SUPPORT_MEMORYPORT_H
#define VX_TESTS_SUPPORT_MEMORYPORT_H

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "framework/Net.h"

class vxMemoryPort : public vxPort {
public:
    static const int MAX_DATAGRAM = 16384;
    static const int INBOX_SLOTS = 64;

    // An address on 127.0.0.1 with the given port.
    static vxNetAdr LoopbackAddress(int port) {
        vxNetAdr adr;
        memset(&adr, 0, sizeof(adr));
        adr.type = NA_LOOPBACK;
        adr.ip[0] = 127;
        adr.ip[3] = 1;
        adr.port = static_cast<uint16_t>(port);
        return adr;
    }

    explicit vxMemoryPort(int port, int inboxSlots = INBOX_SLOTS) : slots(inboxSlots) {
        boundAddress = LoopbackAddress(port);
    }

    // Where sent datagrams go: the peer, or with a network the port bound to the destination's
    // port; neither drops them.
    vxMemoryPort* peer = nullptr;
    std::vector<vxMemoryPort*>* network = nullptr;
    // Called with the time-out when a blocking read finds nothing, so a test clock can move on.
    void (*onWait)(int milliseconds) = nullptr;
    // The link's faults in percent of datagrams, drawn from seed.
    uint32_t seed = 1;
    int dropPercent = 0;
    int duplicatePercent = 0;
    int reorderPercent = 0;
    // Keeps a copy of every datagram sent, for golden bytes and fuzz seeds.
    bool capture = false;
    std::vector<std::vector<uint8_t>> captured;
    int sentCount = 0;

    bool InitForPort(int) override { return true; }
    void Close() override {}

    bool GetPacket(vxNetAdr& from, void* data, int& size, int maxSize) override {
        if (count == 0) {
            return false;
        }
        Slot& slot = slots[head];
        head = (head + 1) % Capacity();
        count--;
        if (slot.size > maxSize) {
            return GetPacket(from, data, size, maxSize);
        }
        from = slot.from;
        size = slot.size;
        memcpy(data, slot.data, static_cast<size_t>(slot.size));
        return true;
    }

    bool GetPacketBlocking(vxNetAdr& from, void* data, int& size, int maxSize, int timeout) override {
        if (GetPacket(from, data, size, maxSize)) {
            return true;
        }
        if (onWait && timeout > 0) {
            onWait(timeout);
        }
        return false;
    }

    void SendPacket(const vxNetAdr& to, const void* data, int size) override {
        if (to.type == NA_BAD || size < 0 || size > MAX_DATAGRAM) {
            return;
        }
        sentCount++;
        if (capture) {
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            captured.emplace_back(bytes, bytes + size);
        }
        vxMemoryPort* target = peer;
        if (network) {
            target = nullptr;
            for (vxMemoryPort* candidate : *network) {
                if (candidate->boundAddress.port == to.port) {
                    target = candidate;
                }
            }
        }
        if (!target || Chance(dropPercent)) {
            return;
        }
        const bool duplicate = Chance(duplicatePercent);
        const bool reorder = Chance(reorderPercent);
        target->Deliver(boundAddress, data, size, reorder);
        if (duplicate) {
            target->Deliver(boundAddress, data, size, false);
        }
    }

    // Puts a datagram in the inbox as if from; with early, ahead of the newest one waiting.
    void Deliver(const vxNetAdr& from, const void* data, int size, bool early = false) {
        if (count == Capacity()) {
            return;
        }
        const int tail = (head + count) % Capacity();
        Slot& slot = slots[tail];
        slot.from = from;
        slot.size = size;
        memcpy(slot.data, data, static_cast<size_t>(size));
        count++;
        if (early && count > 1) {
            const int previous = (tail + Capacity() - 1) % Capacity();
            std::swap(slots[previous], slots[tail]);
        }
    }

    int Waiting() const { return count; }
    int Capacity() const { return static_cast<int>(slots.size()); }

private:
    struct Slot {
        vxNetAdr from;
        int size = 0;
        uint8_t data[MAX_DATAGRAM];
    };

    bool Chance(int percent) {
        if (percent <= 0) {
            return false;
        }
        // xorshift32: the same seed gives the same faults on every host.
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<int>(seed % 100) < percent;
    }

    std::vector<Slot> slots;
    int head = 0;
    int count = 0;
};

#endif
