// One synchronous HTTP exchange per object: GET by full URL or a form post,
// then a reply read that polls until the server has been quiet for a while.
// A client belongs to the thread that created it; its owner calls Close when
// the exchange ends. Failures are reported by results only, never logged.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/http/internet.h"

// What a post sends. Texts are narrow (code page 932), owned by the caller.
struct CHttpForm {
    struct Field {
        const char* name;
        const char* value;
    };
    // A size above 0: `data` is a block of that many bytes; 0: `data` is the
    // narrow path of a file (loose or in a pack) whose contents are sent.
    struct File {
        const char* name;
        const void* data;
        uint32_t size;
    };
    std::vector<Field> fields;
    std::vector<File> files;
};

class CHttpClient {
public:
    static constexpr size_t kSchemeSize = 32;
    static constexpr size_t kHostSize = 256;
    static constexpr size_t kUserSize = 128;
    static constexpr size_t kPasswordSize = 128;
    static constexpr size_t kPathSize = 2048;
    static constexpr size_t kExtraSize = 1024;
    // A post's URL and its url-encoded body, terminator included.
    static constexpr size_t kPostBufferSize = 2084;
    static constexpr uint32_t kRequestFlags =
        http::kFlagReload | http::kFlagExistingConnect | http::kFlagNoCacheWrite;

    // Opens the root handle only when the machine may use the network;
    // otherwise every request of this client reports false.
    CHttpClient();
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // Closes the request, the connection and the root, in that order.
    void Close();
    // Whether the root handle was opened (false offline or after Close).
    bool is_open() const { return internet_ != nullptr; }

    // GET of `url`; true once the reply's headers arrived.
    bool OpenUrl(const char* url);
    bool CrackUrl(const char* url);
    bool Connect(const char* host, uint16_t port, const char* user, const char* password);
    bool OpenPostRequest(const char* object);
    // Sends `form` url-encoded (no file parts) or as multipart/form-data.
    // True when the request was completed; read the reply with Read.
    bool Post(const char* url, const CHttpForm& form);

    // With no buffer or a capacity of 0: the count of bytes available. With
    // `single_read`: one read of what has arrived. Otherwise polls until ten
    // passes in a row (10 ms each, 50 ms after one that brought data) bring
    // nothing; a longer reply yields its first `capacity` bytes. Adds no
    // terminator. False without a request or when a read failed.
    bool Read(void* buffer, uint32_t capacity, uint32_t* count, bool single_read);

    // The reply's Content-Length; false without one.
    bool QueryContentLength(uint64_t* length);
    // Whether the current reply was received whole (or failed); a read of 0
    // bytes before that means only that nothing new arrived yet.
    bool ReplyFinished();

    const char* host_name() const { return host_; }
    const char* url_path() const { return path_; }
    const char* extra_info() const { return extra_; }
    uint16_t port() const { return port_; }
    uint16_t scheme_number() const { return scheme_number_; }

private:
    bool PostUrlEncoded(const CHttpForm& form);
    bool PostMultipart(const CHttpForm& form);

    http::HandlePtr internet_;
    http::HandlePtr connection_;
    http::HandlePtr request_;
    uint16_t scheme_number_ = 0;
    uint16_t port_ = 0;
    char scheme_[kSchemeSize] = {};
    char host_[kHostSize] = {};
    char user_[kUserSize] = {};
    char password_[kPasswordSize] = {};
    char path_[kPathSize] = {};
    char extra_[kExtraSize] = {};
};
