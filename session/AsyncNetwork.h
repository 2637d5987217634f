// The asynchronous network's front: the one server and the one client, started, run once
// per frame and stopped by the common object.
#ifndef VX_SESSION_ASYNCNETWORK_H
#define VX_SESSION_ASYNCNETWORK_H

class vxAsyncServer {
public:
    bool IsActive() const { return active; }
    // Opens the server's port (dedicated servers at start-up).
    bool InitPort();
    // Drops every client and stops the server.
    void StopServer();

private:
    bool active = false;
};

class vxAsyncClient {
public:
    bool IsActive() const { return active; }
    // Disconnects and stops the client.
    void Shutdown();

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
