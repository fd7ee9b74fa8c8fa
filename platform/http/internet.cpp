// HTTP exchanges over libcurl: one easy handle per request, driven by its own
// multi handle so that reads hand out what has arrived without blocking.
#include "platform/http/internet.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

#include "platform/http/curl_library.h"

namespace http {
namespace {

// Bounds of every exchange: a server that does not answer cannot hold a
// caller for long, a slow but living download may take minutes.
constexpr long kConnectTimeoutMs = 5000;
// Used with a limit of 1 byte per second: a transfer slower than that for 30 seconds is aborted,
// even when the total limit is far off.
constexpr long kLowSpeedSeconds = 30;
// 600000 ms, ten minutes for the whole transfer including connecting; a download still running
// then ends as failed.
constexpr long kTotalTimeoutMs = 10 * 60 * 1000;
// Longest single wait in WaitForHeaders; socket activity ends the wait earlier, so this is not a
// fixed delay per round.
constexpr int kPollMs = 50;
constexpr long kMaxRedirects = 5;

std::atomic<bool> g_attempt_connect_result{true};

// The loaded library; only called once a handle holds something of it.
const CurlLibrary& Curl() {
    return *LoadedCurl();
}

// The size test comes first because std::equal reads as many characters of `b` as `a` has. The
// casts are needed since tolower is undefined for negative char values.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Names under the reserved ".invalid" domain never resolve; refusing them here
// keeps the placeholder addresses from reaching any name server.
bool IsReservedInvalidHost(std::string_view host) {
    // A fully qualified name may end in a dot: "a.invalid." must be refused just like "a.invalid".
    while (!host.empty() && host.back() == '.') {
        host.remove_suffix(1);
    }
    constexpr std::string_view kInvalid = "invalid";
    if (host.size() < kInvalid.size()) {
        return false;
    }
    const std::string_view tail = host.substr(host.size() - kInvalid.size());
    // The match must be a whole label: "invalid" and "a.invalid" are refused, while "notinvalid"
    // passes because a 't' and not a dot stands before the tail.
    return EqualsNoCase(tail, kInvalid) &&
           (host.size() == kInvalid.size() || host[host.size() - kInvalid.size() - 1] == '.');
}

bool CopyPart(std::string_view part, char* buffer, size_t size) {
    if (buffer == nullptr) {
        return true;
    }
    // The terminator counts towards `size`: "http" needs a buffer of 5 and fails with 4. Nothing
    // is truncated, and a part that does not fit leaves its buffer untouched.
    if (part.size() + 1 > size) {
        return false;
    }
    std::copy(part.begin(), part.end(), buffer);
    buffer[part.size()] = '\0';
    return true;
}

// The views point into the string given to ParseUrl, so that string must outlive this struct.
struct ParsedUrl {
    uint16_t scheme_number = 0;
    std::string_view scheme, user, password, host, path, extra;
    uint16_t port = 0;
};

bool ParseUrl(std::string_view url, ParsedUrl& out) {
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos) {
        return false;
    }
    out.scheme = url.substr(0, colon);
    if (EqualsNoCase(out.scheme, "http")) {
        out.scheme_number = kSchemeHttp;
        out.port = 80;
    } else if (EqualsNoCase(out.scheme, "https")) {
        out.scheme_number = kSchemeHttps;
        out.port = 443;
    } else {
        return false;
    }
    std::string_view rest = url.substr(colon + 3);
    const size_t authority_end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authority_end);
    rest =
        authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
    // The last '@' separates user info from host, so "u:a@b@host" gives password "a@b"; the first
    // ':' ends the user name, so a password may hold colons too.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userinfo = authority.substr(0, at);
        const size_t split = userinfo.find(':');
        out.user = userinfo.substr(0, split);
        out.password =
            split == std::string_view::npos ? std::string_view{} : userinfo.substr(split + 1);
        authority = authority.substr(at + 1);
    }
    if (const size_t port_colon = authority.rfind(':'); port_colon != std::string_view::npos) {
        const std::string_view digits = authority.substr(port_colon + 1);
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The digits must fill the whole text after the colon: "host:", "host:80x", "host:0" and
        // "host:65536" all fail, and no default port is substituted.
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
            value == 0 || value > 65535) {
            return false;
        }
        out.port = static_cast<uint16_t>(value);
        authority = authority.substr(0, port_colon);
    }
    out.host = authority;
    if (out.host.empty()) {
        return false;
    }
    // Spaces and control characters are refused anywhere in the URL, line breaks included. The
    // cast lets bytes above 0x7F through; as signed chars they would be negative and count as
    // control characters.
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; })) {
        return false;
    }
    const size_t query = rest.find_first_of("?#");
    out.path = rest.substr(0, query);
    out.extra = query == std::string_view::npos ? std::string_view{} : rest.substr(query);
    return true;
}

}  // namespace

// One struct serves all three kinds, so the calls that take a handle check its kind before they
// use the fields that belong to it.
enum class HandleKind { kRoot, kConnection, kRequest };

// A request moves from unsent to `started`, then `headers_done`, then `finished`; gathering a body
// comes before `started`. There is no lock, and the transfer advances only inside Pump, so one
// request must not be used by two threads at once.
struct Handle {
    HandleKind kind = HandleKind::kRoot;

    // Connection: where its requests go.
    uint16_t scheme_number = kSchemeHttp;
    std::string host, user, password;
    uint16_t port = 80;

    // Request.
    std::string url;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    // libcurl uses this list without copying it, so it is kept until the easy handle is gone.
    curl_slist* header_list = nullptr;
    // Plain "Name: value" lines without line ends, one per name; Start turns them into
    // `header_list`.
    std::vector<std::string> headers;
    // The library is given a pointer into this string, not a copy, so it must not change once the
    // transfer has started.
    std::string body;
    bool gathering = false;
    bool started = false;
    bool headers_done = false;
    bool finished = false;
    // Meaningful together with `finished`; bytes received before the failure can still be read.
    bool failed = false;
    std::string received;
    // Start of the unread part of `received`; never beyond its size.
    size_t read_offset = 0;

    // The order matters: the easy handle leaves the multi handle before either is cleaned up, and
    // the header list goes last because the easy handle refers to it. Null checks let a half-built
    // request, a root or a connection pass through without touching the library.
    ~Handle() {
        if (easy != nullptr) {
            if (multi != nullptr) {
                Curl().multi_remove_handle(multi, easy);
            }
            Curl().easy_cleanup(easy);
        }
        if (multi != nullptr) {
            Curl().multi_cleanup(multi);
        }
        if (header_list != nullptr) {
            Curl().slist_free_all(header_list);
        }
    }
};

void HandleCloser::operator()(Handle* handle) const {
    delete handle;  // the one owner of every handle is its HandlePtr
}

namespace {

// Returning the full byte count tells libcurl to carry on; any smaller number would abort the
// transfer with a write error.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<Handle*>(user);
    request->received.append(data, size * count);
    return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<Handle*>(user);
    const std::string_view line(data, size * count);
    // libcurl passes one header line per call, and the blank line closes a header block. Interim
    // replies such as 100 Continue end in a blank line too, so only a status of 200 or more counts
    // as the reply.
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        Curl().easy_getinfo(request->easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200) {
            request->headers_done = true;
        }
    }
    return size * count;
}

// Moves the transfer on without waiting; notes its end.
void Pump(Handle& request) {
    if (!request.started || request.finished) {
        return;
    }
    int running = 0;
    if (Curl().multi_perform(request.multi, &running) != CURLM_OK) {
        // No completion message is to be expected after this error, so the end is noted here;
        // otherwise WaitForHeaders would loop on.
        request.finished = request.failed = true;
        return;
    }
    int left = 0;
    while (CURLMsg* message = Curl().multi_info_read(request.multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
            request.finished = true;
            request.failed = message->data.result != CURLE_OK;
            // A transfer that ended well counts as having its headers even if OnHeader saw no
            // closing blank line.
            request.headers_done = request.headers_done || !request.failed;
        }
    }
}

// Waits (bounded by the transfer's own time limits) until the reply's
// headers arrived or the transfer ended.
bool WaitForHeaders(Handle& request) {
    // Pump runs before each wait, so a reply that is already there returns at once. Headers
    // followed by a failure in the same round still give false.
    while (true) {
        Pump(request);
        if (request.headers_done || request.finished) {
            return request.headers_done && !(request.finished && request.failed);
        }
        Curl().multi_poll(request.multi, nullptr, 0, kPollMs, nullptr);
    }
}

HandlePtr NewRequest(const std::string& url) {
    // This check is what allows Curl() to dereference the library pointer everywhere else: no
    // handle holds a multi or easy handle unless it passed here.
    if (LoadedCurl() == nullptr) {
        return nullptr;
    }
    HandlePtr request(new Handle);
    request->kind = HandleKind::kRequest;
    request->url = url;
    request->multi = Curl().multi_init();
    request->easy = Curl().easy_init();
    // If only one of the two was created, the handle's destructor releases it on this return.
    if (request->multi == nullptr || request->easy == nullptr) {
        return nullptr;
    }
    CURL* easy = request->easy;
    Curl().easy_setopt(easy, CURLOPT_URL, url.c_str());
    Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Limits redirect targets as well, so a reply cannot send the transfer on to another scheme
    // such as file or ftp.
    Curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // These loopback hosts are reached directly even when the environment names a proxy.
    Curl().easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
    Curl().easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process and
    // its other threads.
    Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    // The raw pointer stays valid when the HandlePtr is moved, since the Handle itself does not
    // move on the heap.
    Curl().easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
    Curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    Curl().easy_setopt(easy, CURLOPT_HEADERDATA, request.get());
    return request;
}

bool Start(Handle& request) {
    for (const std::string& header : request.headers) {
        curl_slist* grown = Curl().slist_append(request.header_list, header.c_str());
        // A failed append leaves the old list intact and still owned by `header_list`, so it is
        // overwritten only after this test.
        if (grown == nullptr) {
            return false;
        }
        request.header_list = grown;
    }
    Curl().easy_setopt(request.easy, CURLOPT_HTTPHEADER, request.header_list);
    if (Curl().multi_add_handle(request.multi, request.easy) != CURLM_OK) {
        return false;
    }
    // Set only once the multi handle has accepted the transfer, because Pump does nothing without
    // it; from here on headers and body can no longer be changed through the public calls.
    request.started = true;
    return WaitForHeaders(request);
}

std::string_view HeaderName(std::string_view line) {
    return line.substr(0, line.find(':'));
}

// The last line of a name wins, also within one call: "X: 1\r\nx: 2" leaves only "x: 2". Empty
// lines are skipped, and a last line without "\r\n" is still taken.
void AddHeaderLines(Handle& request, std::string_view lines) {
    while (!lines.empty()) {
        const size_t end = lines.find("\r\n");
        const std::string_view line = lines.substr(0, end);
        lines = end == std::string_view::npos ? std::string_view{} : lines.substr(end + 2);
        if (line.empty()) {
            continue;
        }
        std::erase_if(request.headers, [&](const std::string& kept) {
            return EqualsNoCase(HeaderName(kept), HeaderName(line));
        });
        request.headers.emplace_back(line);
    }
}

bool IsRequest(const Handle* handle) {
    return handle != nullptr && handle->kind == HandleKind::kRequest;
}

}  // namespace

bool InternetAttemptConnect() {
    return g_attempt_connect_result.load();
}

void SetAttemptConnectResultForTest(bool result) {
    g_attempt_connect_result.store(result);
}

// A root holds nothing of the library: it is loaded by the first request,
// so that a check whose address is refused before any request never loads
// it.
HandlePtr InternetOpen() {
    HandlePtr root(new Handle);
    root->kind = HandleKind::kRoot;
    return root;
}

bool InternetCrackUrl(const std::string& url, UrlComponents& parts) {
    ParsedUrl parsed;
    if (!ParseUrl(url, parsed)) {
        return false;
    }
    // Stops at the first part that does not fit, so earlier buffers may already be written when
    // this returns false; the scheme number and port are set only on success.
    if (!CopyPart(parsed.scheme, parts.scheme, parts.scheme_size) ||
        !CopyPart(parsed.host, parts.host, parts.host_size) ||
        !CopyPart(parsed.user, parts.user, parts.user_size) ||
        !CopyPart(parsed.password, parts.password, parts.password_size) ||
        !CopyPart(parsed.path, parts.path, parts.path_size) ||
        !CopyPart(parsed.extra, parts.extra, parts.extra_size)) {
        return false;
    }
    parts.scheme_number = parsed.scheme_number;
    parts.port = parsed.port;
    return true;
}

HandlePtr InternetOpenUrl(Handle* root, const std::string& url, uint32_t /*flags*/) {
    ParsedUrl parsed;
    // All checks on the address come before NewRequest, so a refused URL neither loads the library
    // nor opens a connection.
    if (root == nullptr || root->kind != HandleKind::kRoot || !ParseUrl(url, parsed) ||
        IsReservedInvalidHost(parsed.host)) {
        return nullptr;
    }
    HandlePtr request = NewRequest(url);
    if (request == nullptr) {
        return nullptr;
    }
    Curl().easy_setopt(request->easy, CURLOPT_FOLLOWLOCATION, 1L);
    Curl().easy_setopt(request->easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    AddHeaderLines(*request, "Cache-Control: no-cache\r\nPragma: no-cache\r\n");
    // The transfer is already running when the handle is returned, so headers can no longer be
    // added; the body is collected as the caller polls or reads.
    if (!Start(*request)) {
        return nullptr;
    }
    return request;
}

HandlePtr InternetConnect(Handle* root, const std::string& host, uint16_t port,
                          const std::string& user, const std::string& password,
                          uint16_t scheme_number) {
    // No connection is made here; the values are only stored. The host must be checked now, as
    // HttpOpenRequest does not look at it again.
    if (root == nullptr || root->kind != HandleKind::kRoot || host.empty() ||
        IsReservedInvalidHost(host) ||
        (scheme_number != kSchemeHttp && scheme_number != kSchemeHttps)) {
        return nullptr;
    }
    HandlePtr connection(new Handle);
    connection->kind = HandleKind::kConnection;
    connection->scheme_number = scheme_number;
    connection->host = host;
    connection->port = port;
    connection->user = user;
    connection->password = password;
    return connection;
}

HandlePtr HttpOpenRequest(Handle* connection, const std::string& object, uint32_t /*flags*/) {
    // The object is appended directly after the port, so without its leading '/' it would run into
    // the digits.
    if (connection == nullptr || connection->kind != HandleKind::kConnection || object.empty() ||
        object.front() != '/') {
        return nullptr;
    }
    const bool ipv6 = connection->host.find(':') != std::string::npos;
    const std::string host = ipv6 ? "[" + connection->host + "]" : connection->host;
    const std::string url =
        std::string(connection->scheme_number == kSchemeHttps ? "https" : "http") + "://" + host +
        ":" + std::to_string(connection->port) + object;
    HandlePtr request = NewRequest(url);
    if (request == nullptr) {
        return nullptr;
    }
    // Passed as options instead of inside the URL, so '@' or ':' in them need no escaping. libcurl
    // copies these strings, so the request does not depend on the connection handle staying open.
    if (!connection->user.empty()) {
        Curl().easy_setopt(request->easy, CURLOPT_USERNAME, connection->user.c_str());
        Curl().easy_setopt(request->easy, CURLOPT_PASSWORD, connection->password.c_str());
    }
    // Redirect following is not switched on for these requests, so a 3xx reply is handed to the
    // caller as it is.
    Curl().easy_setopt(request->easy, CURLOPT_POST, 1L);
    return request;
}

bool HttpAddRequestHeaders(Handle* request, const std::string& headers) {
    if (!IsRequest(request) || request->started) {
        return false;
    }
    AddHeaderLines(*request, headers);
    return true;
}

bool HttpSendRequest(Handle* request, const std::string& headers, const void* body, size_t size) {
    // A request is sent once; while a body is being gathered, only HttpEndRequest may send it.
    if (!IsRequest(request) || request->started || request->gathering) {
        return false;
    }
    AddHeaderLines(*request, headers);
    // Copied because the caller's buffer may be gone while the transfer still runs. A null body
    // counts as empty whatever `size` says.
    request->body.assign(static_cast<const char*>(body), body == nullptr ? 0 : size);
    // The explicit size lets the body contain zero bytes; without it libcurl would measure it with
    // strlen.
    Curl().easy_setopt(request->easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request->body.size()));
    Curl().easy_setopt(request->easy, CURLOPT_POSTFIELDS, request->body.data());
    return Start(*request);
}

bool HttpSendRequestEx(Handle* request) {
    if (!IsRequest(request) || request->started || request->gathering) {
        return false;
    }
    // Nothing is sent yet: this only opens the request for InternetWriteFile, and network errors
    // show up in HttpEndRequest.
    request->gathering = true;
    request->body.clear();
    return true;
}

bool InternetWriteFile(Handle* request, const void* data, size_t size, uint32_t* written) {
    if (written != nullptr) {
        *written = 0;
    }
    if (!IsRequest(request) || !request->gathering || (data == nullptr && size > 0)) {
        return false;
    }
    request->body.append(static_cast<const char*>(data), size);
    if (written != nullptr) {
        *written = static_cast<uint32_t>(size);
    }
    return true;
}

bool HttpEndRequest(Handle* request) {
    if (!IsRequest(request) || !request->gathering) {
        return false;
    }
    // Closes the body to further writes before its address is handed to the library, since an
    // append could move the string's storage.
    request->gathering = false;
    // The gathered size is the one true length; a header the caller gave is
    // replaced rather than sent twice.
    std::erase_if(request->headers, [](const std::string& kept) {
        return EqualsNoCase(HeaderName(kept), "Content-Length");
    });
    Curl().easy_setopt(request->easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request->body.size()));
    Curl().easy_setopt(request->easy, CURLOPT_POSTFIELDS, request->body.data());
    return Start(*request);
}

bool InternetQueryDataAvailable(Handle* request, uint32_t* available) {
    if (!IsRequest(request) || !request->started) {
        return false;
    }
    Pump(*request);
    const size_t pending = request->received.size() - request->read_offset;
    if (available != nullptr) {
        *available = static_cast<uint32_t>(std::min<size_t>(pending, UINT32_MAX));
    }
    // A failure is held back while unread bytes remain: with 5 bytes pending this is still true,
    // and it turns false once they have been read.
    return !(request->failed && pending == 0);
}

bool InternetReadFile(Handle* request, void* buffer, uint32_t capacity, uint32_t* read) {
    if (read != nullptr) {
        *read = 0;
    }
    if (!IsRequest(request) || !request->started || (buffer == nullptr && capacity > 0)) {
        return false;
    }
    // Reading also drives the transfer: bytes are taken from the network only when a call pumps
    // it, not in the background.
    Pump(*request);
    const size_t pending = request->received.size() - request->read_offset;
    if (request->failed && pending == 0) {
        return false;
    }
    const size_t count = std::min<size_t>(pending, capacity);
    std::copy_n(request->received.data() + request->read_offset, count, static_cast<char*>(buffer));
    request->read_offset += count;
    // Once all is read the buffer starts over, so it does not grow with the whole reply. With 10
    // bytes pending and a capacity of 4, reads give 4, 4 and 2, and the last one resets it.
    if (request->read_offset == request->received.size()) {
        request->received.clear();
        request->read_offset = 0;
    }
    if (read != nullptr) {
        *read = static_cast<uint32_t>(count);
    }
    return true;
}

bool InternetReplyFinished(Handle* request) {
    if (!IsRequest(request)) {
        // A null or wrong handle counts as finished, so a loop waiting for the end stops; a
        // request not yet sent counts as unfinished.
        return true;
    }
    Pump(*request);
    return request->finished;
}

bool HttpQueryContentLength(Handle* request, uint64_t* length) {
    if (!IsRequest(request) || !request->headers_done) {
        return false;
    }
    curl_off_t value = -1;
    // libcurl reports -1 when the length is unknown, for instance for a chunked reply; a length of
    // 0 is a valid answer and returns true.
    if (Curl().easy_getinfo(request->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &value) !=
            CURLE_OK ||
        value < 0) {
        return false;
    }
    if (length != nullptr) {
        *length = static_cast<uint64_t>(value);
    }
    return true;
}

int HttpQueryStatusCode(Handle* request) {
    // Does not pump: it relies on the headers having been noted by an earlier send or read.
    if (!IsRequest(request) || !request->headers_done) {
        return 0;
    }
    long status = 0;
    Curl().easy_getinfo(request->easy, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
}

}  // namespace http
