// The asynchronous network's front: the one server and the one client, started, run once
// per frame and stopped by the common object.
#ifndef VX_SESSION_ASYNCNETWORK_H
#define VX_SESSION_ASYNCNETWORK_H

class vxStr;

class vxAsyncServer {
public:
    bool IsActive() const { return active; }
    // Opens the server's port (dedicated servers at start-up).
    bool InitPort();
    // Drops every client and stops the server.
    void StopServer();

    // Bytes per second summed over the connected clients.
    int GetOutgoingRate() const;
    int GetIncomingRate() const;
    // Bytes per second, -1 when the slot (0 to 31) is not connected.
    int GetClientOutgoingRate(int clientNum) const;
    int GetClientIncomingRate(int clientNum) const;
    // Percent, 0 when the slot is not connected.
    float GetClientOutgoingCompression(int clientNum) const;
    float GetClientIncomingCompression(int clientNum) const;
    // One line "avrg out: %d B/s - max %d B/s ( over %d ms )".
    void GetAsyncStatsAvgMsg(vxStr& msg);
    // The server's delay setting in milliseconds.
    int GetServerDelay() const;

private:
    bool active = false;
};

class vxAsyncClient {
public:
    bool IsActive() const { return active; }
    // Disconnects and stops the client.
    void Shutdown();

    // -1 when not in a game.
    int GetOutgoingRate() const;
    int GetIncomingRate() const;
    int GetPrediction() const;
    // Percent, 0 when not in a game.
    float GetOutgoingCompression() const;
    float GetIncomingCompression() const;
    float GetIncomingPacketLoss() const;
    int GetPredictedFrames() const;

private:
    bool active = false;
};

class vxAsyncNetwork {
public:
    static vxAsyncServer server;
    static vxAsyncClient client;

    static void Init();
    static void Shutdown();
    static void RunFrame();
};

#endif
