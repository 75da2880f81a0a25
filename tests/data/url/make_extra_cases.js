#!/usr/bin/env node
// Writes extra_cases.json: URL inputs that matter to this program's link and origin checks,
// with the answers of Node's built-in URL class (a WHATWG URL implementation) as the
// expectation. Same format as urltestdata.json. Run: node make_extra_cases.js
'use strict';
const fs = require('fs');
const path = require('path');

const https = 'https://quorlen.com/exam/start?x=1#top';
const file = 'file:///home/student/notes/today.txt';

// [input] or [input, base]
const inputs = [
  // User info that makes a host look like another one.
  ['https://quorlen.com@evil.test/'],
  ['https://quorlen.com:443@evil.test/'],
  ['https://user:pa:ss@quorlen.com/'],
  ['https://a@b@quorlen.com/'],
  ['https://@quorlen.com/'],
  ['https://quorlen.com@/'],
  ['https://:@quorlen.com/'],
  ['https://evil.test\\@quorlen.com/'],
  ['https://evil.test#@quorlen.com/'],
  ['https://evil.test?@quorlen.com/'],
  ['https://quorlen.com%2F@evil.test/'],
  ['https://quorlen.com%40evil.test/'],
  // Backslashes.
  ['https:\\\\quorlen.com\\exam\\a'],
  ['https:/\\quorlen.com/'],
  ['https://quorlen.com\\..\\..\\x'],
  ['/\\evil.test/x', https],
  ['\\\\evil.test\\x', https],
  ['//evil.test/x', https],
  ['foo://host\\name/a\\b'],
  // Trailing dots and empty labels.
  ['https://quorlen.com./'],
  ['https://www.quorlen.com./exam'],
  ['https://quorlen.com../'],
  ['https://.quorlen.com/'],
  ['https://quorlen..com/'],
  // Percent-encoded hosts.
  ['https://%71uorlen.com/'],
  ['https://QUORLEN%2ecom/'],
  ['https://quorlen%E3%80%82com/'],
  ['https://%2571uorlen.com/'],
  ['https://quorlen.com%00.evil.test/'],
  ['https://quorlen.com%2f.evil.test/'],
  ['https://%ef%bc%91%ef%bc%92%ef%bc%97.0.0.1/'],
  // Full-width and other compatibility forms.
  ['https://ｑｕｏｒｌｅｎ.com/'],
  ['https://ＱＵＯＲＬＥＮ．ＣＯＭ/'],
  ['https://quorlen。com/'],
  ['https://quorlen｡com/'],
  ['https://quor\u00adlen.com/'],
  ['https://quor\u200blen.com/'],
  ['https://１２７.０.０.１/'],
  ['https://quorlen.com\uff0fevil.test/'],
  // Upper case.
  ['HTTPS://QUORLEN.COM/Exam/Start?Q=A#Top'],
  ['https://WWW.Quorlen.Com'],
  ['HtTpS://Accounts.Google.COM/signin'],
  // Internationalised names, including cases that libidn2 alone would refuse. Names whose
  // bidi rules fail are left out: Node's URL skips that check, which the standard asks for.
  ['https://faß.example/'],
  ['https://пример.рф/'],
  ['https://xn--e1afmkfd.xn--p1ai/'],
  ['https://XN--ZCA.example/'],
  ['https://💩.la/'],
  ['https://xn--ls8h.la/'],
  ['https://xn----eha.example/'],
  ['https://XN--ü-eha.example/'],
  ['https://☃.net/'],
  ['https://a·b.example/'],
  ['https://-ü.example/'],
  ['https://ü-.example/'],
  ['https://ü--x.example/'],
  ['https://-x.example/'],
  ['https://ab--cd.example/'],
  ['https://a\u200db.example/'],
  ['https://xn--a.example/'],
  ['https://xn--.example/'],
  ['https://ש.example/'],
  ['https://\ufdd0.example/'],
  ['https://%ef%b7%90.example/'],
  ['https://a\u0308.example/'],
  ['https://-ü+.example/'],
  ['https://ü-ｘ－.example/'],
  ['https://a~ü.example/'],
  ['https://ω-a;b.example/'],
  ['https://ü.xn--zca.¡/'],
  ['https://xn--zca\u00ad.example/'],
  ['https://ｘｎ－－ｚｃａ.example/'],
  ['https://۳☃.example/'],
  ['https://a。b．c｡d/'],
  ['https://\u0308a.example/'],
  // Ports.
  ['https://quorlen.com:443/'],
  ['https://quorlen.com:0443/'],
  ['https://quorlen.com:80/'],
  ['http://quorlen.com:80/'],
  ['http://quorlen.com:443/'],
  ['https://quorlen.com:8443/exam'],
  ['https://quorlen.com:/'],
  ['https://quorlen.com:65535/'],
  ['https://quorlen.com:65536/'],
  ['https://quorlen.com:00000000000000000000443/'],
  ['https://quorlen.com:-1/'],
  ['https://quorlen.com:44 3/'],
  ['ws://quorlen.com:80/'],
  ['wss://quorlen.com:443/'],
  ['ftp://quorlen.com:21/'],
  ['foo://quorlen.com:443/'],
  ['file://quorlen.com:1/'],
  // IPv4 in every number form.
  ['http://0x7f.0.0.1/'],
  ['http://0177.0.0.1/'],
  ['http://2130706433/'],
  ['http://127.1/'],
  ['http://0x7F000001/'],
  ['http://127.0.0.1./'],
  ['http://0X7f.000000001/'],
  ['http://0x/'],
  ['http://256.0.0.1/'],
  ['http://1.2.3.4.5/'],
  ['http://0x100000000/'],
  ['http://4294967296/'],
  ['http://09.1/'],
  ['http://1.2.3.08/'],
  ['http://quorlen.0x1/'],
  ['http://1.quorlen/'],
  ['foo://0x7f.1/'],
  // IPv6.
  ['http://[::1]/'],
  ['http://[0:0:0:0:0:0:0:1]:8080/'],
  ['http://[::FFFF:127.0.0.1]/'],
  ['http://[2001:db8::1:0:0:1]/'],
  ['http://[2001:0db8:0:0:0:0:2:1]/'],
  ['http://[1:0::]/'],
  ['http://[::]/'],
  ['http://[::1/'],
  ['http://[:::1]/'],
  ['http://[fe80::1%25eth0]/'],
  ['http://[1:2:3:4:5:6:7:8:9]/'],
  ['http://[::1.2.3.]/'],
  ['foo://[::1]/'],
  // Other schemes.
  ['mailto:student@quorlen.com?subject=Hi%20there&body=a b'],
  ['MAILTO:Student@Quorlen.COM'],
  ['tel:+1-555-0100'],
  ['tel:+44 20 7946 0000'],
  ['about:blank'],
  ['about:srcdoc'],
  ['ABOUT:BLANK#top'],
  ['data:text/html,<b>hi</b>'],
  ['data:text/plain;base64,SGk='],
  ['blob:https://quorlen.com/0d5b-11ef'],
  ['blob:https://quorlen.com:8443/x'],
  ['blob:http://quorlen.com:80/x'],
  ['blob:null/abc'],
  ['blob:file:///x'],
  ['blob:ftp://quorlen.com/x'],
  ['javascript:alert(1)'],
  ['JavaScript:void(0)'],
  ['javascript://quorlen.com/%0aalert(1)'],
  ['quorlen-app://open/exam?id=3'],
  ['web+exam:x'],
  // Files.
  ['file:///home/student/a%20b.txt'],
  ['file://localhost/etc/hosts'],
  ['file://LOCALHOST/x'],
  ['file:///C:/Users/x'],
  ['file:///C|/x'],
  ['file://server/share/x'],
  ['file:c:\\x\\y'],
  ['../other.txt', file],
  ['/C:/x', file],
  ['?q', file],
  // Paths, queries and fragments.
  ['https://quorlen.com/exam/../../etc/passwd'],
  ['https://quorlen.com/%2e%2E/x'],
  ['https://quorlen.com/a/%2e/b/./c/..'],
  ['http://quorlen.com/a b?c d#e f'],
  ['https://quorlen.com/?q=\'"<>`{}'],
  ['foo://host/?q=\'"<>`{}#`'],
  ['https://quorlen.com/é?é#é'],
  ['  \t https://quor\tlen.co\nm/ex\ram  \u0001'],
  ['../a/./b', https],
  ['?y', https],
  ['#z', https],
  ['', https],
  ['https:x', https],
  ['https:/x', https],
  ['http:x', https],
  ['relative/path'],
];

const fields = ['href', 'origin', 'protocol', 'username', 'password', 'host', 'hostname',
  'port', 'pathname', 'search', 'hash'];

const cases = ['Generated by make_extra_cases.js with Node ' + process.version +
  '\'s URL class; edit the script, not this file.'];
for (const [input, base = null] of inputs) {
  const entry = { input, base };
  try {
    const url = base === null ? new URL(input) : new URL(input, base);
    for (const field of fields) entry[field] = url[field];
  } catch (e) {
    entry.failure = true;
  }
  cases.push(entry);
}
fs.writeFileSync(path.join(__dirname, 'extra_cases.json'), JSON.stringify(cases, null, 2) + '\n');
console.log(`wrote ${cases.length - 1} cases`);
