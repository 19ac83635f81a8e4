// Desktop bridge: appended to every window's top-frame init script, so it runs at document start
// before any script of the page. Two independent parts, each with its own install guard.
// Nothing here may ever surface to the page as an error.

// Speech. Pages post "telmi.tts.*" messages to their parent; in a desktop window's top
// frame that is the window itself, so this listener sees them (from nested frames too).
(function () {
  "use strict";

  // The shell's global page API object; looked up at every call so that the order in which the
  // shell's script and this one are injected does not matter.
  var SHELL_API_GLOBAL = "__TELMI__";
  var PLATFORM_DOMAIN = "@PLATFORM_DOMAIN@";
  var MAX_TEXT = 400;
  var DEFAULT_LANG = "fa-IR";
  var MESSAGE_PREFIX = "telmi.tts.";

  if (window.__TELMI_DESKTOP_BRIDGE_INSTALLED__) return;
  window.__TELMI_DESKTOP_BRIDGE_INSTALLED__ = true;
  window.__TELMI_DESKTOP__ = true;

  // Captured at install, before page scripts could replace them; everything the listener
  // calls later goes through these.
  var PromiseCtor = Promise;
  var URLCtor = URL;
  var StringCtor = String;
  var apply = Reflect.apply;
  var describe = Object.getOwnPropertyDescriptor;
  var then = Promise.prototype.then;
  var resolved = Promise.resolve.bind(Promise);
  var slice = String.prototype.slice;
  var trim = String.prototype.trim;
  var hostnameOf = describe(URL.prototype, "hostname").get;
  function eventGetter(name) {
    var found = typeof MessageEvent === "function" ? describe(MessageEvent.prototype, name) : undefined;
    return found ? found.get : undefined;
  }
  var eventData = eventGetter("data");
  var eventOrigin = eventGetter("origin");
  var eventSource = eventGetter("source");

  function read(event, getter, name) {
    return getter ? apply(getter, event, []) : event[name];
  }

  function sliced(text, from, to) {
    return apply(slice, text, to === undefined ? [from] : [from, to]);
  }

  function afterwards(pending, onAnswer, onFailure) {
    apply(then, pending, [onAnswer, onFailure]);
  }

  var nativeTtsProbed = false;
  var nativeTtsAvailable = false;

  function invoke(command, args) {
    try {
      var api = window[SHELL_API_GLOBAL];
      var core = api && api.core;
      var fn = core && core.invoke;
      if (typeof fn !== "function") return undefined;
      return apply(fn, core, [command, args]);
    } catch (e) {
      return undefined;
    }
  }

  // The answers of speak and stop are not looked at; observing a rejection keeps it from being
  // reported to the page as an unhandled one.
  function fireAndForget(command, args) {
    var pending = invoke(command, args);
    try {
      if (pending) afterwards(pending, undefined, function () {});
    } catch (e) {
      // nothing to do
    }
  }

  function ownOrigin() {
    try {
      return StringCtor(window.location.origin);
    } catch (e) {
      return undefined;
    }
  }

  function isTrustedOrigin(origin) {
    if (origin === ownOrigin()) return true;
    var host;
    try {
      host = apply(hostnameOf, new URLCtor(origin), []);
    } catch (e) {
      return false;
    }
    var suffix = "." + PLATFORM_DOMAIN;
    return host === PLATFORM_DOMAIN ||
      sliced(host, -suffix.length) === suffix ||
      host === "localhost" || host === "127.0.0.1";
  }

  // Asked at most once per document; its outcome, whatever it is, stands from then on.
  function probeNativeTts() {
    if (nativeTtsProbed) return resolved(nativeTtsAvailable);
    nativeTtsProbed = true;
    var pending = invoke("tts_available", {});
    if (!pending) {
      nativeTtsAvailable = false;
      return resolved(false);
    }
    return new PromiseCtor(function (resolve) {
      function unavailable() {
        nativeTtsAvailable = false;
        resolve(false);
      }
      try {
        afterwards(pending, function (answer) {
          nativeTtsAvailable = !!answer;
          resolve(nativeTtsAvailable);
        }, unavailable);
      } catch (e) {
        unavailable();
      }
    });
  }

  function speakText(data) {
    var text = data.text;
    return typeof text === "string" ? apply(trim, sliced(text, 0, MAX_TEXT), []) : "";
  }

  function speakLang(data) {
    return typeof data.lang === "string" ? data.lang : DEFAULT_LANG;
  }

  function speakRate(data) {
    var rate = data.rate;
    return typeof rate === "number" && rate > 0 && rate <= 2 ? rate : 1.0;
  }

  function speak(data) {
    var text = speakText(data);
    if (text === "") return;
    var args = { text: text, lang: speakLang(data), rate: speakRate(data) };
    afterwards(probeNativeTts(), function (available) {
      if (available) fireAndForget("tts_speak", args);
    });
  }

  function stop() {
    if (nativeTtsAvailable) fireAndForget("tts_stop", {});
  }

  function ping(source, origin) {
    var targetOrigin = origin === "null" ? "*" : origin;
    afterwards(probeNativeTts(), function (available) {
      if (!available) return;
      try {
        source.postMessage({ type: "telmi.tts.pong" }, targetOrigin);
      } catch (e) {
        // a frame that went away cannot be answered
      }
    });
  }

  function onMessage(event) {
    try {
      var data = read(event, eventData, "data");
      if (!data) return;
      var type = data.type;
      if (typeof type !== "string" || sliced(type, 0, MESSAGE_PREFIX.length) !== MESSAGE_PREFIX) return;
      var origin = read(event, eventOrigin, "origin");
      if (!isTrustedOrigin(origin)) return;
      if (type === "telmi.tts.speak") speak(data);
      else if (type === "telmi.tts.stop") stop();
      else if (type === "telmi.tts.ping") ping(read(event, eventSource, "source") || window, origin);
    } catch (e) {
      // a hostile message object (throwing getters) is dropped
    }
  }

  window.addEventListener("message", onMessage);
})();

// Launcher guard. When the top frame lands on the platform's launcher entry page (or on
// another panel reached from it) on the origin of the window's own panel, it goes back to the
// panel. A bounce counter keeps a start address that itself leads to the launcher from looping.
(function () {
  "use strict";

  var KEEP_PARAMS = ["auth", "next", "redirect", "share", "telmi_sso", "signin", "login", "ticket"];
  var LAUNCHER_ENTRY_PATHS = ["", "/", "/index.html", "/index.htm", "/home"];
  var PANEL_PATH = /^\/app\/[^\/]+/;
  var BROWSER_PANEL_PATH = "/app/browser";
  var BOUNCE_KEY = "telmi.scope.bounce";
  var BOUNCE_WINDOW_MS = 15000;
  var BOUNCE_LIMIT = 3;
  var ADDRESS_COUNTER = "tlb";
  var ADDRESS_COUNTER_PATTERN = /[?&]tlb=(\d+)/;
  var ADDRESS_LIMIT = 2;

  var URLCtor = URL;

  function parseAbsolute(text) {
    try {
      return new URLCtor(text);
    } catch (e) {
      return null;
    }
  }

  function sameOrigin(a, b) {
    return a.protocol === b.protocol && a.hostname === b.hostname && a.port === b.port;
  }

  function isLauncherEntry(path) {
    return LAUNCHER_ENTRY_PATHS.indexOf(path) !== -1;
  }

  // The address to return to, or "" to leave the page alone. Pure: pages may call it too.
  function scopeTarget(start, here, referrer) {
    try {
      var startUrl = parseAbsolute(start);
      var hereUrl = parseAbsolute(here);
      if (!startUrl || !hereUrl || !sameOrigin(startUrl, hereUrl)) return "";
      var panel = PANEL_PATH.exec(startUrl.pathname);
      if (!panel) return "";
      var ownPanel = panel[0];
      if (ownPanel === BROWSER_PANEL_PATH) return "";
      var path = hereUrl.pathname;
      if (path === ownPanel || path.slice(0, ownPanel.length + 1) === ownPanel + "/") return "";
      for (var i = 0; i < KEEP_PARAMS.length; i++) {
        if (hereUrl.searchParams.has(KEEP_PARAMS[i])) return "";
      }
      if (isLauncherEntry(path)) return startUrl.href;
      if (referrer) {
        var from = parseAbsolute(referrer);
        if (from && sameOrigin(from, startUrl) && isLauncherEntry(from.pathname)) return startUrl.href;
      }
      return "";
    } catch (e) {
      return "";
    }
  }

  // Throws when session storage is unusable; the caller then takes the address road.
  function returnCountedInStorage(target) {
    var storage = window.sessionStorage;
    var now = Date.now();
    var n = 0;
    var raw = storage.getItem(BOUNCE_KEY);
    if (raw !== null && raw !== undefined && raw !== "") {
      var record = JSON.parse(raw);
      if (record && typeof record === "object" && typeof record.t === "number" &&
          typeof record.n === "number" && now - record.t < BOUNCE_WINDOW_MS) {
        n = record.n | 0;
      }
    }
    if (n >= BOUNCE_LIMIT) return;
    storage.setItem(BOUNCE_KEY, JSON.stringify({ n: n + 1, t: Date.now() }));
    window.location.replace(target);
  }

  function returnCountedInAddress(here, target) {
    try {
      var seen = 0;
      var match = ADDRESS_COUNTER_PATTERN.exec(here);
      if (match) seen = parseInt(match[1], 10) | 0;
      if (seen >= ADDRESS_LIMIT) return;
      var url = new URLCtor(target);
      url.searchParams.set(ADDRESS_COUNTER, String(seen + 1));
      window.location.replace(url.href);
    } catch (e) {
      // the window stays where it is
    }
  }

  function documentReferrer() {
    try {
      return String(document.referrer || "");
    } catch (e) {
      return "";
    }
  }

  function decide() {
    if (window.top !== window) return;
    var start = window.__TL_PANEL_URL;
    if (typeof start !== "string" || start === "") return;
    var here = String(window.location.href);
    var target = scopeTarget(start, here, documentReferrer());
    if (!target) return;
    try {
      returnCountedInStorage(target);
    } catch (e) {
      returnCountedInAddress(here, target);
    }
  }

  try {
    if (window.__TL_SCOPE_GUARD__) return;
    window.__TL_SCOPE_GUARD__ = true;
    window.__tlScopeTarget = scopeTarget;
    decide();
  } catch (e) {
    // the guard never disturbs the page
  }
})();
