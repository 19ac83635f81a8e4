// The page API's other half, for the message road: it runs in the top frame only, in a script
// world of the shell's own, the only world where the "ipc" message handler exists. No page
// script, of the top frame or of any other, shares this world's globals or builtins, so what
// runs here cannot be redirected; the shell calls this function expression once per document
// with the invoke key and the handler's name.
//
// The page API (in the page's world) hands over an event target that no page script knows. It
// sends each call as a "call" event there, followed at once by its "payload" event; this side
// adds the key, posts the call to the handler, and sends the shell's answer back as a "reply"
// event.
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

  // The call waiting for its payload, which the page API sends right after it.
  let pending = null;

  // id ":" kind ":" length of the command ":" command
  function onCall(event) {
    pending = null;
    const text = event.detail;
    if (typeof text !== "string") return;
    const first = text.indexOf(":");
    const second = text.indexOf(":", first + 1);
    const third = text.indexOf(":", second + 1);
    if (first < 0 || second < 0 || third < 0) return;
    const length = Number(text.slice(second + 1, third));
    if (third + 1 + length !== text.length) return;
    pending = {
      id: text.slice(0, first),
      kind: text.slice(first + 1, second) === "b" ? "application/octet-stream" : "application/json",
      cmd: text.slice(third + 1),
    };
  }

  function onPayload(event) {
    const call = pending;
    pending = null;
    const payload = event.detail;
    if (call === null || typeof payload !== "string") return;
    const id = call.id;
    const message = { cmd: call.cmd, key: invokeKey, kind: call.kind, payload: payload };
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
