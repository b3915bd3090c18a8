#pragma once
// A TCP forwarder on the loopback interface in front of the test's server,
// standing for the network between a workstation and the server. A
// connection that the workstation drops without detaching (its call bound
// ran out and the client library tore its side down) stays open towards
// the server, as when the network fails and the server does not notice:
// the server goes on with what it was doing for that connection. All
// connections close when the forwarder goes.
//
// HoldNext holds what a workstation sends next on its way (the next data
// that arrives from any workstation, on that connection only), until
// Release passes it on: a request that is slow to reach the server.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace t6test {

class TcpProxy {
public:
    explicit TcpProxy(int targetPort)
        : target_(targetPort)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 16);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        if (::pipe2(wake_, O_CLOEXEC) != 0)
            wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this] { Run(); });
    }
    ~TcpProxy()
    {
        stop_ = true;
        const char c = 0;
        if (::write(wake_[1], &c, 1) < 0) {
            // The thread sees stop_ at its next poll.
        }
        thread_.join();
        for (const Pair& p : pairs_) {
            if (p.client >= 0)
                ::close(p.client);
            if (p.server >= 0)
                ::close(p.server);
        }
        ::close(listen_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    int port() const { return port_; }

    void HoldNext()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdNext_ = true;
    }
    // Passes on what is held; true when something was.
    bool Release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdNext_ = false;
        bool any = false;
        for (Pair& p : pairs_) {
            if (!p.held)
                continue;
            p.held = false;
            any = true;
            if (p.server >= 0)
                WriteAll(p.server, p.buffer.data(), ssize_t(p.buffer.size()));
            p.buffer.clear();
        }
        return any;
    }

private:
    struct Pair {
        int client = -1;
        int server = -1;
        bool held = false;
        std::string buffer;
    };

    int ConnectTarget() const
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(target_));
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(s);
            return -1;
        }
        return s;
    }

    static void WriteAll(int fd, const char* data, ssize_t n)
    {
        while (n > 0) {
            const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
            if (w <= 0)
                return;
            data += w;
            n -= w;
        }
    }

    void Run()
    {
        while (!stop_) {
            std::unique_lock<std::mutex> lock(mutex_);
            std::vector<pollfd> fds { { listen_, POLLIN, 0 }, { wake_[0], POLLIN, 0 } };
            std::vector<std::pair<size_t, bool>> owner; // pair index, client side
            for (size_t i = 0; i < pairs_.size(); ++i) {
                if (pairs_[i].client >= 0) {
                    fds.push_back({ pairs_[i].client, POLLIN, 0 });
                    owner.emplace_back(i, true);
                }
                if (pairs_[i].server >= 0) {
                    fds.push_back({ pairs_[i].server, POLLIN, 0 });
                    owner.emplace_back(i, false);
                }
            }
            lock.unlock();
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            lock.lock();
            if (stop_)
                return;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    const int server = ConnectTarget();
                    if (server < 0)
                        ::close(client);
                    else
                        pairs_.push_back(Pair { client, server, false, {} });
                }
            }
            for (size_t k = 2; k < fds.size(); ++k) {
                if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                Pair& p = pairs_[owner[k - 2].first];
                const bool fromClient = owner[k - 2].second;
                int& from = fromClient ? p.client : p.server;
                if (from < 0)
                    continue;
                char buffer[65536];
                const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
                if (n > 0) {
                    if (fromClient && (p.held || holdNext_)) {
                        holdNext_ = false;
                        p.held = true;
                        p.buffer.append(buffer, size_t(n));
                        continue;
                    }
                    const int to = fromClient ? p.server : p.client;
                    if (to >= 0)
                        WriteAll(to, buffer, n);
                    continue;
                }
                ::close(from);
                from = -1;
                // The server closed: the workstation hears it. The
                // workstation dropped its side: the server does not.
                if (!fromClient && p.client >= 0) {
                    ::close(p.client);
                    p.client = -1;
                }
            }
        }
    }

    int target_;
    int listen_ = -1;
    int port_ = 0;
    int wake_[2] = { -1, -1 };
    std::atomic<bool> stop_ { false };
    std::mutex mutex_; // pairs_ and holdNext_, between the test and the forwarding thread
    bool holdNext_ = false;
    std::vector<Pair> pairs_;
    std::thread thread_;
};

} // namespace t6test
