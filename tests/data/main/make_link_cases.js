#!/usr/bin/env node
// Writes link_cases.json: addresses for the link-policy table, each with whether the
// window must hand it to the system, and how Node's WHATWG `URL` parses it, so the C++
// test can check our parser against a browser-grade one as well as the policy.
//
//   node make_link_cases.js           rewrite link_cases.json
//   node make_link_cases.js --check   fail when link_cases.json is not what this writes
'use strict';
const fs = require('fs');
const path = require('path');

const SERVICE_HOST = 'quorlen.com';
const SIGN_IN_HOST = 'accounts.google.com';

// [address, external]; null marks an address that does not parse.
const CASES = [
  // The service's hosts and the sign-in host stay, on http or https, any port or path.
  ['https://quorlen.com/login', false],
  ['https://www.quorlen.com/mock/reading/42', false],
  ['http://quorlen.com/', false],
  ['http://www.quorlen.com:8080/x?y#z', false],
  ['https://quorlen.com:0/', false],
  ['https://quorlen.com:65535/', false],
  ['http://quorlen.com:80/', false],
  ['https://accounts.google.com/o/oauth2/auth?client_id=1', false],
  ['https://quorlen.com/?next=https://evil.test/', false],
  // Letter case is the parser's business: scheme and host come out in lower case.
  ['HTTPS://QUORLEN.COM/Login', false],
  ['https://Www.Quorlen.Com:443/', false],
  ['https://ACCOUNTS.GOOGLE.COM/', false],
  ['HtTp://quorlen.com', false],
  // Other hosts, look-alikes and other subdomains go to the browser.
  ['https://evil.test/', true],
  ['http://evil.test/', true],
  ['https://app.quorlen.com/', true],
  ['https://www.www.quorlen.com/', true],
  ['https://quorlen.com.evil.test/', true],
  ['https://evilquorlen.com/', true],
  ['https://quorlen.co/', true],
  ['https://google.com/', true],
  ['https://mail.google.com/', true],
  ['https://accounts.google.com.evil.test/', true],
  ['https://evil.test/?next=https://quorlen.com/', true],
  ['https://evil.test/quorlen.com', true],
  ['https://evil.test/#quorlen.com', true],
  // User info plays no part: the host is what follows the last "@".
  ['https://quorlen.com@evil.test/', true],
  ['https://quorlen.com:443@evil.test/', true],
  ['https://quorlen.com%2F@evil.test/', true],
  ['https://evil.test@quorlen.com/', false],
  ['https://user:pass@quorlen.com/', false],
  ['https://a@b@quorlen.com/', false],
  // Backslashes are slashes in special URLs.
  ['https://evil.test\\@quorlen.com/', true],
  ['https://quorlen.com\\@evil.test/', false],
  ['https:\\\\evil.test\\quorlen.com', true],
  ['https:\\\\quorlen.com\\x', false],
  ['https:quorlen.com/x', false],
  ['https:/evil.test/', true],
  // Trailing dots make another host text.
  ['https://quorlen.com./', true],
  ['https://quorlen.com../', true],
  ['https://www.quorlen.com./', true],
  // Percent-encoded and full-width hosts are decoded and mapped by the parser.
  ['https://quorlen%2Ecom/', false],
  ['https://%71uorlen.com/', false],
  ['https://www%2equorlen.com/', false],
  ['https://\uFF51\uFF55\uFF4F\uFF52\uFF4C\uFF45\uFF4E\uFF0E\uFF43\uFF4F\uFF4D/', false],
  ['https://quorlen\u3002com/', false],
  ['https://QUORLEN\uFF0ECOM/', false],
  ['https://\u051Buorlen.com/', true],
  ['https://quorl\u00E9n.com/', true],
  ['https://quorlen.com%2Eevil.test/', true],
  // Tabs and newlines are dropped, outer spaces trimmed.
  ['https://quor\nlen.com/', false],
  ['https://evil\t.test/', true],
  ['  https://quorlen.com/  ', false],
  // IP hosts are never the service's.
  ['https://127.0.0.1/', true],
  ['http://0x7f.1/', true],
  ['http://2130706433/', true],
  ['https://[::1]/', true],
  ['https://[::ffff:127.0.0.1]:443/', true],
  // Mail and telephone addresses go to the system whatever they hold, in any case.
  ['mailto:info@quorlen.com', true],
  ['MAILTO:info@quorlen.com', true],
  ['MailTo:', true],
  ['mailto:"a b"$(touch x)@evil.test?subject=it\'s', true],
  ['tel:+4930123456', true],
  ['TEL:+4930123456', true],
  ['tel:', true],
  ['tel://quorlen.com', true],
  // Every other scheme stays in the web view.
  ['about:blank', false],
  ['ABOUT:BLANK', false],
  ['about:srcdoc', false],
  ['data:text/html,<p>hi</p>', false],
  ['DATA:text/plain;base64,aGk=', false],
  ['blob:https://quorlen.com/6b0c5e7e-0000-4000-8000-000000000000', false],
  ['blob:https://evil.test/6b0c5e7e-0000-4000-8000-000000000000', false],
  ['javascript:alert(1)', false],
  ['JavaScript:window.open("https://evil.test")', false],
  ['file:///etc/passwd', false],
  ['file://quorlen.com/x', false],
  ['FILE:///C:/x', false],
  ['ftp://evil.test/', false],
  ['ws://evil.test/', false],
  ['wss://quorlen.com/', false],
  ['view-source:https://evil.test/', false],
  ['sms:+4930123456', false],
  ['callto:+4930123456', false],
  ['intent://evil.test#Intent;end', false],
  ['http+evil://evil.test/', false],
  // Addresses that do not parse.
  ['https://quorlen.com:65536/', null],
  ['https://quorlen.com%00/', null],
  ['https://evil.test%2Fquorlen.com/', null],
  ['https://[quorlen.com]/', null],
  ['https://', null],
  ['https://quorlen com/', null],
  ['https://quorlen.com:port/', null],
  ['//quorlen.com/', null],
  ['quorlen.com', null],
  ['', null],
];

function onSite(host) {
  return host === SERVICE_HOST || host === 'www.' + SERVICE_HOST || host === SIGN_IN_HOST;
}

// The rule again, in JavaScript over Node's parse, to catch a mistake in the table.
function external(url) {
  const scheme = url.protocol.slice(0, -1);
  if (scheme === 'tel' || scheme === 'mailto') return true;
  if (scheme !== 'http' && scheme !== 'https') return false;
  return !onSite(url.hostname);
}

function build() {
  const cases = CASES.map(([input, expected]) => {
    let url;
    try {
      url = new URL(input);
    } catch {
      if (expected !== null) throw new Error(`does not parse but has a result: ${input}`);
      return {input, failure: true};
    }
    if (expected === null) throw new Error(`parses but is marked as failing: ${input}`);
    if (external(url) !== expected) throw new Error(`table and rule disagree: ${input}`);
    return {
      input,
      href: url.href,
      protocol: url.protocol,
      hostname: url.hostname,
      port: url.port,
      external: expected,
    };
  });
  const doc = {
    written_by: 'make_link_cases.js with Node ' + process.versions.node,
    service_host: SERVICE_HOST,
    sign_in_host: SIGN_IN_HOST,
    cases,
  };
  return JSON.stringify(doc, null, 1) + '\n';
}

const out = path.join(__dirname, 'link_cases.json');
const text = build();
if (process.argv.includes('--check')) {
  const strip = (t) => t.replace(/"written_by": "[^"]*"/, '');
  if (strip(fs.readFileSync(out, 'utf8')) !== strip(text)) {
    console.error('link_cases.json differs from what make_link_cases.js writes; run it again');
    process.exit(1);
  }
} else {
  fs.writeFileSync(out, text);
}
