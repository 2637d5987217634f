// Stands in for the asynchronous network's server and client until they land: neither ever
// becomes active, and what the front and the commands ask of them does nothing.
#include "session/AsyncNetwork.h"

#include "core/lib/Str.h"

void vxServerScan::Shutdown() {}
void vxServerScan::Clear() {}

bool vxAsyncServer::InitPort() { return false; }
void vxAsyncServer::ClosePort() {}
void vxAsyncServer::Spawn() {}
void vxAsyncServer::StopServer() { active = false; }
void vxAsyncServer::RunFrame() {}
void vxAsyncServer::ExecuteMapChange() {}
void vxAsyncServer::DropClient(int, const char*) {}
void vxAsyncServer::UpdateUI(int) {}
void vxAsyncServer::SendHeartbeatIfDue(bool) {}

int vxAsyncServer::GetOutgoingRate() const { return 0; }
int vxAsyncServer::GetIncomingRate() const { return 0; }
int vxAsyncServer::GetClientOutgoingRate(int) const { return -1; }
int vxAsyncServer::GetClientIncomingRate(int) const { return -1; }
float vxAsyncServer::GetClientOutgoingCompression(int) const { return 0.0f; }
float vxAsyncServer::GetClientIncomingCompression(int) const { return 0.0f; }
void vxAsyncServer::GetAsyncStatsAvgMsg(vxStr& msg) { msg = ""; }
int vxAsyncServer::GetServerDelay() const { return 0; }

void vxAsyncClient::Shutdown() { active = false; }
void vxAsyncClient::ClosePort() {}
void vxAsyncClient::RunFrame() {}
void vxAsyncClient::ConnectToServer(const char*) {}
void vxAsyncClient::Reconnect() {}
void vxAsyncClient::DisconnectFromServer() {}
void vxAsyncClient::GetServerInfo(const char*) {}
void vxAsyncClient::GetLANServers() {}
void vxAsyncClient::ListServers() {}
void vxAsyncClient::RemoteConsole(const char*) {}
void vxAsyncClient::SendVersionCheck(bool) {}
void vxAsyncClient::RequestServerList() {}

int vxAsyncClient::GetOutgoingRate() const { return -1; }
int vxAsyncClient::GetIncomingRate() const { return -1; }
int vxAsyncClient::GetPrediction() const { return -1; }
float vxAsyncClient::GetOutgoingCompression() const { return 0.0f; }
float vxAsyncClient::GetIncomingCompression() const { return 0.0f; }
float vxAsyncClient::GetIncomingPacketLoss() const { return 0.0f; }
int vxAsyncClient::GetPredictedFrames() const { return 0; }
