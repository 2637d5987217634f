// Stands in for the asynchronous network client's server scan and queries until they land: the
// scan lists nothing and the queries do nothing.
#include "session/AsyncNetwork.h"

#include <cstring>

#include "core/lib/Str.h"

void vxServerScan::Shutdown() {}
void vxServerScan::Clear() {}
int vxServerScan::Num() const { return 0; }
vxNetAdr vxServerScan::GetAddress(int) const {
    vxNetAdr adr;
    memset(&adr, 0, sizeof(adr));
    return adr;
}

void vxAsyncClient::GetServerInfo(const char*) {}
void vxAsyncClient::GetLANServers() {}
void vxAsyncClient::ListServers() {}
void vxAsyncClient::RemoteConsole(const char*) {}
void vxAsyncClient::RequestServerList() {}
