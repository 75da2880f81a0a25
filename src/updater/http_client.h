#pragma once
// The update service's HTTPS client. Every request is https only, redirects included, checks
// certificates against the system's trust store and is bounded: a response larger than its
// limit, or one that stalls, ends with an error instead of filling memory or hanging.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace corvela::updater {

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpLimits {
    std::size_t max_body_bytes = 0;
    std::chrono::seconds connect_timeout{30};
    // A transfer that receives no byte for this long is abandoned.
    std::chrono::seconds stall_timeout{30};
};

struct HttpResponse {
    long status = 0;
    std::vector<std::uint8_t> body;
};

struct HttpClientOptions {
    std::string user_agent;
    // Certificate authorities to trust instead of the system's store; empty for the system's.
    // Tests point this at their own CA; certificates are verified either way.
    std::string ca_file;
};

class HttpClient {
  public:
    explicit HttpClient(HttpClientOptions options);

    // GETs `url` and reads the whole body. Any status is a response; transport and TLS
    // failures, a non-https address, a body over the limit and a stall are errors.
    Result<HttpResponse> get(const std::string& url, const std::vector<HttpHeader>& headers,
                             const HttpLimits& limits) const;

  private:
    HttpClientOptions options_;
};

}  // namespace corvela::updater
