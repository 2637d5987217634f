// What the engine and the asynchronous network use of the platform's IPv4 networking: address
// text conversion and comparison, and the UDP endpoint vxPort. The platform layer implements
// them over sockets; a test may derive an in-memory port from vxPort.
#ifndef VX_FRAMEWORK_NET_H
#define VX_FRAMEWORK_NET_H

#include <memory>

#include "core/lib/NetAdr.h"

// Fills adr from a dotted IPv4 address or a host name, either with an optional ":port"; a text
// without a port gives port 0. Host names are looked up only when doLookup is set; otherwise
// they give 0.0.0.0. On failure adr is left untouched.
bool Sys_StringToNetAdr(const char* text, vxNetAdr& adr, bool doLookup);
// Formats into one shared buffer: the text is valid only until the next formatting.
const char* Sys_NetAdrToString(const vxNetAdr& adr);
// Same address, port ignored; any two loopback records are the same.
bool Sys_CompareNetAdrBase(const vxNetAdr& a, const vxNetAdr& b);

// The platform's read-ahead and send queue of a port.
struct vxPortBatches;

// One UDP endpoint, closed until InitForPort succeeds.
class vxPort {
public:
    vxPort();
    virtual ~vxPort();

    // Opens on net_ip and the given port, -1 for any free port.
    virtual bool InitForPort(int portNumber);
    virtual void Close();

    // One waiting datagram, or false when none is waiting; never waits. A datagram larger than
    // the buffer is dropped whole.
    virtual bool GetPacket(vxNetAdr& from, void* data, int& size, int maxSize);
    // As GetPacket, waiting up to timeout milliseconds; a negative time-out does not wait.
    virtual bool GetPacketBlocking(vxNetAdr& from, void* data, int& size, int maxSize, int timeout);
    // An address of type NA_BAD is refused without a send.
    virtual void SendPacket(const vxNetAdr& to, const void* data, int size);

    // For a port that reads many datagrams a frame: GetPacket and GetPacketBlocking take what is
    // waiting several to a system call and hand it out one by one, in the order it came.
    void SetReadAhead(bool readAhead);
    // Between the two, SendPacket keeps its datagrams and the outermost EndSendBatch sends them
    // in the order given, several to a system call; each failure is reported as SendPacket
    // reports it. vxPortSendBatch holds a pair for a scope.
    void BeginSendBatch();
    void EndSendBatch();

    // What the socket is bound to; a port of 0 means the port is closed.
    vxNetAdr boundAddress;

private:
    // Sends what the batch holds; the socket stays open.
    void FlushSendQueue();

    int netSocket;                           // 0 while closed
    std::unique_ptr<vxPortBatches> batches;  // made on first use
};

// Sends what the port is given in the scope as one batch.
class vxPortSendBatch {
public:
    explicit vxPortSendBatch(vxPort& port) : port(port) { port.BeginSendBatch(); }
    ~vxPortSendBatch() { port.EndSendBatch(); }
    vxPortSendBatch(const vxPortSendBatch&) = delete;
    vxPortSendBatch& operator=(const vxPortSendBatch&) = delete;

private:
    vxPort& port;
};

#endif
