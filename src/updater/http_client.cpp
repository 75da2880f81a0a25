/*
 * Performs one bounded HTTPS GET through libcurl. get starts the library once per process, then
 * builds a header list and an easy handle, both freed by unique_ptr deleters. It configures the
 * transfer and streams the body through write_body into the response, using a BodySink that tracks
 * the byte limit. An oversized body is caught by libcurl's size cap when the length is announced,
 * and by the sink's own count otherwise. Both cases give the same "larger than" error.
 */
#include "updater/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace corvela::updater {
namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// curl_global_init must run before any handle is made. If it fails, ready stays false, so every
// later call fails the same way without retrying.
bool ensure_curl() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

// State shared between get and the write callback. body points into the response, over_limit tells
// get that the sink stopped the transfer, and sized records that reserving was already tried.
struct BodySink {
    CURL* handle;
    std::vector<std::uint8_t>* body;
    std::size_t limit;
    bool over_limit = false;
    bool sized = false;
};

// Makes room for the whole announced body at once: growing by doubling would copy it over
// and briefly hold close to twice a large package. The announcement is trusted only up to
// the limit, which the writes below still enforce.
void reserve_announced(BodySink& sink) {
    sink.sized = true;
    curl_off_t announced = -1;
    if (curl_easy_getinfo(sink.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) !=
            CURLE_OK ||
        announced <= 0) {
        return;
    }
    sink.body->reserve(static_cast<std::size_t>(std::min(announced, curl_off_t(sink.limit))));
}

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    std::size_t bytes = size * count;
    // Compares the chunk against the room left instead of adding it to the size, so the sum cannot
    // overflow. E.g. with limit 100 and 90 bytes held, a 20-byte chunk is refused.
    if (bytes > sink->limit - sink->body->size()) {
        sink->over_limit = true;
        return CURL_WRITEFUNC_ERROR;  // ends the transfer
    }
    // Tried once, on the first chunk, when the response headers have already arrived.
    if (!sink->sized) reserve_announced(*sink);
    sink->body->insert(sink->body->end(), data, data + bytes);
    return bytes;
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {}

Result<HttpResponse> HttpClient::get(const std::string& url, const std::vector<HttpHeader>& headers,
                                     const HttpLimits& limits) const {
    if (!ensure_curl()) return Err("the HTTP library could not start");
    EasyHandle easy(curl_easy_init());
    if (!easy) return Err("the HTTP library could not start");
    CURL* h = easy.get();

    HeaderList header_list;
    for (const HttpHeader& header : headers) {
        std::string line = header.name + ": " + header.value;
        // On failure the old list is still owned by header_list and gets freed. On success,
        // release comes before reset because appending to an existing list returns the same head,
        // which must not be freed.
        curl_slist* grown = curl_slist_append(header_list.get(), line.c_str());
        if (!grown) return Err("out of memory");
        header_list.release();
        header_list.reset(grown);
    }

    HttpResponse response;
    BodySink sink{h, &response.body, limits.max_body_bytes};
    // Zeroed so that an empty first byte after perform means libcurl left no message.
    char error_text[CURL_ERROR_SIZE] = {};

    // Every option must succeed, and the first failure stops the chain. The low-speed pair aborts
    // a transfer that stays under one byte per second for stall_timeout. NOSIGNAL keeps libcurl
    // from using signals for its timeouts.
    const bool configured =
        curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        // https only, also for every redirect: no plain http, no file: or other schemes.
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        (options_.ca_file.empty() ||
         curl_easy_setopt(h, CURLOPT_CAINFO, options_.ca_file.c_str()) == CURLE_OK) &&
        curl_easy_setopt(h, CURLOPT_USERAGENT, options_.user_agent.c_str()) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get()) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(limits.connect_timeout.count())) ==
            CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(limits.stall_timeout.count())) ==
            CURLE_OK &&
        // Refuses an announced oversized body before any of it arrives.
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.max_body_bytes)) ==
            CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text) == CURLE_OK;
    if (!configured) return Err("the HTTP request could not be prepared");

    CURLcode code = curl_easy_perform(h);
    // Checked before the code, because the sink's refusal ends perform with a write error that
    // would otherwise read as a generic failure.
    if (sink.over_limit || code == CURLE_FILESIZE_EXCEEDED) {
        return Err("the response is larger than " + std::to_string(limits.max_body_bytes) +
                   " bytes");
    }
    if (code != CURLE_OK) {
        std::string text = error_text[0] ? error_text : curl_easy_strerror(code);
        return Err("request to " + url + " failed: " + text);
    }
    // Redirects were followed, so this is the status of the last response.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

}  // namespace corvela::updater
