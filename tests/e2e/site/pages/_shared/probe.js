// What the program's page-integration script did to this document, as plain JSON
// (undefined becomes the text "undefined" so it differs from false and null).
window.corvelaProbe = function () {
  function shown(v) { return v === undefined ? "undefined" : v; }
  var root = document.documentElement;
  var app = window.__CORVELA_APP__;
  var styles = [];
  for (var i = 0; i < root.children.length; i++) {
    if (root.children[i].tagName === "STYLE") styles.push(root.children[i].textContent);
  }
  return {
    loaded: true,
    location: location.href,
    desktop: shown(window.__CORVELA_DESKTOP__),
    institute: shown(window.__CORVELA_INSTITUTE__),
    appType: typeof app,
    appVersion: app ? shown(app.version) : null,
    appFrozen: app ? Object.isFrozen(app) : null,
    dataDesktopApp: root.getAttribute("data-desktop-app"),
    dataInstituteApp: root.getAttribute("data-institute-app"),
    styles: styles,
  };
};
