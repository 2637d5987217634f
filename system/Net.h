// IPv4 networking of the platform layer: the address parser behind Sys_StringToNetAdr and the
// UDP endpoint vxPort (both declared in framework/Net.h), and a small TCP client connection
// vxTCP.
#ifndef VX_SYSTEM_NET_H
#define VX_SYSTEM_NET_H

#include "core/lib/NetAdr.h"
#include "framework/Net.h"

// Fills adr from a dotted IPv4 address or a host name, either with an optional ":port"; a text
// without a port gives port 0. Host names are looked up only when doLookup is set; otherwise
// they give 0.0.0.0. On failure adr is left untouched.
bool Sys_ParseNetAdr(const char* text, vxNetAdr& adr, bool doLookup);
// With false, ports read and send one datagram a system call, as on systems without calls that
// take several; for the tests of that path. Has no effect where those calls do not exist.
void Sys_NetUseBatchCalls(bool use);
// One TCP client connection.
class vxTCP {
public:
    vxTCP();
    virtual ~vxTCP();

    // Connects to "host[:port]", defaultPort when the text has none; the socket is then
    // non-blocking.
    bool Init(const char* host, int defaultPort);
    // Bytes read, 0 when nothing is waiting, -1 on failure or when the peer closed.
    int Read(void* data, int size);
    // Bytes written (possibly fewer than asked), -1 on failure.
    int Write(const void* data, int size);
    void Close();

    vxNetAdr address;

private:
    int fd;  // 0 while none
};

#endif
