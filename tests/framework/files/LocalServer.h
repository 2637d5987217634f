// Starts a server program for a download test or benchmark on 127.0.0.1, reads the port it
// reports on its standard output, and ends it (by its process group) when done. Every wait
// is bounded.
#ifndef VX_TESTS_FRAMEWORK_FILES_LOCALSERVER_H
#define VX_TESTS_FRAMEWORK_FILES_LOCALSERVER_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

class LocalServer {
public:
    LocalServer() = default;
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;
    ~LocalServer() { Stop(); }

    // Runs the program in the folder and waits up to 20 s for a line holding portMarker
    // followed by the port number; false when none came.
    bool Start(const std::vector<std::string>& argv, const std::string& folder, const std::string& portMarker) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return false;
        pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            setpgid(0, 0);
            // Only standard output is read, and only until the port: request logs on standard
            // error would fill the pipe and stall the server.
            dup2(pipeFds[1], STDOUT_FILENO);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0)
                dup2(quiet, STDERR_FILENO);
            close(pipeFds[0]);
            if (chdir(folder.c_str()) != 0)
                _exit(98);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(99);
        }
        close(pipeFds[1]);
        output = pipeFds[0];
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p = {output, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = read(output, buffer, sizeof(buffer));
            if (n <= 0)
                return false;
            text.append(buffer, static_cast<size_t>(n));
            const size_t at = text.find(portMarker);
            const size_t end = at == std::string::npos ? at : text.find('\n', at);
            if (end != std::string::npos) {
                port = atoi(text.c_str() + at + portMarker.size());
                return port > 0;
            }
        }
        return false;
    }

    void Stop() {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (output >= 0) {
            close(output);
            output = -1;
        }
    }

    int port = 0;

private:
    pid_t pid = -1;
    int output = -1;
};

#endif
