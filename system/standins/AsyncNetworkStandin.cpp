// Stands in for the asynchronous network's client until it lands: it never becomes active, and
// what the front and the commands ask of it does nothing.
#include "session/AsyncNetwork.h"

#include "core/lib/Str.h"

void vxServerScan::Shutdown() {}
void vxServerScan::Clear() {}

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
void vxAsyncClient::SendReliableGameMessage(const vxBitMsg&) {}
int vxAsyncClient::GetTimeSinceLastPacket() const { return 0; }

int vxAsyncClient::GetOutgoingRate() const { return -1; }
int vxAsyncClient::GetIncomingRate() const { return -1; }
int vxAsyncClient::GetPrediction() const { return -1; }
float vxAsyncClient::GetOutgoingCompression() const { return 0.0f; }
float vxAsyncClient::GetIncomingCompression() const { return 0.0f; }
float vxAsyncClient::GetIncomingPacketLoss() const { return 0.0f; }
int vxAsyncClient::GetPredictedFrames() const { return 0; }
