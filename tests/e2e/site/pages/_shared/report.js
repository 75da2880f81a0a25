// Sends one result to the test site, which the test reads with site.wait_result(key).
// Same-origin POST with a plain-text body, so no preflight is needed.
window.corvelaReport = function (key, value) {
  return fetch("/__report", {
    method: "POST",
    headers: { "Content-Type": "text/plain" },
    body: JSON.stringify({ key: key, value: value === undefined ? null : value }),
    keepalive: true,
  }).catch(function () {});
};

// Reports `key` once the page has loaded (after the document's own load handlers ran).
window.corvelaReportOnLoad = function (key, makeValue) {
  function send() { setTimeout(function () { corvelaReport(key, makeValue()); }, 0); }
  if (document.readyState === "complete") send();
  else window.addEventListener("load", send);
};
