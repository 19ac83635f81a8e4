import { test } from "node:test";
import assert from "node:assert/strict";
import vm from "node:vm";
import { makePage, settle, frame, PLATFORM_DOMAIN } from "./harness.mjs";

async function speakArgs(message, pageOptions = {}) {
  const page = makePage(pageOptions);
  page.run();
  page.message({ type: "telmi.tts.speak", ...message });
  await settle();
  return page.invokes.filter((i) => i.command === "tts_speak").map((i) => i.args);
}

test("install sets the globals and registers one message listener, a second copy changes nothing", () => {
  const page = makePage({ panelUrl: "https://app.telmi.test/app/marovi" });
  page.run();
  page.run();
  assert.equal(page.window.__TELMI_DESKTOP_BRIDGE_INSTALLED__, true);
  assert.equal(page.window.__TELMI_DESKTOP__, true);
  assert.equal(page.window.__TL_SCOPE_GUARD__, true);
  assert.equal(typeof page.window.__tlScopeTarget, "function");
  assert.equal(page.listeners.filter((l) => l.type === "message").length, 1);
  assert.deepEqual(page.invokes, [], "nothing is asked before the first message");
});

test("speak prepares text, language and rate", async (t) => {
  const cases = [
    ["a word with spaces around, no other members", { text: "  word  " }, { text: "word", lang: "fa-IR", rate: 1 }],
    ["500 characters beginning with 200 spaces", { text: " ".repeat(200) + "x".repeat(300) }, { text: "x".repeat(200), lang: "fa-IR", rate: 1 }],
    ["cut at 400 UTF-16 units, then trimmed", { text: "ab".repeat(199) + "c \n" + "tail" }, { text: "ab".repeat(199) + "c", lang: "fa-IR", rate: 1 }],
    ["rate 2 kept", { text: "x", rate: 2 }, { text: "x", lang: "fa-IR", rate: 2 }],
    ["rate 0.5 kept", { text: "x", rate: 0.5 }, { text: "x", lang: "fa-IR", rate: 0.5 }],
    ["rate 2.5", { text: "x", rate: 2.5 }, { text: "x", lang: "fa-IR", rate: 1 }],
    ["rate 0", { text: "x", rate: 0 }, { text: "x", lang: "fa-IR", rate: 1 }],
    ["rate -1", { text: "x", rate: -1 }, { text: "x", lang: "fa-IR", rate: 1 }],
    ["rate as text", { text: "x", rate: "1.5" }, { text: "x", lang: "fa-IR", rate: 1 }],
    ["rate NaN", { text: "x", rate: NaN }, { text: "x", lang: "fa-IR", rate: 1 }],
    ["lang empty stays empty", { text: "x", lang: "" }, { text: "x", lang: "", rate: 1 }],
    ["lang as number", { text: "x", lang: 7 }, { text: "x", lang: "fa-IR", rate: 1 }],
    ["lang given", { text: "x", lang: "en-US" }, { text: "x", lang: "en-US", rate: 1 }],
  ];
  for (const [name, message, expected] of cases) {
    await t.test(name, async () => {
      assert.deepEqual(await speakArgs(message), [expected]);
    });
  }
});

test("a speak text that is empty, white space only or no text asks nothing at all", async () => {
  for (const text of ["", " \n\t ", undefined, 42]) {
    const page = makePage();
    page.run();
    page.message({ type: "telmi.tts.speak", text });
    await settle();
    assert.deepEqual(page.invokes, [], `text ${JSON.stringify(text)}`);
  }
});

test("trusted origins", async (t) => {
  const cases = [
    ["the document's own origin", "https://app.telmi.test", true],
    ["the platform domain itself", `https://${PLATFORM_DOMAIN}`, true],
    ["a subdomain, any scheme and port", `http://deep.sub.${PLATFORM_DOMAIN}:8080`, true],
    ["localhost", "http://localhost:3000", true],
    ["127.0.0.1", "http://127.0.0.1", true],
    ["host ending in the domain without a full stop", `https://evil${PLATFORM_DOMAIN}`, false],
    ["the domain followed by more labels", `https://${PLATFORM_DOMAIN}.example.com`, false],
    ["another site", "https://example.com", false],
    ["an opaque origin", "null", false],
    ["not an address", "", false],
  ];
  for (const [name, origin, trusted] of cases) {
    await t.test(name, async () => {
      const page = makePage();
      page.run();
      page.message({ type: "telmi.tts.ping" }, { origin });
      await settle();
      page.message({ type: "telmi.tts.speak", text: "hi" }, { origin });
      await settle();
      assert.deepEqual(page.commands(), trusted ? ["tts_available", "tts_speak"] : []);
      assert.equal(page.posted.length, trusted ? 1 : 0);
    });
  }
});

test("messages that are not speech messages are left alone", async () => {
  const page = makePage();
  page.run();
  for (const data of [null, 0, "telmi.tts.ping", { type: "other" }, { type: 5 }, { type: "telmi.tts" }, { type: "telmi.tts.unknown" }]) {
    page.message(data);
  }
  const hostile = {};
  Object.defineProperty(hostile, "type", { get() { throw new Error("boom"); } });
  assert.doesNotThrow(() => page.message(hostile));
  await settle();
  assert.deepEqual(page.invokes, []);
});

test("ping answers a pong to the sender with its origin as target, only when speech exists", async (t) => {
  await t.test("from a nested frame on a trusted origin", async () => {
    const page = makePage();
    page.run();
    const child = frame("child");
    page.message({ type: "telmi.tts.ping" }, { origin: `https://play.${PLATFORM_DOMAIN}`, source: child });
    await settle();
    assert.deepEqual(child.posted, [{ data: { type: "telmi.tts.pong" }, targetOrigin: `https://play.${PLATFORM_DOMAIN}` }]);
    assert.deepEqual(page.posted, []);
  });
  await t.test("without a source the top window gets it", async () => {
    const page = makePage();
    page.run();
    page.message({ type: "telmi.tts.ping" });
    await settle();
    assert.deepEqual(page.posted, [{ to: "top", data: { type: "telmi.tts.pong" }, targetOrigin: "https://app.telmi.test" }]);
  });
  await t.test("an opaque document origin answers with the target \"*\"", async () => {
    const page = makePage({ href: "data:text/html,x", origin: "null" });
    page.run();
    const child = frame("sandboxed");
    page.message({ type: "telmi.tts.ping" }, { origin: "null", source: child });
    await settle();
    assert.deepEqual(child.posted, [{ data: { type: "telmi.tts.pong" }, targetOrigin: "*" }]);
  });
  await t.test("a source that throws on post is swallowed", async () => {
    const page = makePage();
    page.run();
    page.message({ type: "telmi.tts.ping" }, { source: { postMessage() { throw new Error("gone"); } } });
    await settle();
    assert.deepEqual(page.commands(), ["tts_available"]);
  });
});

test("the probe is asked once per document, and a negative outcome stands", async (t) => {
  for (const available of [false, "reject", "no-api"]) {
    await t.test(String(available), async () => {
      const page = makePage({ available });
      page.run();
      page.message({ type: "telmi.tts.ping" });
      await settle();
      page.message({ type: "telmi.tts.ping" });
      page.message({ type: "telmi.tts.speak", text: "hello" });
      page.message({ type: "telmi.tts.stop" });
      await settle();
      assert.deepEqual(page.commands(), available === "no-api" ? [] : ["tts_available"]);
      assert.deepEqual(page.posted, []);
    });
  }
  await t.test("true: later speaks reuse it", async () => {
    const page = makePage();
    page.run();
    page.message({ type: "telmi.tts.speak", text: "one" });
    await settle();
    page.message({ type: "telmi.tts.speak", text: "two" });
    await settle();
    assert.deepEqual(page.commands(), ["tts_available", "tts_speak", "tts_speak"]);
  });
});

test("while the first probe is outstanding, speak and ping resolve false and stop is dropped", async () => {
  const page = makePage();
  page.holdProbe = true;
  page.run();
  page.message({ type: "telmi.tts.speak", text: "first" });
  page.message({ type: "telmi.tts.speak", text: "second" });
  page.message({ type: "telmi.tts.ping" });
  page.message({ type: "telmi.tts.stop" });
  await settle();
  assert.deepEqual(page.commands(), ["tts_available"]);
  page.answerProbe();
  await settle();
  assert.deepEqual(page.invokes.slice(1), [{ command: "tts_speak", args: { text: "first", lang: "fa-IR", rate: 1 } }]);
  assert.deepEqual(page.posted, []);
  page.message({ type: "telmi.tts.stop" });
  await settle();
  assert.deepEqual(page.commands().slice(-1), ["tts_stop"]);
});

test("stop never starts the probe", async () => {
  const page = makePage();
  page.run();
  page.message({ type: "telmi.tts.stop" });
  await settle();
  assert.deepEqual(page.invokes, []);
});

test("the shell's page API is looked up at each call, so a late injection still works", async () => {
  const page = makePage({ available: "no-api" });
  page.run();
  page.window.__TELMI__ = page.api;
  page.message({ type: "telmi.tts.speak", text: "late" });
  await settle();
  assert.deepEqual(page.commands(), ["tts_available", "tts_speak"]);
});

test("refused speak and stop calls are not reported as unhandled rejections", async () => {
  const unhandled = [];
  const onUnhandled = (reason) => unhandled.push(reason);
  process.on("unhandledRejection", onUnhandled);
  try {
    const page = makePage({ commandsReject: true });
    page.run();
    page.message({ type: "telmi.tts.speak", text: "x" });
    await settle();
    page.message({ type: "telmi.tts.stop" });
    await settle();
    await settle();
    assert.deepEqual(page.commands(), ["tts_available", "tts_speak", "tts_stop"]);
    assert.deepEqual(unhandled, []);
  } finally {
    process.off("unhandledRejection", onUnhandled);
  }
});

test("a throwing page API lookup or call counts as no native speech", async () => {
  const page = makePage({ available: "no-api" });
  Object.defineProperty(page.window, "__TELMI__", { get() { throw new Error("no"); } });
  page.run();
  page.message({ type: "telmi.tts.ping" });
  await settle();
  assert.deepEqual(page.posted, []);
});

test("builtins a page replaces after install change nothing the listener decides", async () => {
  const page = makePage();
  page.run();
  // Every text would look like the platform's suffix, every call and reaction would be the page's.
  vm.runInContext(`
    String.prototype.slice = function () { return ".${PLATFORM_DOMAIN}"; };
    String.prototype.trim = function () { return "forged"; };
    Function.prototype.call = function () { throw new Error("call replaced"); };
    Promise.prototype.then = function () { throw new Error("then replaced"); };
    Promise.resolve = function () { throw new Error("resolve replaced"); };
    Object.defineProperty(URL.prototype, "hostname", { get() { return "app.${PLATFORM_DOMAIN}"; } });
  `, page.context);
  page.message({ type: "telmi.tts.speak", text: " untrusted " }, { origin: "https://evil.example" });
  page.message({ type: "telmi.tts.speak", text: " trusted " });
  await settle();
  assert.deepEqual(page.invokes.filter((i) => i.command === "tts_speak").map((i) => i.args.text), ["trusted"]);
});
