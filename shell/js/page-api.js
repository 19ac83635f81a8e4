// The shell's page API: one frozen global object, window.__TELMI__, in the top frame only.
// The shell calls this function expression once per document with the invoke key and its
// options; the key stays in this closure, out of reach of every other script and frame.
(function (invokeKey, options) {
  "use strict";
  if (window !== window.top || Object.prototype.hasOwnProperty.call(window, "__TELMI__")) return;

  // Taken before any page script runs, so that a page cannot redirect the calls.
  const fetchFn = window.fetch ? window.fetch.bind(window) : null;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.ipc;
  const postToChannel = channel ? channel.postMessage.bind(channel) : null;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const isView = ArrayBuffer.isView;
  const encode = encodeURIComponent;
  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;
  const PromiseCtor = Promise;
  const Uint8ArrayCtor = Uint8Array;
  const ArrayBufferCtor = ArrayBuffer;
  const MapCtor = Map;
  const fromCharCode = String.fromCharCode;
  const toBase64 = window.btoa.bind(window);
  const nowMs = Date.now;
  const addListener = window.addEventListener.bind(window);

  const IPC_ADDRESS = "ipc://localhost/invoke";
  const JSON_TYPE = "application/json";
  const BYTES_TYPE = "application/octet-stream";

  // Set once the scheme road has failed to carry a call: the page's policy may forbid it, and
  // every later call then goes straight to the message road.
  let schemeBlocked = !fetchFn;

  // A navigation cancels the page's scheme requests, not the commands the shell has already
  // received: a call whose request fails while the page is going away is not sent again on
  // the message road, where it would run a second time. The page is leaving; its answer would
  // find no one. A leave the page called off (its own beforeunload) no longer counts after a while.
  const LEAVE_WINDOW_MS = 10000;
  let leavingSince = -1;
  const markLeaving = function (event) { if (event.isTrusted) leavingSince = nowMs(); };
  addListener("beforeunload", markLeaving, true);
  addListener("pagehide", markLeaving, true);
  addListener("pageshow", function (event) { if (event.isTrusted) leavingSince = -1; }, true);
  function isLeaving() {
    return leavingSince >= 0 && nowMs() - leavingSince < LEAVE_WINDOW_MS;
  }

  function asBytes(args) {
    if (args instanceof ArrayBufferCtor) return new Uint8ArrayCtor(args);
    if (isView(args)) return new Uint8ArrayCtor(args.buffer, args.byteOffset, args.byteLength);
    return null;
  }

  // Resolves with {ok, value}; rejects only when the call did not reach the shell.
  function viaScheme(command, bytes, json) {
    return fetchFn(IPC_ADDRESS, {
      method: "POST",
      body: bytes !== null ? bytes : json,
      cache: "no-store",
      headers: {
        "Content-Type": bytes !== null ? BYTES_TYPE : JSON_TYPE,
        "Telmi-Invoke-Key": invokeKey,
        "Telmi-Command": encode(command),
      },
    }).then(function (response) {
      return response.text().then(function (text) {
        return { ok: response.status === 200, value: text.length ? parse(text) : null };
      });
    });
  }

  // The channel clones messages without their typed arrays: bytes travel as base64.
  function base64Of(bytes) {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return toBase64(binary);
  }

  function viaChannel(command, bytes, json) {
    if (!postToChannel) return PromiseCtor.reject(new Error("the IPC channel is not available"));
    return postToChannel({
      cmd: command,
      key: invokeKey,
      kind: bytes !== null ? BYTES_TYPE : JSON_TYPE,
      payload: bytes !== null ? base64Of(bytes) : json,
    });
  }

  function invoke(command, args) {
    return new PromiseCtor(function (resolve, reject) {
      const bytes = asBytes(args);
      const json = bytes !== null ? null : stringify(args === undefined ? {} : args);
      const settle = function (reply) {
        if (reply && reply.ok) resolve(reply.value);
        else reject(reply ? reply.value : "no answer");
      };
      if (schemeBlocked) {
        viaChannel(command, bytes, json).then(settle, reject);
        return;
      }
      viaScheme(command, bytes, json).then(settle, function (error) {
        if (isLeaving()) {
          reject(error);
          return;
        }
        schemeBlocked = true;
        viaChannel(command, bytes, json).then(settle, reject);
      });
    });
  }

  // Events: the page keeps its handlers; the shell learns which events to send here.
  const listeners = new MapCtor();
  let nextListener = 1;

  function dispatch(message) {
    listeners.forEach(function (entry, id) {
      if (entry.event !== message.event) return;
      try {
        entry.handler({ event: message.event, id: id, payload: message.payload });
      } catch (error) {
        setTimeout(function () { throw error; });
      }
    });
  }

  function unlisten(event, id) {
    listeners.delete(id);
    return invoke("plugin:event|unlisten", { event: event, eventId: id });
  }

  function listen(event, handler) {
    if (typeof handler !== "function") return PromiseCtor.reject("the handler must be a function");
    const id = nextListener++;
    listeners.set(id, { event: event, handler: handler });
    return invoke("plugin:event|listen", { event: event, handler: id }).then(
      function () { return function () { return unlisten(event, id); }; },
      function (error) { listeners.delete(id); throw error; });
  }

  function emit(event, payload) {
    return invoke("plugin:event|emit", { event: event, payload: payload });
  }

  function emitTo(target, event, payload) {
    return invoke("plugin:event|emit_to", { target: target, event: event, payload: payload });
  }

  const api = freeze({
    core: freeze({ invoke: invoke }),
    event: freeze({ listen: listen, unlisten: unlisten, emit: emit, emitTo: emitTo }),
  });
  defineProperty(window, "__TELMI__", { value: api, enumerable: true });
  defineProperty(window, "__TELMI_EVENT_SINK__", { value: dispatch });
  if (options && options.freezePrototype) freeze(Object.prototype);
})
