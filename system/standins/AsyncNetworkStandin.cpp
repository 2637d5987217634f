// Stands in for the asynchronous network until it lands: neither the server nor the client
// ever becomes active.
#include "session/AsyncNetwork.h"

vxAsyncServer vxAsyncNetwork::server;
vxAsyncClient vxAsyncNetwork::client;

bool vxAsyncServer::InitPort() { return false; }
void vxAsyncServer::StopServer() { active = false; }
void vxAsyncClient::Shutdown() { active = false; }

void vxAsyncNetwork::Init() {}
void vxAsyncNetwork::Shutdown() {}
void vxAsyncNetwork::RunFrame() {}
