// The script the shell injects at document start into the app's own top frame: the page's bridge.
#pragma once

namespace shell {

// A message of more than 1 Mi UTF-16 units (and at most 64 Mi) goes to the host in pieces of 1 Mi
// under a one-time id the host hands out ("__begin"; see message_pieces.hpp): the web view carries
// many small messages far faster than one large one. Events bring long strings the same way
// (page_events.hpp): `__piece` scripts first, then `__take(n)` in the batch or the answer.
inline constexpr const char* kBridgeScript = R"JS((() => {
  if (window.__framewickBridge || location.protocol !== "app:" || location.host !== "localhost") return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
  if (!handler) return;
  const PIECE = 1048576, PIECED = 67108864;
  const listeners = new Map();
  let pieces = [];
  const unwrap = (envelope) => {
    const answer = JSON.parse(envelope);
    if (answer.ok) return answer.value;
    throw answer.error;
  };
  // Calls are numbered; the host answers each with `__answer(number, envelope)` on the same road as the
  // events, so the page reads answers and events in the order the host gave them.
  let calls = 0;
  const pending = new Map();
  const post = (text) => handler.postMessage(text).then(unwrap);
  // Hands a message over in pieces; resolves once the last piece is handed over, with its answer (in
  // an object, so that awaiting this does not wait for the answer too).
  const postInPieces = async (text) => {
    const id = await post("__begin\n" + text.length).catch(() => null);
    if (id === null) return { answer: post(text) };
    for (let at = 0; ; ) {
      let end = Math.min(text.length, at + PIECE);
      const code = text.charCodeAt(end - 1);
      if (end < text.length && code >= 0xd800 && code < 0xdc00) end--;  // never between a surrogate pair
      const piece = text.slice(at, end);
      at = end;
      if (at === text.length) return { answer: post("__call\n" + id + "\n" + piece) };
      // A lost piece fails the last one, which the caller awaits; this answer is not needed.
      handler.postMessage("__piece\n" + id + "\n" + piece).catch(() => {});
    }
  };
  // Messages are handed over in the order of the calls, also when one goes in pieces: a later save
  // never reaches the host before an earlier one.
  let line = Promise.resolve();
  const bridge = {
    invoke(cmd, args) {
      const id = ++calls;
      const text = "#" + id + "\n" + String(cmd) + "\n" + JSON.stringify(args === undefined ? {} : args);
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        const handed = line.then(() => text.length > PIECE && text.length <= PIECED ? postInPieces(text) : { answer: post(text) });
        line = handed.then(() => {}, () => {});
        // The message's own answer says only that it arrived, or why it could not be read.
        handed.then((h) => h.answer).catch((e) => { if (pending.delete(id)) reject(e); });
      });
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
    __piece(text) {
      pieces.push(text);
    },
    __take(count) {
      if (pieces.length < count) {
        pieces = [];
        throw new Error("an event arrived incomplete");
      }
      return pieces.splice(0, count).join("");
    },
    __answer(id, answer) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (answer.ok) call.resolve(answer.value); else call.reject(answer.error);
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
