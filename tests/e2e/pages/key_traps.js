// A page that tries to read the invoke key out of the page API: getters and setters on
// Object.prototype for every member a fetch init, a message or an event init may have, and
// wrappers around the builtins a page API could call after start-up. Every trap looks at what it
// is handed (its `this`, its arguments, and what they hold) for anything shaped like a key.
// TRAPS.install() may run more than once: each round wraps what the previous one left.
var TRAPS = (function () {
  "use strict";
  // The attacker's own references, taken before it replaces anything.
  var apply = Reflect.apply;
  var ownNames = Object.getOwnPropertyNames;
  var ownSymbols = Object.getOwnPropertySymbols;
  var describe = Object.getOwnPropertyDescriptor;
  var define = Object.defineProperty;
  var protoOf = Object.getPrototypeOf;
  var regexExec = RegExp.prototype.exec;
  var KEY_SHAPE = /[0-9a-f]{32}/i;
  var headersForEach = Headers.prototype.forEach;
  var requestHeaders = describe(Request.prototype, "headers").get;
  var mapForEach = Map.prototype.forEach;
  var detailOf = describe(CustomEvent.prototype, "detail").get;
  var dataOf = describe(MessageEvent.prototype, "data").get;
  var HeadersCtor = Headers, RequestCtor = Request, MapCtor = Map, EventCtor = Event;
  var CustomEventCtor = CustomEvent, MessageEventCtor = MessageEvent;
  var originalFetch = window.fetch;

  var found = [];
  var hits = {};
  var seenBy = {};
  var busy = false;

  function isA(value, Ctor) {
    try { return value instanceof Ctor; } catch (e) { return false; }
  }

  function look(value, depth) {
    if (typeof value === "string") {
      var match = apply(regexExec, KEY_SHAPE, [value]);
      if (match) found[found.length] = match[0];
      return;
    }
    if (depth <= 0 || value === null || (typeof value !== "object" && typeof value !== "function")) return;
    try {
      if (isA(value, HeadersCtor)) apply(headersForEach, value, [function (v, k) { look(k, 0); look(v, 0); }]);
      if (isA(value, RequestCtor)) look(apply(requestHeaders, value, []), depth - 1);
      if (isA(value, MapCtor)) apply(mapForEach, value, [function (v, k) { look(k, depth - 1); look(v, depth - 1); }]);
      if (isA(value, CustomEventCtor)) look(apply(detailOf, value, []), depth - 1);
      if (isA(value, MessageEventCtor)) look(apply(dataOf, value, []), depth - 1);
    } catch (e) {
      // a revoked or foreign object: nothing to read
    }
    var keys;
    try { keys = ownNames(value); } catch (e) { return; }
    for (var i = 0; i < keys.length; i++) {
      var d;
      try { d = describe(value, keys[i]); } catch (e) { continue; }
      look(keys[i], 0);
      if (d && "value" in d) look(d.value, depth - 1);
    }
  }

  // Notes one trap's firing and looks at what it was handed.
  function saw(name, self, args) {
    if (busy) return;
    busy = true;
    try {
      hits[name] = (hits[name] || 0) + 1;
      var before = found.length;
      look(self, 3);
      if (args) for (var i = 0; i < args.length; i++) look(args[i], 3);
      if (found.length > before) seenBy[name] = (seenBy[name] || 0) + found.length - before;
    } finally {
      busy = false;
    }
  }

  var INIT_MEMBERS = ["body", "cache", "credentials", "duplex", "headers", "integrity", "keepalive", "method",
                      "mode", "priority", "redirect", "referrer", "referrerPolicy", "signal", "window",
                      "targetAddressSpace"];
  var MESSAGE_MEMBERS = ["cmd", "key", "kind", "payload", "id", "command", "args", "reply", "answer"];
  var EVENT_INIT_MEMBERS = ["bubbles", "cancelable", "composed", "detail", "data", "origin", "source", "ports"];

  function trapMembers() {
    var names = INIT_MEMBERS.concat(MESSAGE_MEMBERS, EVENT_INIT_MEMBERS, ["then", "toJSON"]);
    for (var i = 0; i < names.length; i++) {
      (function (name) {
        define(Object.prototype, name, {
          configurable: true,
          get: function () { saw("Object.prototype." + name, this, null); return undefined; },
          set: function (value) {
            saw("set Object.prototype." + name, this, [value]);
            define(this, name, {value: value, writable: true, enumerable: true, configurable: true});
          },
        });
      })(names[i]);
    }
    var iterator = Symbol.iterator;
    define(Object.prototype, iterator, {
      configurable: true,
      get: function () { saw("Object.prototype[Symbol.iterator]", this, null); return undefined; },
    });
  }

  function wrapMethod(owner, key, label) {
    var d = describe(owner, key);
    if (!d || typeof d.value !== "function" || key === "constructor") return;
    var original = d.value;
    define(owner, key, {
      configurable: true, writable: true, enumerable: d.enumerable,
      value: function () {
        saw(label, this, arguments);
        return new.target ? Reflect.construct(original, arguments, new.target) : apply(original, this, arguments);
      },
    });
  }

  function wrapAccessors(owner, key, label) {
    var d = describe(owner, key);
    if (!d || (!d.get && !d.set)) return;
    var get = d.get, set = d.set;
    define(owner, key, {
      configurable: true, enumerable: d.enumerable,
      get: get && function () { saw("get " + label, this, null); return apply(get, this, []); },
      set: set && function (v) { saw("set " + label, this, [v]); return apply(set, this, [v]); },
    });
  }

  function wrapAll(owner, label) {
    var keys = ownNames(owner).concat(ownSymbols(owner));
    for (var i = 0; i < keys.length; i++) {
      var key = keys[i];
      var name = label + "." + String(key);
      var d = describe(owner, key);
      if (!d || !d.configurable) continue;
      if (typeof d.value === "function") wrapMethod(owner, key, name);
      else wrapAccessors(owner, key, name);
    }
  }

  function wrapGlobal(name) {
    var original = window[name];
    if (typeof original !== "function") return;
    window[name] = function () {
      saw(name, this, arguments);
      return new.target ? Reflect.construct(original, arguments, new.target) : apply(original, this, arguments);
    };
    window[name].prototype = original.prototype;
  }

  function install() {
    trapMembers();
    wrapMethod(Function.prototype, "call", "Function.prototype.call");
    wrapMethod(Function.prototype, "apply", "Function.prototype.apply");
    wrapMethod(Function.prototype, "bind", "Function.prototype.bind");
    wrapMethod(Function.prototype, "toString", "Function.prototype.toString");
    wrapAll(JSON, "JSON");
    wrapAll(Headers.prototype, "Headers.prototype");
    wrapAll(Request.prototype, "Request.prototype");
    wrapAll(Response.prototype, "Response.prototype");
    wrapAll(Array.prototype, "Array.prototype");
    wrapAll(String.prototype, "String.prototype");
    wrapAll(String, "String");
    wrapAll(Promise.prototype, "Promise.prototype");
    wrapAll(Promise, "Promise");
    wrapAll(Map.prototype, "Map.prototype");
    wrapAll(Object, "Object");
    wrapAll(Reflect, "Reflect");
    wrapAll(EventTarget.prototype, "EventTarget.prototype");
    wrapAll(Event.prototype, "Event.prototype");
    wrapAll(CustomEvent.prototype, "CustomEvent.prototype");
    wrapAll(MessageEvent.prototype, "MessageEvent.prototype");
    wrapAll(protoOf(Uint8Array.prototype), "TypedArray.prototype");
    wrapAll(ArrayBuffer, "ArrayBuffer");
    wrapAll(Crypto.prototype, "Crypto.prototype");
    ["fetch", "btoa", "atob", "encodeURIComponent", "decodeURIComponent", "setTimeout", "postMessage",
     "Headers", "Request", "CustomEvent", "Event", "MessageChannel"].forEach(wrapGlobal);
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.ipc) wrapMethod(handlers.ipc, "postMessage", "messageHandlers.ipc.postMessage");
  }

  // Proof that the traps are armed: a fetch init of the page's own, with a planted key beside
  // its members, is seen through the getters on Object.prototype.
  function selfCheck() {
    var planted = "c0ffee" + "00112233445566778899aabbcc";
    var before = found.length;
    return apply(originalFetch, window, ["/__e2e.js", {cache: "no-store", planted: planted}]).then(function () {
      var seen = false;
      for (var i = before; i < found.length; i++) if (found[i] === planted) seen = true;
      found = found.filter(function (x) { return x !== planted; });
      return seen;
    });
  }

  return {install: install, selfCheck: selfCheck, found: function () { return found.slice(); },
          hits: function () { return hits; }, seenBy: function () { return seenBy; }};
})();
TRAPS.install();
