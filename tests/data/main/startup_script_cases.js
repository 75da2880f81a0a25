// Runs the filled page-integration script against a small stand-in for a page and checks
// what it did: node startup_script_cases.js <script> <desktop|institute> <service host>
"use strict";
const fs = require("fs");
const vm = require("vm");
const assert = require("assert");

const [scriptPath, edition, serviceHost] = process.argv.slice(2);
const source = fs.readFileSync(scriptPath, "utf8");
const institute = edition === "institute";

class Element {
  constructor(tag, parent) {
    this.tagName = tag.toUpperCase();
    this.attributes = {};
    this.children = [];
    this.parent = parent || null;
    this.textContent = "";
  }
  setAttribute(name, value) { this.attributes[name] = String(value); }
  appendChild(child) { child.parent = this; this.children.push(child); return child; }
  closest(selector) {
    // The script's selector: input, textarea, [contenteditable]:not([contenteditable='false'])
    for (let e = this; e; e = e.parent) {
      if (e.tagName === "INPUT" || e.tagName === "TEXTAREA") return e;
      const editable = e.attributes.contenteditable;
      if (editable !== undefined && editable !== "false") return e;
    }
    assert.strictEqual(selector,
      "input, textarea, [contenteditable]:not([contenteditable='false'])");
    return null;
  }
}

// One document at document start: no root element yet.
function page(url, bridge, root = null) {
  const location = new URL(url);
  const listeners = [];
  let observerCallback = null;
  let disconnected = false;
  const document = {
    documentElement: root,
    createElement: (tag) => new Element(tag),
    addEventListener: (type, fn, capture) => listeners.push({ type, fn, capture }),
  };
  const window = { __SHELL_INTERNALS__: bridge };
  const context = {
    window, document, location: { protocol: location.protocol, hostname: location.hostname },
    Element, Promise, Object, JSON,
    MutationObserver: class {
      constructor(cb) { observerCallback = cb; }
      observe(target, options) {
        assert.strictEqual(target, document);
        assert.strictEqual(JSON.stringify(options), '{"childList":true}');
      }
      disconnect() { disconnected = true; }
    },
  };
  vm.createContext(context);
  vm.runInContext(source, context);
  return {
    window, document, listeners,
    notify() { if (observerCallback && !disconnected) observerCallback([]); },
    get disconnected() { return disconnected; },
  };
}

async function main() {
  const service = `https://${serviceHost}/login`;
  const calls = [];
  const bridge = {
    invoke(command, args) {
      calls.push({ command, args });
      return command === "set_app_title" ? Promise.reject("Command set_app_title not allowed by ACL")
                                         : Promise.resolve(null);
    },
  };

  // Globals, and the root element marked once it exists (not before, not twice).
  const p = page(service, bridge);
  assert.strictEqual(p.window.__CORVELA_DESKTOP__, true);
  assert.strictEqual("__CORVELA_INSTITUTE__" in p.window, institute);
  if (institute) assert.strictEqual(p.window.__CORVELA_INSTITUTE__, true);
  p.notify();  // a notification before the root exists changes nothing
  assert.strictEqual(p.disconnected, false);
  const root = new Element("html");
  p.document.documentElement = root;
  p.notify();
  p.notify();
  assert.strictEqual(p.disconnected, true);
  assert.deepStrictEqual(root.attributes, institute
    ? { "data-desktop-app": "", "data-institute-app": "" } : { "data-desktop-app": "" });
  assert.strictEqual(root.children.length, 1);
  assert.strictEqual(root.children[0].tagName, "STYLE");
  assert.strictEqual(root.children[0].textContent, "html,body{overscroll-behavior:none}");

  // A document that already has its root element is marked at once.
  const early = new Element("html");
  page(service, bridge, early);
  assert.strictEqual(early.attributes["data-desktop-app"], "");
  assert.strictEqual(early.children.length, 1);

  // The context-menu rule: capture phase; only editable targets keep the menu.
  assert.strictEqual(p.listeners.length, 1);
  assert.strictEqual(p.listeners[0].type, "contextmenu");
  assert.strictEqual(p.listeners[0].capture, true);
  const body = root.appendChild(new Element("body"));
  const editable = body.appendChild(new Element("div"));
  editable.setAttribute("contenteditable", "");
  const notEditable = body.appendChild(new Element("div"));
  notEditable.setAttribute("contenteditable", "false");
  const targets = [
    [body.appendChild(new Element("input")), false],
    [body.appendChild(new Element("textarea")), false],
    [editable.appendChild(new Element("span")), false],
    [notEditable, true],
    [body.appendChild(new Element("p")), true],
    [{ nodeType: 3 }, true],  // not an Element
  ];
  for (const [target, prevented] of targets) {
    let wasPrevented = false, stopped = false;
    p.listeners[0].fn({ target, preventDefault() { wasPrevented = true; },
                        stopPropagation() { stopped = true; } });
    assert.strictEqual(wasPrevented, prevented, target.tagName);
    assert.strictEqual(stopped, false);
  }

  // The branding object: institute edition, https, the service's bare host only.
  const app = p.window.__CORVELA_APP__;
  if (!institute) {
    assert.strictEqual(app, undefined);
  } else {
    assert.ok(Object.isFrozen(app));
    assert.strictEqual(app.version, "0.1.2");
    for (const [arg, sent] of [["data:image/png;base64,AA", "data:image/png;base64,AA"],
                               [undefined, null], [42, null], [{}, null], [" x ", " x "]]) {
      calls.length = 0;
      assert.strictEqual(await app.setIcon(arg), undefined);
      assert.strictEqual(JSON.stringify(calls),
                         JSON.stringify([{ command: "set_app_icon", args: { png: sent } }]));
      calls.length = 0;
      assert.strictEqual(await app.setTitle(arg), undefined);  // refused, still resolves
      assert.strictEqual(JSON.stringify(calls),
                         JSON.stringify([{ command: "set_app_title", args: { title: sent } }]));
    }
    // Without the bridge nothing is sent and the promise resolves all the same.
    const bare = page(service, undefined);
    assert.strictEqual(await bare.window.__CORVELA_APP__.setIcon("x"), undefined);
    for (const other of [`https://www.${serviceHost}/login`, `http://${serviceHost}/login`,
                         "https://accounts.google.com/x"]) {
      const q = page(other, bridge);
      assert.strictEqual(q.window.__CORVELA_APP__, undefined, other);
      assert.strictEqual(q.window.__CORVELA_INSTITUTE__, true, other);
    }
  }
}

main().catch((error) => { console.error(error); process.exit(1); });
