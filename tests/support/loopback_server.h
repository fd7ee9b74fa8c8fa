// Test support: an HTTP server on 127.0.0.1 that answers a fixed list of
// replies, one connection each, records what it was sent and stops by itself
// after the last reply or its deadline.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace solvenk::testing {

struct LoopbackReply {
    std::string bytes;       // sent as they are, status line and headers included
    bool hold_open = false;  // keep the connection open until the server stops
};

// A whole "200 OK" (or `status`) reply with Content-Length and `body`.
LoopbackReply HttpReply(const std::string& body, int status = 200);

struct RecordedRequest {
    std::string head;  // request line and headers, up to the blank line
    std::string body;  // Content-Length bytes after it
};

class LoopbackServer {
public:
    explicit LoopbackServer(std::vector<LoopbackReply> replies,
                            std::chrono::milliseconds deadline = std::chrono::seconds(10));
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port><path>"
    std::string Url(const std::string& path) const;

    // Stops serving (closing held connections) and returns what was received.
    std::vector<RecordedRequest> Finish();

private:
    void Serve(std::vector<LoopbackReply> replies, std::chrono::steady_clock::time_point until);

    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    std::thread thread_;
};

}  // namespace solvenk::testing
