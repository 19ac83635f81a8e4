// Calls a sample of commands through the page API and reports every outcome as one event.
(async () => {
  const api = window.__TELMI__;
  const road = location.pathname.includes("message") ? "message" : "scheme";
  const results = {};
  const call = async (name, command, args) => {
    try {
      results[name] = { ok: await api.core.invoke(command, args) };
    } catch (error) {
      results[name] = { error: String(error) };
    }
  };
  await call("version", "plugin:app|version", {});
  await call("name", "plugin:app|name", {});
  await call("toolkit", "plugin:app|toolkit_version", {});
  await call("scale", "plugin:window|scale_factor", {});
  await call("inner_size", "plugin:window|inner_size", {});
  await call("title", "plugin:window|title", {});
  await call("close_refused", "plugin:window|close", {});
  await call("tray", "plugin:tray|new", {});
  await call("image", "plugin:image|new", {});
  await call("app_command", "telmi_app_ready", {});
  await call("unknown_app_command", "fenu_devtools", {});
  await call("bytes", "tts_speak", new Uint8Array([1, 2, 3, 250]));
  await call("not_granted", "no_such_command", {});
  let heard = null;
  const unlisten = await api.event.listen("demo-ping", (e) => { heard = e.payload; });
  await api.event.emit("demo-ping", { n: 7 });
  await new Promise((r) => setTimeout(r, 50));
  results.event = heard;
  await unlisten();
  document.getElementById("out").textContent = JSON.stringify(results, null, 2);
  await api.event.emit("demo-report", { road, results });
})();
