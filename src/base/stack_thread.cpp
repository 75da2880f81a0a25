#include "base/stack_thread.h"

#include <pthread.h>

#include <string>

#include "base/io_error.h"

namespace corvela {
namespace {

class ThreadAttributes {
  public:
    ThreadAttributes() { status_ = pthread_attr_init(&attributes_); }
    ~ThreadAttributes() {
        if (status_ == 0) pthread_attr_destroy(&attributes_);
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    int init_status() const { return status_; }
    pthread_attr_t* get() { return &attributes_; }

  private:
    pthread_attr_t attributes_{};
    int status_ = 0;
};

struct NamedBody {
    std::string name;
    const std::function<void()>& body;
};

void* run_body(void* start) {
    const auto& named = *static_cast<const NamedBody*>(start);
    // Named from inside: the name is in place before the body runs. A name the system
    // refuses only costs the label.
    (void)pthread_setname_np(pthread_self(), named.name.c_str());
    named.body();
    return nullptr;
}

}  // namespace

Status run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                const std::function<void()>& body) {
    NamedBody start{std::string(name.substr(0, kMaxThreadNameBytes)), body};
    ThreadAttributes attributes;
    if (int error = attributes.init_status(); error != 0) return Err(io_error_text(error));
    if (int error = pthread_attr_setstacksize(attributes.get(), stack_bytes); error != 0) {
        return Err(io_error_text(error));
    }
    pthread_t thread;
    if (int error = pthread_create(&thread, attributes.get(), run_body, &start); error != 0) {
        return Err(io_error_text(error));
    }
    // The body and its name live in this frame, so the thread is always joined before return.
    if (int error = pthread_join(thread, nullptr); error != 0) return Err(io_error_text(error));
    return {};
}

}  // namespace corvela
