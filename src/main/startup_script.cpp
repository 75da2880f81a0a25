/*
 * Builds the page-integration script once from a raw-string template, then fills it for each
 * window. The service host is spliced in as a JSON string literal when the template is first
 * built. filled_startup_script then substitutes the edition flag and the quoted version text.
 * replace_all does the substitution and json_string_literal does the quoting, so any inserted text
 * reaches the script as a valid JS string rather than as raw code.
 */
#include "main/startup_script.h"

#include <nlohmann/json.hpp>

#include "config/build_settings.h"

namespace corvela {

namespace {

std::string make_startup_script() {
    // Quoting through JSON gives the hostname comparison a complete JS string literal: a host a.b
    // becomes "a.b", quotes included, and any quote or backslash inside it is escaped.
    const std::string service_host = json_string_literal(kServiceHost);
    // send resolves to undefined when the bridge is absent, and it maps both outcomes of invoke to
    // undefined, which is how setIcon and setTitle avoid rejecting. Arguments that are not strings
    // are sent as null.
    return R"JS((function () {
  window.__CORVELA_DESKTOP__ = true;
  var institute = __INSTITUTE__;
  if (institute) {
    window.__CORVELA_INSTITUTE__ = true;
  }

  // The branding object is offered only on the service's own https pages: page commands
  // from anywhere else are refused anyway. setIcon and setTitle never reject.
  if (institute && location.protocol === "https:" && location.hostname === )JS" +
           service_host + R"JS() {
    var send = function (command, args) {
      var bridge = window.__SHELL_INTERNALS__;
      if (!bridge) {
        return Promise.resolve(undefined);
      }
      return bridge.invoke(command, args).then(function () {}, function () {});
    };
    window.__CORVELA_APP__ = Object.freeze({
      version: __VERSION__,
      setIcon: function (png) {
        return send("set_app_icon", { png: typeof png === "string" ? png : null });
      },
      setTitle: function (title) {
        return send("set_app_title", { title: typeof title === "string" ? title : null });
      }
    });
  }

  function mark() {
    document.documentElement.setAttribute("data-desktop-app", "");
    if (institute) {
      document.documentElement.setAttribute("data-institute-app", "");
    }
  }

  // With overscroll-behavior none, a touchpad swipe no longer drags the whole page
  // sideways to go back.
  function ready() {
    mark();
    var style = document.createElement("style");
    style.textContent = "html,body{overscroll-behavior:none}";
    document.documentElement.appendChild(style);
  }

  if (document.documentElement) {
    ready();
  } else {
    var observer = new MutationObserver(function () {
      if (document.documentElement) {
        ready();
        observer.disconnect();
      }
    });
    observer.observe(document, { childList: true });
  }

  // Only text fields keep the browser's menu. Propagation is never stopped: the exam's
  // highlight menu listens for the same event.
  document.addEventListener("contextmenu", function (event) {
    var target = event.target;
    if (target instanceof Element &&
        target.closest("input, textarea, [contenteditable]:not([contenteditable='false'])")) {
      return;
    }
    event.preventDefault();
  }, true);
})();
)JS";
}

}  // namespace

const std::string& startup_script() {
    // A function-local static is built on the first call and is thread-safe to initialise; every
    // later call returns the same text without rebuilding it.
    static const std::string text = make_startup_script();
    return text;
}

std::string replace_all(std::string_view text, std::string_view pattern,
                        std::string_view replacement) {
    // An empty pattern would match at every position without advancing, so the text is returned
    // unchanged.
    if (pattern.empty()) return std::string(text);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(pattern); at != std::string_view::npos;
         at = text.find(pattern, from)) {
        out.append(text.substr(from, at - from));
        out.append(replacement);
        // Scanning resumes after the whole match, so matches never overlap and inserted text is
        // never rescanned. For example, pattern "aa" in "aaa" with replacement "b" gives "ba".
        from = at + pattern.size();
    }
    out.append(text.substr(from));
    return out;
}

std::string json_string_literal(std::string_view text) {
    // An indent of -1 gives the compact form, and ensure_ascii false leaves non-ASCII characters
    // as UTF-8. The replace handler turns invalid UTF-8 into U+FFFD instead of throwing.
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string filled_startup_script(bool institute, const SemVer& version) {
    // The edition flag goes in bare, as a JS boolean, while the version goes in quoted. Because
    // the version is filled second, a version text containing __INSTITUTE__ is left as it is.
    std::string filled =
        replace_all(startup_script(), "__INSTITUTE__", institute ? "true" : "false");
    return replace_all(filled, "__VERSION__", json_string_literal(version_text(version)));
}

}  // namespace corvela
