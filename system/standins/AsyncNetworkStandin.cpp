// Stands in for the asynchronous network until it lands: neither the server nor the client
// ever becomes active.
#include "session/AsyncNetwork.h"

#include "core/lib/Str.h"

vxAsyncServer vxAsyncNetwork::server;
vxAsyncClient vxAsyncNetwork::client;

bool vxAsyncServer::InitPort() { return false; }
void vxAsyncServer::StopServer() { active = false; }
void vxAsyncClient::Shutdown() { active = false; }

int vxAsyncServer::GetOutgoingRate() const { return 0; }
int vxAsyncServer::GetIncomingRate() const { return 0; }
int vxAsyncServer::GetClientOutgoingRate(int) const { return -1; }
int vxAsyncServer::GetClientIncomingRate(int) const { return -1; }
float vxAsyncServer::GetClientOutgoingCompression(int) const { return 0.0f; }
float vxAsyncServer::GetClientIncomingCompression(int) const { return 0.0f; }
void vxAsyncServer::GetAsyncStatsAvgMsg(vxStr& msg) { msg = ""; }
int vxAsyncServer::GetServerDelay() const { return 0; }

int vxAsyncClient::GetOutgoingRate() const { return -1; }
int vxAsyncClient::GetIncomingRate() const { return -1; }
int vxAsyncClient::GetPrediction() const { return -1; }
float vxAsyncClient::GetOutgoingCompression() const { return 0.0f; }
float vxAsyncClient::GetIncomingCompression() const { return 0.0f; }
float vxAsyncClient::GetIncomingPacketLoss() const { return 0.0f; }
int vxAsyncClient::GetPredictedFrames() const { return 0; }

void vxAsyncNetwork::Init() {}
void vxAsyncNetwork::Shutdown() {}
void vxAsyncNetwork::RunFrame() {}
