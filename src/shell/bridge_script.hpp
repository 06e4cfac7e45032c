// The script the shell injects at document start into the app's own top frame: the page's bridge.
#pragma once

namespace shell {

inline constexpr const char* kBridgeScript = R"JS((() => {
  if (window.__framewickBridge || location.protocol !== "app:" || location.host !== "localhost") return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
  if (!handler) return;
  const listeners = new Map();
  const unwrap = (envelope) => {
    const answer = JSON.parse(envelope);
    if (answer.ok) return answer.value;
    throw answer.error;
  };
  const bridge = {
    invoke(cmd, args) {
      return handler.postMessage(String(cmd) + "\n" + JSON.stringify(args === undefined ? {} : args)).then(unwrap);
    },
    listen(event, fn) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(fn);
      return () => { set.delete(fn); };
    },
    ready() {
      handler.postMessage("__ready\n{}");
    },
    __deliver(batch) {
      for (const [name, payload] of batch) {
        const set = listeners.get(name);
        if (!set) continue;
        for (const fn of [...set]) {
          try { fn(payload); } catch (e) { setTimeout(() => { throw e; }); }
        }
      }
    },
  };
  Object.defineProperty(window, "__framewickBridge", { value: Object.freeze(bridge) });
})();)JS";

}  // namespace shell
