// The shell's page API: one frozen global object, window.__TELMI__, in the top frame only.
// The shell calls this function expression once per document with the invoke key and its
// options; the key stays in this closure, out of reach of every other script and frame.
//
// Page scripts run after this one and may replace any builtin or put getters and setters on any
// prototype. So every builtin used after start-up is taken here and called through Reflect.apply,
// and every object that carries the key, or that a builtin reads while the key is near, has no
// prototype: a member it lacks is never looked up where a page could answer.
(function (invokeKey, options) {
  "use strict";
  if (window !== window.top || Object.prototype.hasOwnProperty.call(window, "__TELMI__")) return;

  const apply = Reflect.apply;
  const describe = Object.getOwnPropertyDescriptor;
  const protoOf = Object.getPrototypeOf;
  const keysOf = Object.keys;
  const isArray = Array.isArray;
  const ObjectProto = Object.prototype;
  const getterOf = function (owner, name) { return describe(owner, name).get; };
  const methodOf = function (owner, name) { return describe(owner, name).value; };

  const fetchFn = window.fetch ? window.fetch.bind(window) : null;
  const responseText = methodOf(Response.prototype, "text");
  const responseStatus = getterOf(Response.prototype, "status");
  const then = methodOf(Promise.prototype, "then");
  const rejected = Promise.reject.bind(Promise);
  const PromiseCtor = Promise;
  const ErrorCtor = Error;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const encode = encodeURIComponent;
  const StringCtor = String;
  const stringSlice = methodOf(String.prototype, "slice");
  const stringIndexOf = methodOf(String.prototype, "indexOf");
  const isWellFormed = typeof String.prototype.isWellFormed === "function" ? String.prototype.isWellFormed : null;
  const isView = ArrayBuffer.isView;
  const bufferLength = getterOf(ArrayBuffer.prototype, "byteLength");
  const TypedArrayProto = protoOf(Uint8Array.prototype);
  const viewBuffer = getterOf(TypedArrayProto, "buffer");
  const viewOffset = getterOf(TypedArrayProto, "byteOffset");
  const viewLength = getterOf(TypedArrayProto, "byteLength");
  const dataViewBuffer = getterOf(DataView.prototype, "buffer");
  const dataViewOffset = getterOf(DataView.prototype, "byteOffset");
  const dataViewLength = getterOf(DataView.prototype, "byteLength");
  const nativeToBase64 = typeof Uint8Array.prototype.toBase64 === "function" ? Uint8Array.prototype.toBase64 : null;
  const Uint8ArrayCtor = Uint8Array;
  const fromCharCode = String.fromCharCode;
  const toBase64 = window.btoa.bind(window);
  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;
  const nowMs = Date.now;
  const later = window.setTimeout.bind(window);
  const CustomEventCtor = CustomEvent;
  const eventDetail = getterOf(CustomEvent.prototype, "detail");
  const dispatchEvent = methodOf(EventTarget.prototype, "dispatchEvent");
  const addEventListener = methodOf(EventTarget.prototype, "addEventListener");
  const removeEventListener = methodOf(EventTarget.prototype, "removeEventListener");
  const MouseEventCtor = MouseEvent;
  const EventTargetCtor = EventTarget;

  const IPC_ADDRESS = "ipc://localhost/invoke";
  const JSON_TYPE = "application/json";
  const BYTES_TYPE = "application/octet-stream";

  function listenOn(target, type, listener) {
    apply(addEventListener, target, [type, listener, true]);
  }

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
  listenOn(window, "beforeunload", markLeaving);
  listenOn(window, "pagehide", markLeaving);
  listenOn(window, "pageshow", function (event) { if (event.isTrusted) leavingSince = -1; });
  function isLeaving() {
    return leavingSince >= 0 && nowMs() - leavingSince < LEAVE_WINDOW_MS;
  }

  function isArrayBuffer(value) {
    try {
      apply(bufferLength, value, []);
      return true;
    } catch (e) {
      return false;
    }
  }

  // The bytes of a buffer or of any view of one, or null for every other argument.
  function asBytes(args) {
    if (isArrayBuffer(args)) return new Uint8ArrayCtor(args);
    if (!isView(args)) return null;
    try {
      return new Uint8ArrayCtor(apply(viewBuffer, args, []), apply(viewOffset, args, []), apply(viewLength, args, []));
    } catch (e) {
      return new Uint8ArrayCtor(apply(dataViewBuffer, args, []), apply(dataViewOffset, args, []),
                                apply(dataViewLength, args, []));
    }
  }

  function settleWith(promise, onAnswer, onFailure) {
    apply(then, promise, [onAnswer, onFailure]);
  }

  // Each road hands the shell's reply to answered(ok, value), or calls failed(error) when the
  // call did not reach the shell.
  function viaScheme(command, bytes, json, answered, failed) {
    const headers = {
      __proto__: null,
      "Content-Type": bytes !== null ? BYTES_TYPE : JSON_TYPE,
      "Telmi-Invoke-Key": invokeKey,
      "Telmi-Command": encode(command),
    };
    const init = { __proto__: null, method: "POST", body: bytes !== null ? bytes : json, cache: "no-store", headers };
    settleWith(fetchFn(IPC_ADDRESS, init), function (response) {
      const ok = apply(responseStatus, response, []) === 200;
      settleWith(apply(responseText, response, []), function (text) {
        let value;
        try {
          value = text.length ? parse(text) : null;
        } catch (error) {
          failed(error);
          return;
        }
        answered(ok, value);
      }, failed);
    }, failed);
  }

  // The channel clones messages without their typed arrays: bytes travel as base64. Where the
  // engine lacks toBase64, each piece is a view of its own, with its length as an own member,
  // so that neither making it nor reading it asks the prototypes.
  function base64Of(bytes) {
    if (nativeToBase64 !== null) return apply(nativeToBase64, bytes, []);
    const buffer = apply(viewBuffer, bytes, []);
    const offset = apply(viewOffset, bytes, []);
    const length = apply(viewLength, bytes, []);
    let binary = "";
    for (let i = 0; i < length; i += 0x8000) {
      const size = length - i < 0x8000 ? length - i : 0x8000;
      const piece = new Uint8ArrayCtor(buffer, offset + i, size);
      defineProperty(piece, "length", { __proto__: null, value: size });
      binary += apply(fromCharCode, null, piece);
    }
    return toBase64(binary);
  }

  // The message road. Its handler lives in a script world of the shell's own, in this top frame
  // only, so that no frame's page scripts can post to it; that world holds its own copy of the
  // key. The two worlds share this document's objects, and speak through events on an event
  // target made here and known to no page script: none can listen to them, forge them or read
  // what they carry, nor take the listeners away (document.open() does that on the window and
  // the document). The target is handed over, as the related target of an event on the window,
  // when both worlds have started, before any page script runs.
  const channel = new EventTargetCtor();
  let channelOpen = false;
  function offerChannel() {
    if (channelOpen) return;
    const offer = new MouseEventCtor("telmi-ipc-offer", { __proto__: null, cancelable: true, relatedTarget: channel });
    // The message world takes the first offer and cancels it; that is how this side knows.
    channelOpen = !apply(dispatchEvent, window, [offer]);
    if (channelOpen) apply(removeEventListener, window, ["telmi-ipc-ready", offerChannel, true]);
  }
  listenOn(window, "telmi-ipc-ready", offerChannel);
  offerChannel();

  const waiting = { __proto__: null };
  let nextCall = 1;

  listenOn(channel, "reply", function (event) {
    const text = apply(eventDetail, event, []);
    if (typeof text !== "string") return;
    const cut = apply(stringIndexOf, text, [":"]);
    const id = apply(stringSlice, text, [0, cut]);
    const settle = waiting[id];
    if (settle === undefined) return;
    delete waiting[id];
    settle(apply(stringSlice, text, [cut + 1]));
  });

  // What the message road carries for a call besides its header: the texts that follow it.
  //   j  the JSON text of the arguments;
  //   b  the bytes in base64;
  //   f  arguments that are a plain object whose members are all texts: the JSON text of the
  //      members' names, then each member's text as it is. JSON.stringify of such an object
  //      reads what this reads (toJSON, then the names and each value once), so the shell
  //      rebuilds the very arguments the JSON text would have given it, and an installer piece
  //      of megabytes is neither copied into a JSON text here nor read back out of one there.
  //      A text that is not well formed (a lone surrogate) goes the JSON way, as does any other
  //      argument, so that it meets the same refusal as on the scheme road.
  function textFields(args) {
    if (isWellFormed === null || args === null || typeof args !== "object" || isArray(args)) return null;
    const proto = protoOf(args);
    if ((proto !== ObjectProto && proto !== null) || args.toJSON !== undefined) return null;
    const names = keysOf(args);
    const count = names.length;
    const texts = { __proto__: null, length: count + 1 };
    let namesText = "[";
    for (let i = 0; i < count; i++) {
      const name = names[i];
      const value = args[name];
      if (typeof value !== "string" || !apply(isWellFormed, value, []) || !apply(isWellFormed, name, [])) return null;
      namesText += (i ? "," : "") + stringify(name);
      texts[i + 1] = value;
    }
    texts[0] = namesText + "]";
    return texts;
  }

  function oneText(text) {
    return { __proto__: null, length: 1, 0: text };
  }

  // The request: a "call" event with the call number, the kind (j, b or f above), how many
  // texts follow, the command's length and the command; then at once one "payload" event for
  // each text, so that each crosses as the text it is, never copied into one with the header.
  // The reply: the call number, then the shell's answer as JSON text, or "!" and why the
  // message world could not post the call.
  function viaChannel(command, kind, texts, answered, failed) {
    if (!channelOpen) {
      failed(new ErrorCtor("the IPC channel is not available"));
      return;
    }
    const id = StringCtor(nextCall++);
    waiting[id] = function (text) {
      if (apply(stringSlice, text, [0, 1]) === "!") {
        failed(new ErrorCtor(apply(stringSlice, text, [1])));
        return;
      }
      let reply;
      try {
        reply = parse(text);
      } catch (error) {
        failed(error);
        return;
      }
      answered(reply.ok, reply.value);
    };
    const count = texts.length;
    const request = id + ":" + kind + ":" + count + ":" + command.length + ":" + command;
    apply(dispatchEvent, channel, [new CustomEventCtor("call", { __proto__: null, detail: request })]);
    for (let i = 0; i < count; i++) {
      apply(dispatchEvent, channel, [new CustomEventCtor("payload", { __proto__: null, detail: texts[i] })]);
    }
  }

  // The message road's form of a call whose JSON text, if any, is already made.
  function channelCall(command, bytes, json, answered, failed) {
    if (bytes !== null) viaChannel(command, "b", oneText(base64Of(bytes)), answered, failed);
    else viaChannel(command, "j", oneText(json), answered, failed);
  }

  function invoke(command, args) {
    return new PromiseCtor(function (resolve, reject) {
      const name = typeof command === "string" ? command : StringCtor(command);
      const bytes = asBytes(args);
      const answered = function (ok, value) {
        if (ok === true) resolve(value);
        else reject(value);
      };
      if (schemeBlocked && bytes === null) {
        const texts = textFields(args);
        if (texts !== null) {
          viaChannel(name, "f", texts, answered, reject);
          return;
        }
      }
      const json = bytes !== null ? null : stringify(args === undefined ? { __proto__: null } : args);
      if (schemeBlocked) {
        channelCall(name, bytes, json, answered, reject);
        return;
      }
      viaScheme(name, bytes, json, answered, function (error) {
        if (isLeaving()) {
          reject(error);
          return;
        }
        schemeBlocked = true;
        channelCall(name, bytes, json, answered, reject);
      });
    });
  }

  // Events: the page keeps its handlers; the shell learns which events to send here.
  const listeners = { __proto__: null };
  let nextListener = 1;

  function dispatch(message) {
    const event = message.event;
    for (const id in listeners) {
      const entry = listeners[id];
      if (entry === undefined || entry.event !== event) continue;
      try {
        entry.handler({ event: event, id: +id, payload: message.payload });
      } catch (error) {
        later(function () { throw error; });
      }
    }
  }

  function unlisten(event, id) {
    delete listeners[id];
    return invoke("plugin:event|unlisten", { __proto__: null, event: event, eventId: id });
  }

  function listen(event, handler) {
    if (typeof handler !== "function") return rejected("the handler must be a function");
    const id = nextListener++;
    listeners[id] = { __proto__: null, event: event, handler: handler };
    return new PromiseCtor(function (resolve, reject) {
      settleWith(invoke("plugin:event|listen", { __proto__: null, event: event, handler: id }),
                 function () { resolve(function () { return unlisten(event, id); }); },
                 function (error) { delete listeners[id]; reject(error); });
    });
  }

  function emit(event, payload) {
    return invoke("plugin:event|emit", { __proto__: null, event: event, payload: payload });
  }

  function emitTo(target, event, payload) {
    return invoke("plugin:event|emit_to", { __proto__: null, target: target, event: event, payload: payload });
  }

  const api = freeze({
    core: freeze({ invoke: invoke }),
    event: freeze({ listen: listen, unlisten: unlisten, emit: emit, emitTo: emitTo }),
  });
  defineProperty(window, "__TELMI__", { value: api, enumerable: true });
  defineProperty(window, "__TELMI_EVENT_SINK__", { value: dispatch });
  if (options && options.freezePrototype) freeze(Object.prototype);
})
