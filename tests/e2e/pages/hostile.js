// What a hostile page does with the page API: names beside the real ones, arguments of every
// wrong kind, bodies too big or too deep, raw bytes, calls by the thousand. The scenarios of
// hostile_pages.py put this in front of their own script; every call is made through
// window.__TELMI__.core.invoke (or beside it, where a scenario forges a call without the key).
var HOSTILE = (function () {
  "use strict";
  var api = window.__TELMI__;

  // Every outcome of one call: settled with a value or a failure, or still pending after ms.
  function settle(promise, ms) {
    return new Promise(function (resolve) {
      var timer = setTimeout(function () { resolve({state: "pending"}); }, ms);
      promise.then(function (value) { clearTimeout(timer); resolve({state: "ok", value: value}); },
                   function (error) {
                     clearTimeout(timer);
                     resolve({state: "err", error: typeof error === "string" ? error : "(not a text) " + String(error)});
                   });
    });
  }

  function call(name, args, ms) {
    var p;
    try { p = api.core.invoke(name, args); } catch (e) { p = Promise.reject("(threw) " + String(e)); }
    return settle(p, ms || 15000);
  }

  // A deterministic generator, so that a failure can be replayed.
  function rng(seed) {
    var x = seed >>> 0 || 1;
    return function () { x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0; return x; };
  }

  var POOL = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:|./\\ %\t\n\"'{}[]" +
             "\u00e9\u0627\u0644\u06cc\u200d\u202e\ufeff\u{1f600}\u{10ffff}";
  var POOL_POINTS = Array.from(POOL);

  function randomName(next) {
    var n = 1 + next() % 40, out = "";
    for (var i = 0; i < n; i++) out += POOL_POINTS[next() % POOL_POINTS.length];
    return out;
  }

  // The application's commands with arguments of the right kind that do nothing harmful, in
  // the order they are taken; the first key of each is the first that can fail.
  var WELL_FORMED = [
    ["tts_speak", {text: "", lang: null, rate: null}],
    ["telmi_window_ctl", {op: "nothing-such", width: null, height: null}],
    ["telmi_open_window", {url: "relative", width: null, height: null, label: null, title: null}],
    ["telmi_signin_mint", {access: ""}],
    ["telmi_signin_share", {ticket: ""}],
    ["telmi_update_begin", {filename: "x.txt", total: null}],
    ["telmi_update_chunk", {data: "!"}],
    ["telmi_open_app_window", {url: "relative"}],
  ];
  var KIND = {text: "text", lang: "text", rate: "number", op: "text", width: "number", height: "number",
              url: "text", label: "text", title: "text", access: "text", ticket: "text", filename: "text",
              total: "unsigned", data: "text"};
  var WRONG = {
    text: [5, true, [], {}, 1.5],
    number: ["1", true, [], {}],
    unsigned: [-1, 1.5, 1e300, "5", true, [], {}, 18446744073709551616],
  };
  var REQUIRED_TEXT = {text: 1, op: 1, url: 1, access: 1, ticket: 1, filename: 1, data: 1};

  // [name, args, the argument the failure must name] for one wrong kind at a time.
  function wrongKinds() {
    var out = [];
    WELL_FORMED.forEach(function (entry) {
      var name = entry[0], base = entry[1];
      Object.keys(base).forEach(function (key) {
        var values = WRONG[KIND[key]].slice();
        if (REQUIRED_TEXT[key]) values.push(null);
        values.forEach(function (v) {
          var args = Object.assign({}, base);
          args[key] = v;
          out.push([name, args, key]);
        });
        if (REQUIRED_TEXT[key]) {
          var missing = Object.assign({}, base);
          delete missing[key];
          out.push([name, missing, key]);
        }
      });
    });
    return out;
  }

  function nested(depth) {
    return JSON.parse("[".repeat(depth) + "]".repeat(depth));
  }

  return {
    api: api, call: call, settle: settle, rng: rng, randomName: randomName, wrongKinds: wrongKinds,
    WELL_FORMED: WELL_FORMED, nested: nested,
    sleep: function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); },
  };
})();
