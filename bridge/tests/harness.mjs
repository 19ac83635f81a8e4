// Runs the shipped bridge script in a fresh V8 context whose global object stands in for a
// webview's top window: a recording shell page API, location, session storage and a clock.
import { readFileSync } from "node:fs";
import vm from "node:vm";

export const PLATFORM_DOMAIN = "telmi.test";
const SOURCE = readFileSync(new URL("../desktop-bridge.js", import.meta.url), "utf8")
  .replaceAll("@PLATFORM_DOMAIN@", PLATFORM_DOMAIN);

export class MemoryStorage {
  constructor(entries = {}) {
    this.map = new Map(Object.entries(entries));
  }
  getItem(key) {
    return this.map.has(key) ? this.map.get(key) : null;
  }
  setItem(key, value) {
    this.map.set(key, String(value));
  }
}

export class ThrowingStorage {
  getItem() {
    throw new Error("SecurityError: storage disabled");
  }
  setItem() {
    throw new Error("SecurityError: storage disabled");
  }
}

// available: what tts_available answers: true, false, "reject" (refused by the shell), or
// "no-api" (the shell's page API object is missing).
export function makePage({
  href = "https://app.telmi.test/app/marovi",
  origin,
  panelUrl,
  referrer = "",
  nested = false,
  storage = new MemoryStorage(),
  available = true,
  commandsReject = false,
  now = 1_700_000_000_000,
} = {}) {
  const page = { invokes: [], replaced: [], posted: [], listeners: [], clock: { now } };
  const win = {
    URL,
    location: {
      href,
      origin: origin ?? new URL(href).origin,
      replace(target) {
        page.replaced.push(String(target));
      },
    },
    document: { referrer },
    addEventListener(type, fn) {
      page.listeners.push({ type, fn });
    },
    postMessage(data, targetOrigin) {
      page.posted.push({ to: "top", data: JSON.parse(JSON.stringify(data)), targetOrigin });
    },
  };
  win.window = win;
  win.top = nested ? {} : win;
  Object.defineProperty(win, "sessionStorage", {
    get() {
      if (storage === "throws-on-access") throw new Error("SecurityError: no storage");
      return storage;
    },
  });
  if (panelUrl !== undefined) win.__TL_PANEL_URL = panelUrl;
  const api = {
    core: {
      invoke(command, args) {
        page.invokes.push({ command, args: JSON.parse(JSON.stringify(args)) });
        if (command === "tts_available") {
          if (available === "reject") return Promise.reject("Command tts_available not allowed by ACL");
          return new Promise((resolve) => {
            page.answerProbe = () => resolve(available);
            if (!page.holdProbe) resolve(available);
          });
        }
        return commandsReject ? Promise.reject("refused") : Promise.resolve(null);
      },
    },
  };
  if (available !== "no-api") win.__TELMI__ = api;
  page.api = api;
  page.window = win;
  page.context = vm.createContext(win);
  vm.runInContext("Date", page.context).now = () => page.clock.now;
  page.run = () => vm.runInContext(SOURCE, page.context, { filename: "desktop-bridge.js" });
  page.message = (data, { origin = page.window.location.origin, source } = {}) => {
    for (const l of page.listeners) if (l.type === "message") l.fn({ data, origin, source });
  };
  page.commands = () => page.invokes.map((i) => i.command);
  return page;
}

// Lets every pending promise reaction run.
export function settle() {
  return new Promise((resolve) => setImmediate(resolve));
}

export function frame(name) {
  const f = {
    name,
    posted: [],
    postMessage(data, targetOrigin) {
      f.posted.push({ data: JSON.parse(JSON.stringify(data)), targetOrigin });
    },
  };
  return f;
}
