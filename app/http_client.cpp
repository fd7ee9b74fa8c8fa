// The HTTP client of the online features over the platform's HTTP layer.
#include "app/http_client.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/http_text.h"
#include "vlib/file_access.h"
#include "vlib/pack.h"

namespace {

// Carries out one HTTP exchange at a time over three handles that depend on each other: the root,
// a connection opened from it, and a request. OpenUrl makes its request straight from the root,
// while Post goes through CrackUrl, Connect and OpenPostRequest and then sends the form in one of
// two body formats. Read, QueryContentLength and ReplyFinished work on whichever request was
// opened last, so a reply has to be read before the next exchange replaces it. Failures come back
// as false, and a failed step ends the exchange.
constexpr int kQuietPasses = 10;
constexpr auto kPassAfterData = std::chrono::milliseconds(50);
constexpr auto kPassWithoutData = std::chrono::milliseconds(10);

constexpr char kPostHeaders[] =
    "Accept:*/*\r\nAccept-Language: ja-JP\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n";

// Formats in two passes: the first call only measures, the second writes. The string is made one
// longer for the terminator, which pop_back then removes: "%x" with 255 measures 2, allocates 3
// and returns "ff". Arguments go through C varargs, so strings must be passed as c_str().
template <typename... Args>
std::string Format(const char* format, Args... args) {
    const int length = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.pop_back();
    return text;
}

// A file part's header text, built while the total length is summed and written later. The pointer
// refers into the caller's form, which must stay unchanged until the post ends.
struct PreparedPart {
    std::string head;
    const CHttpForm::File* file;
};

}  // namespace

CHttpClient::CHttpClient() {
    if (http::InternetAttemptConnect()) {
        internet_ = http::InternetOpen();
    }
}

CHttpClient::~CHttpClient() {
    Close();
}

void CHttpClient::Close() {
    request_.reset();
    connection_.reset();
    internet_.reset();
}

bool CHttpClient::OpenUrl(const char* url) {
    if (internet_ == nullptr || url == nullptr) {
        return false;
    }
    request_.reset();
    // The connection goes too, because Post takes an open connection as the sign that its `url` is
    // only an object name on that host.
    connection_.reset();
    request_ = http::InternetOpenUrl(internet_.get(), url, kRequestFlags);
    return request_ != nullptr;
}

bool CHttpClient::CrackUrl(const char* url) {
    // The components refer to the member buffers, so cracking fills scheme_, host_, path_ and the
    // rest directly, each bounded by its own size.
    http::UrlComponents parts{scheme_, sizeof scheme_, host_,     sizeof host_,
                              user_,   sizeof user_,   password_, sizeof password_,
                              path_,   sizeof path_,   extra_,    sizeof extra_};
    if (url == nullptr || !http::InternetCrackUrl(url, parts)) {
        return false;
    }
    scheme_number_ = parts.scheme_number;
    port_ = parts.port;
    return true;
}

bool CHttpClient::Connect(const char* host, uint16_t port, const char* user, const char* password) {
    if (internet_ == nullptr || host == nullptr) {
        return false;
    }
    request_.reset();
    connection_.reset();
    // Anything but https becomes http, including the initial 0 when CrackUrl was never called. The
    // number of the last successful CrackUrl stays in force for later connections.
    const uint16_t scheme =
        scheme_number_ == http::kSchemeHttps ? http::kSchemeHttps : http::kSchemeHttp;
    connection_ = http::InternetConnect(internet_.get(), host, port, user ? user : "",
                                        password ? password : "", scheme);
    return connection_ != nullptr;
}

bool CHttpClient::OpenPostRequest(const char* object) {
    if (connection_ == nullptr || object == nullptr) {
        return false;
    }
    request_.reset();
    request_ = http::HttpOpenRequest(connection_.get(), object, kRequestFlags);
    return request_ != nullptr;
}

bool CHttpClient::Post(const char* url, const CHttpForm& form) {
    if (url == nullptr) {
        return false;
    }
    // At most 2083 characters of the URL are taken, one less than kPostBufferSize.
    std::string object(url, strnlen(url, kPostBufferSize - 1));
    // Without a connection `url` must be a full URL. With one left by Connect or an earlier Post,
    // it is used unchanged as the object name on that connection.
    if (connection_ == nullptr) {
        if (!CrackUrl(object.c_str()) || !Connect(host_, port_, user_, password_)) {
            return false;
        }
        // path_ alone would lose the part of the URL that CrackUrl put into extra_.
        object = std::string(path_) + extra_;
    }
    if (!OpenPostRequest(object.c_str()) ||
        !http::HttpAddRequestHeaders(request_.get(), kPostHeaders)) {
        return false;
    }
    return form.files.empty() ? PostUrlEncoded(form) : PostMultipart(form);
}

bool CHttpClient::PostUrlEncoded(const CHttpForm& form) {
    std::string body;
    for (const CHttpForm::Field& field : form.fields) {
        // Comparing addresses finds the first field, so "&" goes only between pairs: a=1&b=2.
        if (&field != &form.fields.front()) {
            body += '&';
        }
        // Encoding turns "&" and "=" inside a name or value into %26 and %3D, so they can't be
        // mistaken for separators.
        body += _UrlEncode(field.name ? field.name : "") + "=" +
                _UrlEncode(field.value ? field.value : "");
        // The check runs after each pair, so a body above 2083 characters fails before anything is
        // sent.
        if (body.size() > kPostBufferSize - 1) {
            return false;
        }
    }
    return http::HttpSendRequest(request_.get(),
                                 "Content-Type: application/x-www-form-urlencoded\r\n", body.data(),
                                 body.size());
}

// Works in two passes, because Content-Length has to be sent ahead of the body: first all heads
// and texts are built and summed, then the same pieces are written. A change to what one pass
// handles needs the same change in the other.
bool CHttpClient::PostMultipart(const CHttpForm& form) {
    const int first = std::rand();
    const int second = std::rand();
    const int third = std::rand();
    const std::string boundary =
        Format("---------------------------%04x%04x%04x", third, second, first);
    if (!http::HttpAddRequestHeaders(
            request_.get(),
            Format("Content-Type: multipart/form-data; boundary=%s\r\n", boundary.c_str()))) {
        return false;
    }
    uint64_t total = 0;
    std::vector<PreparedPart> parts;
    for (const CHttpForm::File& file : form.files) {
        const bool is_path = file.size == 0;
        // A memory block has no file name, so the low 32 bits of its address, in hexadecimal, fill
        // the field.
        const std::string file_name =
            is_path ? std::string(static_cast<const char*>(file.data))
                    : Format("%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(file.data)));
        uint64_t data_length = file.size;
        if (is_path) {
            SFileInfoA info;
            bool from_pack = false;
            // Only the size is needed here; a file that can't be found fails the post before the
            // request is sent.
            if (!FindFile(file_name.c_str(), &info, &from_pack)) {
                return false;
            }
            data_length = info.size;
        }
        std::string head = Format(
            "--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\nContent-Type: "
            "application/octet-stream\r\n\r\n",
            boundary.c_str(), file.name ? file.name : "", file_name.c_str());
        // The 2 is the line break written after the data: a head of 150 bytes and 10 bytes of data
        // add 162.
        total += head.size() + data_length + 2;
        // The head is moved away here, so its size has to be added to the total first.
        parts.push_back({std::move(head), &file});
    }
    std::vector<std::string> texts;
    for (const CHttpForm::Field& field : form.fields) {
        texts.push_back(Format("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n",
                               boundary.c_str(), field.name ? field.name : "",
                               field.value ? field.value : ""));
        total += texts.back().size();
    }
    const std::string closing = Format("--%s--\r\n", boundary.c_str());
    total += closing.size();
    if (!http::HttpAddRequestHeaders(
            request_.get(),
            Format("Content-Length: %llu\r\n", static_cast<unsigned long long>(total))) ||
        !http::HttpSendRequestEx(request_.get())) {
        return false;
    }
    // A short write counts as a failure, since the body would no longer match the announced
    // length.
    const auto write = [this](const void* data, size_t size) {
        uint32_t written = 0;
        return http::InternetWriteFile(request_.get(), data, size, &written) && written == size;
    };
    for (const PreparedPart& part : parts) {
        if (!write(part.head.data(), part.head.size())) {
            return false;
        }
        if (part.file->size == 0) {
            // The contents are loaded only now, while the announced length came from FindFile, so
            // the file must not change size in between.
            const auto bytes = LoadWholeFile(static_cast<const char*>(part.file->data));
            if (!bytes || !write(bytes->data(), bytes->size())) {
                return false;
            }
        } else if (!write(part.file->data, part.file->size)) {
            return false;
        }
        if (!write("\r\n", 2)) {
            return false;
        }
    }
    for (const std::string& text : texts) {
        if (!write(text.data(), text.size())) {
            return false;
        }
    }
    // The request must be ended after the last piece before its reply can be read.
    return write(closing.data(), closing.size()) && http::HttpEndRequest(request_.get());
}

bool CHttpClient::Read(void* buffer, uint32_t capacity, uint32_t* count, bool single_read) {
    if (request_ == nullptr) {
        return false;
    }
    if (buffer == nullptr || capacity == 0) {
        return http::InternetQueryDataAvailable(request_.get(), count);
    }
    if (single_read) {
        return http::InternetReadFile(request_.get(), buffer, capacity, count);
    }
    auto* bytes = static_cast<char*>(buffer);
    uint32_t total = 0;
    // The count is kept current from the start, so after a read that fails midway it still tells
    // how many bytes of the buffer are filled.
    if (count != nullptr) {
        *count = 0;
    }
    for (int passes = 0; passes < kQuietPasses; ++passes) {
        uint32_t got = 0;
        // Once the buffer is full the size asked for is 0, so nothing is written past its end.
        if (!http::InternetReadFile(request_.get(), bytes + total, capacity - total, &got)) {
            return false;
        }
        if (got > 0) {
            total += got;
            if (count != nullptr) {
                *count = total;
            }
            // The loop's increment makes this 1, so nine empty passes after the last data end the
            // read, about 50 + 9 * 10 = 140 ms. A reply that brings no data at all ends after ten,
            // about 100 ms.
            passes = 0;
            std::this_thread::sleep_for(kPassAfterData);
        } else {
            std::this_thread::sleep_for(kPassWithoutData);
        }
    }
    return true;
}

bool CHttpClient::QueryContentLength(uint64_t* length) {
    return request_ != nullptr && http::HttpQueryContentLength(request_.get(), length);
}

bool CHttpClient::ReplyFinished() {
    // No request counts as finished, so a caller polling for the end doesn't wait forever.
    return request_ == nullptr || http::InternetReplyFinished(request_.get());
}
