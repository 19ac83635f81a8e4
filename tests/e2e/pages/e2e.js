// Helpers for the test pages: every page of the test platform loads this from its own origin.
// E2E.report(kind, data) sends a finding to the platform, which the runner reads back.
(function () {
  "use strict";
  function post(body) {
    return fetch("/__report", { method: "POST", body: body, keepalive: true,
                                headers: { "Content-Type": "text/plain" } })
      .catch(function () { if (navigator.sendBeacon) navigator.sendBeacon("/__report", body); });
  }
  function globals() {
    return {
      href: location.href,
      panel_url: typeof window.__TL_PANEL_URL === "undefined" ? null : window.__TL_PANEL_URL,
      boot_lang: typeof window.__TL_BOOT_LANG === "undefined" ? null : window.__TL_BOOT_LANG,
      cookie: document.cookie,
      referrer: document.referrer,
      user_agent: navigator.userAgent
    };
  }
  // The shell's page API object (top frame only).
  function api() {
    return window.__TELMI__ || null;
  }
  var E2E = {
    globals: globals,
    api: api,
    report: function (kind, data) {
      var out = { kind: kind, href: location.href };
      for (var k in data || {}) out[k] = data[k];
      return post(JSON.stringify(out));
    },
    // Resolves to {ok: true, value} or {ok: false, error}; never rejects.
    invoke: function (name, args) {
      var a = api();
      if (!a || !a.core || typeof a.core.invoke !== "function")
        return Promise.resolve({ ok: false, error: "no page API" });
      return a.core.invoke(name, args).then(
        function (value) { return { ok: true, value: value }; },
        function (error) { return { ok: false, error: typeof error === "string" ? error : String(error) }; });
    },
    // Resolves to {ok: true} with a position, or {ok: false, code, message}.
    geolocation: function (timeoutMs) {
      return new Promise(function (resolve) {
        if (!navigator.geolocation) return resolve({ ok: false, code: -1, message: "no geolocation" });
        navigator.geolocation.getCurrentPosition(
          function () { resolve({ ok: true }); },
          function (e) { resolve({ ok: false, code: e.code, message: e.message }); },
          { timeout: timeoutMs || 10000 });
      });
    },
    params: new URLSearchParams(location.search)
  };
  window.E2E = E2E;
})();
