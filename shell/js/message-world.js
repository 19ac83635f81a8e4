// The page API's other half, for the message road: it runs in the top frame only, in a script
// world of the shell's own, the only world where the "ipc" message handler exists. No page
// script, of the top frame or of any other, shares this world's globals or builtins, so what
// runs here cannot be redirected; the shell calls this function expression once per document
// with the invoke key and the handler's name.
//
// The page API (in the page's world) hands over an event target that no page script knows. It
// sends each call as a "call" event there, followed at once by its "payload" events, one for
// each text of the call; this side adds the key, posts the call to the handler, and sends the
// shell's answer back as a "reply" event.
(function (invokeKey, handlerName) {
  "use strict";
  if (window !== window.top) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[handlerName];
  if (!handler) return;

  let channel = null;

  function reply(id, text) {
    channel.dispatchEvent(new CustomEvent("reply", { detail: id + ":" + text }));
  }

  // What the shell reads in the message's `kind`, by the page API's letter for it.
  const KINDS = { __proto__: null, j: "application/json", b: "application/octet-stream", f: "text-fields" };

  // The call waiting for its texts, which the page API sends right after it.
  let pending = null;

  // id ":" kind ":" how many texts follow ":" length of the command ":" command
  function onCall(event) {
    pending = null;
    const text = event.detail;
    if (typeof text !== "string") return;
    const cuts = [];
    let at = -1;
    for (let i = 0; i < 4; i++) {
      at = text.indexOf(":", at + 1);
      if (at < 0) return;
      cuts.push(at);
    }
    const kind = KINDS[text.slice(cuts[0] + 1, cuts[1])];
    const count = Number(text.slice(cuts[1] + 1, cuts[2]));
    const length = Number(text.slice(cuts[2] + 1, cuts[3]));
    if (kind === undefined || !(count >= 1) || cuts[3] + 1 + length !== text.length) return;
    pending = { id: text.slice(0, cuts[0]), kind: kind, cmd: text.slice(cuts[3] + 1), count: count, texts: [] };
  }

  function onPayload(event) {
    const call = pending;
    const text = event.detail;
    if (call === null || typeof text !== "string") {
      pending = null;
      return;
    }
    call.texts.push(text);
    if (call.texts.length < call.count) return;
    pending = null;
    const id = call.id;
    const message = { cmd: call.cmd, key: invokeKey, kind: call.kind, payload: call.texts[0] };
    if (call.kind === KINDS.f) message.values = call.texts.slice(1);
    let posted;
    try {
      posted = handler.postMessage(message);
    } catch (error) {
      reply(id, "!" + String(error));
      return;
    }
    posted.then(function (answer) { reply(id, answer); },
                function (error) { reply(id, "!" + String(error)); });
  }

  // The page API offers its event target at start-up, before any page script runs; the first
  // offer is taken and cancelled, which tells the page API that it has arrived.
  function onOffer(event) {
    const offered = event.relatedTarget;
    if (channel !== null || !offered) return;
    channel = offered;
    event.preventDefault();
    window.removeEventListener("telmi-ipc-offer", onOffer, true);
    channel.addEventListener("call", onCall);
    channel.addEventListener("payload", onPayload);
  }
  window.addEventListener("telmi-ipc-offer", onOffer, true);
  window.dispatchEvent(new CustomEvent("telmi-ipc-ready"));
})
