// HTTP exchanges shaped after the WinINet calls the shell makes: a root
// handle, GET by full URL, connections with POST requests (whole body or
// gathered by writes), and reads that hand out what has arrived so far.
// Only http and https URLs are served; hosts under ".invalid" fail at once
// without a name lookup. Every call reports failure by its result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace http {

// One open root, connection or request. Owned by its `HandlePtr`.
struct Handle;

struct HandleCloser {
    void operator()(Handle* handle) const;
};
using HandlePtr = std::unique_ptr<Handle, HandleCloser>;

// Request flags the callers pass; replies never come from or go to a cache
// (the layer keeps none), so they are accepted and recorded only.
inline constexpr uint32_t kFlagReload = 0x80000000;
inline constexpr uint32_t kFlagExistingConnect = 0x20000000;
inline constexpr uint32_t kFlagNoCacheWrite = 0x04000000;

inline constexpr uint16_t kSchemeHttp = 3;
inline constexpr uint16_t kSchemeHttps = 4;

// The parts of a URL, each cut into a caller-owned buffer of the given size
// (terminator included). A null buffer skips that part.
struct UrlComponents {
    char* scheme = nullptr;
    size_t scheme_size = 0;
    char* host = nullptr;
    size_t host_size = 0;
    char* user = nullptr;
    size_t user_size = 0;
    char* password = nullptr;
    size_t password_size = 0;
    char* path = nullptr;
    size_t path_size = 0;
    char* extra = nullptr;  // the query, with its "?"
    size_t extra_size = 0;
    uint16_t scheme_number = 0;
    uint16_t port = 0;
};

// Whether the machine may use the network at all. True unless a test set
// the answer with `SetAttemptConnectResultForTest`.
bool InternetAttemptConnect();
void SetAttemptConnectResultForTest(bool result);

HandlePtr InternetOpen();

// GET of a full URL; returns once the reply's headers arrived (or failure).
HandlePtr InternetOpenUrl(Handle* root, const std::string& url, uint32_t flags);

// Splits an http(s) URL into `parts`. False for any other scheme, an empty
// host, a bad port or a part longer than its buffer.
bool InternetCrackUrl(const std::string& url, UrlComponents& parts);

HandlePtr InternetConnect(Handle* root, const std::string& host, uint16_t port,
                          const std::string& user, const std::string& password,
                          uint16_t scheme_number = kSchemeHttp);

// A POST request on `object` (path and query) of a connection.
HandlePtr HttpOpenRequest(Handle* connection, const std::string& object, uint32_t flags);

// Adds "Name: value\r\n" lines, replacing a header of the same name.
bool HttpAddRequestHeaders(Handle* request, const std::string& headers);

// Sends the request with extra header lines and a whole body; returns once
// the reply's headers arrived.
bool HttpSendRequest(Handle* request, const std::string& headers, const void* body, size_t size);

// Starts a request whose body is gathered by `InternetWriteFile` and sent by
// `HttpEndRequest` with its own Content-Length (a header given for it is
// replaced by the gathered size).
bool HttpSendRequestEx(Handle* request);
bool InternetWriteFile(Handle* request, const void* data, size_t size, uint32_t* written);
bool HttpEndRequest(Handle* request);

// Bytes received and not yet read. Never blocks.
bool InternetQueryDataAvailable(Handle* request, uint32_t* available);

// Copies up to `capacity` received bytes. Never blocks: `*read` is 0 when
// nothing new arrived, and also at the end of a finished reply. False when
// the transfer failed and nothing is left to read.
bool InternetReadFile(Handle* request, void* buffer, uint32_t capacity, uint32_t* read);

// Whether the reply has been received whole (or ended in failure).
bool InternetReplyFinished(Handle* request);

// The reply's Content-Length header; false when it has none.
bool HttpQueryContentLength(Handle* request, uint64_t* length);

// The reply's status code; 0 before headers arrived.
int HttpQueryStatusCode(Handle* request);

}  // namespace http
