// Test support: the loopback HTTP server, one blocking thread with short polls.
#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace solvenk::testing {
namespace {

// Plays back a scripted HTTP conversation on one background thread. The constructor opens the
// listening socket and starts Serve, which takes one connection per reply in list order, reads the
// request, records it and sends the reply's bytes. Waits for incoming data go through WaitReadable
// in steps of this many milliseconds, so that a stop request or the deadline is soon noticed. The
// stop flag is atomic and the recorded requests are guarded by the mutex, since the test's thread
// and the serving thread share both.
constexpr int kPollMs = 20;

// Returns true as soon as poll reports anything on the descriptor, a hang-up included, so the
// caller's accept or recv must still check its result. False means stopped or past the deadline.
bool WaitReadable(int fd, const std::atomic<bool>& stop,
                  std::chrono::steady_clock::time_point until) {
    while (!stop.load() && std::chrono::steady_clock::now() < until) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, kPollMs) > 0) {
            return true;
        }
    }
    return false;
}

// Reads until the blank line and the announced body have arrived. With "POST / HTTP/1.1",
// "Content-Length: 5" and the body "hello", head_end is 34 and the request is complete at 34 + 4 +
// 5 = 43 bytes. A stop, the deadline or a closed connection ends it early with what came so far.
RecordedRequest ReadRequest(int fd, const std::atomic<bool>& stop,
                            std::chrono::steady_clock::time_point until) {
    std::string data;
    size_t head_end = std::string::npos;
    size_t body_length = 0;
    char chunk[4096];
    while (true) {
        if (head_end == std::string::npos) {
            head_end = data.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                const std::string head = data.substr(0, head_end);
                // The leading line break ties the match to the start of a header line, so
                // "X-Content-Length:" does not count.
                for (const char* name : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
                    if (const size_t at = head.find(name); at != std::string::npos) {
                        body_length =
                            std::strtoul(head.c_str() + at + std::string(name).size(), nullptr, 10);
                    }
                }
            }
        }
        if (head_end != std::string::npos && data.size() >= head_end + 4 + body_length) {
            break;
        }
        if (!WaitReadable(fd, stop, until)) {
            break;
        }
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            break;
        }
        data.append(chunk, static_cast<size_t>(got));
    }
    // Without a blank line everything received is returned as the head.
    if (head_end == std::string::npos) {
        return {data, {}};
    }
    return {data.substr(0, head_end), data.substr(head_end + 4)};
}

// One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that has
// gone into an error return; otherwise SIGPIPE would end the test process.
void SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) {
            return;
        }
        sent += static_cast<size_t>(count);
    }
}

}  // namespace

LoopbackReply HttpReply(const std::string& body, int status) {
    return {"HTTP/1.1 " + std::to_string(status) + " Reply\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body,
            false};
}

// The port is left at 0, so the system picks a free one and getsockname reads it back. The socket
// listens before the thread starts, so a client can connect as soon as the constructor returns.
LoopbackServer::LoopbackServer(std::vector<LoopbackReply> replies,
                               std::chrono::milliseconds deadline) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 ||
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("loopback server: no socket");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread(&LoopbackServer::Serve, this, std::move(replies),
                          std::chrono::steady_clock::now() + deadline);
}

LoopbackServer::~LoopbackServer() {
    // The thread must be joined before the listener is closed, because Serve still polls and
    // accepts on it.
    Finish();
    close(listener_);
}

std::string LoopbackServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RecordedRequest> LoopbackServer::Finish() {
    stop_.store(true);
    // A second call, such as the destructor's after a test's own, finds nothing to join and
    // returns the same requests.
    if (thread_.joinable()) {
        thread_.join();
    }
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackServer::Serve(std::vector<LoopbackReply> replies,
                           std::chrono::steady_clock::time_point until) {
    std::vector<int> held;
    for (const LoopbackReply& reply : replies) {
        if (!WaitReadable(listener_, stop_, until)) {
            break;
        }
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) {
            break;
        }
        RecordedRequest request = ReadRequest(client, stop_, until);
        {
            std::lock_guard lock(mutex_);
            // Recorded before the reply goes out, so a client holding its reply has its request on
            // the list.
            requests_.push_back(std::move(request));
        }
        SendAll(client, reply.bytes);
        if (reply.hold_open) {
            held.push_back(client);
        } else {
            shutdown(client, SHUT_WR);
            close(client);
        }
    }
    while (!held.empty() && !stop_.load() && std::chrono::steady_clock::now() < until) {
        pollfd entry{held.front(), POLLIN, 0};
        poll(&entry, 1, kPollMs);
    }
    for (const int client : held) {
        close(client);
    }
}

}  // namespace solvenk::testing
