import { test } from "node:test";
import assert from "node:assert/strict";
import { makePage, MemoryStorage, ThrowingStorage } from "./harness.mjs";

const START = "https://app.telmi.test/app/marovi?standalone=1";
const ORIGIN = "https://app.telmi.test";
const BOUNCE_KEY = "telmi.scope.bounce";

function scopeTarget(start, here, referrer = "") {
  const page = makePage();
  page.run();
  return page.window.__tlScopeTarget(start, here, referrer);
}

test("scopeTarget", async (t) => {
  const back = new URL(START).href;
  const cases = [
    ["launcher root", START, `${ORIGIN}/`, "", back],
    ["origin without a path", START, ORIGIN, "", back],
    ["/index.html", START, `${ORIGIN}/index.html`, "", back],
    ["/index.htm", START, `${ORIGIN}/index.htm`, "", back],
    ["/home", START, `${ORIGIN}/home?x=1#frag`, "", back],
    ["/home/ is no entry path", START, `${ORIGIN}/home/`, "", ""],
    ["/Home is no entry path", START, `${ORIGIN}/Home`, "", ""],
    ...["auth", "next", "redirect", "share", "telmi_sso", "signin", "login", "ticket"].map((key) => [
      `KEEP_PARAMS ${key}`, START, `${ORIGIN}/?a=1&${key}`, "", ""]),
    ["the sign-in hand-off address", START, `${ORIGIN}/?ticket=abc&next=%2Fapp%2Fmarovi`, "", ""],
    ["own panel", START, `${ORIGIN}/app/marovi`, `${ORIGIN}/`, ""],
    ["below the own panel", START, `${ORIGIN}/app/marovi/settings`, `${ORIGIN}/`, ""],
    ["own panel path continued by another character", START, `${ORIGIN}/app/marovix`, `${ORIGIN}/`, back],
    ["another panel from the launcher", START, `${ORIGIN}/app/other`, `${ORIGIN}/index.html`, back],
    ["another panel without referrer", START, `${ORIGIN}/app/other`, "", ""],
    ["another panel from a non-entry page", START, `${ORIGIN}/app/other`, `${ORIGIN}/app/x`, ""],
    ["another panel from another origin's root", START, `${ORIGIN}/app/other`, "https://play.telmi.test/", ""],
    ["unparsable referrer", START, `${ORIGIN}/app/other`, "not a url", ""],
    ["another origin", START, "https://play.telmi.test/", "", ""],
    ["another port", START, "https://app.telmi.test:8443/", "", ""],
    ["another scheme", START, "http://app.telmi.test/", "", ""],
    ["start on the browser panel", `${ORIGIN}/app/browser`, `${ORIGIN}/`, "", ""],
    ["start below the browser panel", `${ORIGIN}/app/browser/x`, `${ORIGIN}/`, "", ""],
    ["start outside /app/", `${ORIGIN}/panel/marovi`, `${ORIGIN}/`, "", ""],
    ["start on /app/ alone", `${ORIGIN}/app/`, `${ORIGIN}/`, "", ""],
    ["start that does not parse", "app/marovi", `${ORIGIN}/`, "", ""],
    ["here that does not parse", START, "/", "", ""],
    ["start normalised", "HTTPS://APP.telmi.test:443/app/marovi", `${ORIGIN}/`, "", `${ORIGIN}/app/marovi`],
  ];
  for (const [name, start, here, referrer, expected] of cases) {
    await t.test(name, () => assert.equal(scopeTarget(start, here, referrer), expected));
  }
  await t.test("odd argument kinds give the empty text", () => {
    const page = makePage();
    page.run();
    assert.equal(page.window.__tlScopeTarget(), "");
    assert.equal(page.window.__tlScopeTarget({ toString() { throw new Error("x"); } }, "", ""), "");
  });
});

test("the guard acts only in the top frame and with a non-empty panel address", () => {
  for (const options of [{ nested: true, panelUrl: START }, { panelUrl: "" }, { panelUrl: 7 }, {}]) {
    const page = makePage({ href: `${ORIGIN}/`, ...options });
    page.run();
    assert.deepEqual(page.replaced, [], JSON.stringify(options));
  }
});

test("session-storage road: three returns within 15 s, then the window stays; the count restarts after 15 s", () => {
  const storage = new MemoryStorage();
  const land = (now) => {
    const page = makePage({ href: `${ORIGIN}/`, panelUrl: START, storage, now });
    page.run();
    return page.replaced;
  };
  const t0 = 1_700_000_000_000;
  assert.deepEqual(land(t0), [new URL(START).href]);
  assert.equal(storage.getItem(BOUNCE_KEY), `{"n":1,"t":${t0}}`);
  assert.deepEqual(land(t0 + 14_999), [new URL(START).href]);
  assert.deepEqual(land(t0 + 20_000), [new URL(START).href]);
  assert.equal(storage.getItem(BOUNCE_KEY), `{"n":3,"t":${t0 + 20_000}}`);
  assert.deepEqual(land(t0 + 34_999), [], "a fourth landing within 15 s of the third return stays");
  assert.equal(storage.getItem(BOUNCE_KEY), `{"n":3,"t":${t0 + 20_000}}`, "nothing written when stopped");
  assert.deepEqual(land(t0 + 35_000), [new URL(START).href]);
  assert.equal(storage.getItem(BOUNCE_KEY), `{"n":1,"t":${t0 + 35_000}}`);
});

test("bounce records that do not count", () => {
  for (const record of ["", '{"n":"3","t":1700000000000}', '{"n":3}', "null", "[3]", '{"n":3.9,"t":0}']) {
    const storage = new MemoryStorage({ [BOUNCE_KEY]: record });
    const page = makePage({ href: `${ORIGIN}/`, panelUrl: START, storage });
    page.run();
    assert.deepEqual(page.replaced, [new URL(START).href], record);
    assert.match(storage.getItem(BOUNCE_KEY), /^\{"n":1,"t":\d+\}$/);
  }
  const storage = new MemoryStorage({ [BOUNCE_KEY]: '{"n":2.9,"t":1700000000000}' });
  const page = makePage({ href: `${ORIGIN}/`, panelUrl: START, storage });
  page.run();
  assert.equal(storage.getItem(BOUNCE_KEY), '{"n":3,"t":1700000000000}', "n is truncated");
});

test("address road when storage throws: tlb 1, then 2, then the window stays", async (t) => {
  const cases = [
    ["no tlb yet", `${ORIGIN}/`, ThrowingStorage, `${ORIGIN}/app/marovi?standalone=1&tlb=1`],
    ["tlb 1", `${ORIGIN}/?tlb=1`, ThrowingStorage, `${ORIGIN}/app/marovi?standalone=1&tlb=2`],
    ["tlb after another parameter", `${ORIGIN}/home?x=y&tlb=1`, ThrowingStorage, `${ORIGIN}/app/marovi?standalone=1&tlb=2`],
    ["tlb 2 stays", `${ORIGIN}/?tlb=2`, ThrowingStorage, null],
    ["tlb 10 stays", `${ORIGIN}/index.html?tlb=10`, ThrowingStorage, null],
    ["tlb without digits counts as none", `${ORIGIN}/?tlb=x`, ThrowingStorage, `${ORIGIN}/app/marovi?standalone=1&tlb=1`],
    ["storage that throws on access", `${ORIGIN}/?tlb=1`, "throws-on-access", `${ORIGIN}/app/marovi?standalone=1&tlb=2`],
    ["a record that is not JSON", `${ORIGIN}/`, () => new MemoryStorage({ [BOUNCE_KEY]: "{oops" }), `${ORIGIN}/app/marovi?standalone=1&tlb=1`],
  ];
  for (const [name, here, makeStorage, expected] of cases) {
    await t.test(name, () => {
      const storage = typeof makeStorage === "string" ? makeStorage
        : makeStorage === ThrowingStorage ? new ThrowingStorage() : makeStorage();
      const page = makePage({ href: here, panelUrl: START, storage });
      page.run();
      assert.deepEqual(page.replaced, expected === null ? [] : [expected]);
    });
  }
  await t.test("an existing tlb in the start address is replaced", () => {
    const page = makePage({ href: `${ORIGIN}/?tlb=1`, panelUrl: `${ORIGIN}/app/marovi?tlb=7&a=b`, storage: new ThrowingStorage() });
    page.run();
    assert.deepEqual(page.replaced, [`${ORIGIN}/app/marovi?tlb=2&a=b`]);
  });
});

test("every failure of the guard is swallowed", () => {
  const page = makePage({ href: `${ORIGIN}/`, panelUrl: START, storage: new ThrowingStorage() });
  page.window.location.replace = () => { throw new Error("navigation refused"); };
  assert.doesNotThrow(() => page.run());
  const referrerThrows = makePage({ href: `${ORIGIN}/app/other`, panelUrl: START });
  Object.defineProperty(referrerThrows.window.document, "referrer", { get() { throw new Error("no"); } });
  assert.doesNotThrow(() => referrerThrows.run());
  assert.deepEqual(referrerThrows.replaced, []);
});

test("the guard uses the referrer of the document", () => {
  const page = makePage({ href: `${ORIGIN}/app/other`, panelUrl: START, referrer: `${ORIGIN}/home` });
  page.run();
  assert.deepEqual(page.replaced, [new URL(START).href]);
});
