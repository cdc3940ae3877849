/*
 * Builds the JavaScript that links a page to the shell, as text that the caller has to inject or
 * run. The bridge script comes first: it defines two fixed globals, one for the page's commands
 * and listeners, one for events coming in. The link script calls the first global and the delivery
 * body calls the second, and each does nothing when its global is missing. Commands and event
 * payloads cross as JSON text.
 */
#include "platform/linux/page_scripts.hpp"

#include "core/json.hpp"

namespace kv::platform::gtk {

// The handler name in the script must match kChannelName, or the script returns before defining
// either global. An answer is JSON text with `ok` and `value`; a false `ok` rejects the call with
// `value`. Each listen() wraps its handler, so one function registered twice runs twice and each
// returned remover drops only its own entry. deliver() walks a copy of the set, so listeners may
// come or go meanwhile, and rethrows a listener's exception from a timer so that the rest still
// run.
std::string bridge_script(const std::string& label) {
  // The label is pasted as a JSON string literal; labels hold only letters, digits and hyphens.
  return "(() => {\n'use strict';\nconst label = " + json::dump(json::Json(label)) + ";\n" + R"JS(
const handlers = window.webkit && window.webkit.messageHandlers;
const channel = handlers && handlers.kestrelvane;
if (!channel || Object.prototype.hasOwnProperty.call(window, '__KESTRELVANE_SHELL__')) return;
// Keep our own references: the page's code runs later and may change the globals.
const post = channel.postMessage.bind(channel);
const parse = JSON.parse;
const stringify = JSON.stringify;
const settleAll = Promise.allSettled.bind(Promise);
const listeners = new Map();

function invoke(cmd, args) {
  const name = String(cmd);
  let text;
  try {
    text = stringify(args === undefined ? {} : args);
  } catch (e) {
    return Promise.reject('Command ' + name + ' arguments could not be encoded');
  }
  if (typeof text !== 'string') text = 'null';
  return post({ cmd: name, args: text }).then(
    (answer) => {
      const r = parse(answer);
      if (r.ok) return r.value;
      throw r.value;
    },
    (e) => {
      throw String(e && e.message ? e.message : e);
    },
  );
}

function listen(event, handler) {
  if (typeof handler !== 'function') throw new TypeError('listen needs a function');
  const name = String(event);
  let set = listeners.get(name);
  if (!set) listeners.set(name, (set = new Set()));
  const entry = (payload) => handler(payload);
  set.add(entry);
  return () => {
    set.delete(entry);
  };
}

function deliver(event, payloadText, wait) {
  const set = listeners.get(event);
  if (!set || set.size === 0) return null;
  let payload;
  try {
    payload = parse(payloadText);
  } catch (e) {
    return null;
  }
  const results = [];
  for (const entry of Array.from(set)) {
    try {
      results.push(entry(payload));
    } catch (e) {
      setTimeout(() => {
        throw e;
      });
    }
  }
  return wait ? settleAll(results).then(() => null) : null;
}

const fixed = { enumerable: false, configurable: false, writable: false };
Object.defineProperty(window, '__KESTRELVANE_SHELL__', { ...fixed, value: Object.freeze({ label, invoke, listen }) });
Object.defineProperty(window, '__KESTRELVANE_SHELL_DELIVER__', { ...fixed, value: deliver });
})();
)JS";
}

// Must run after bridge_script, since it gives up without the shell global. A plain click on a
// mailto link with no target stays with the web view; the same click with Ctrl goes to
// `shell|open_url`.
std::string external_link_script() {
  return R"JS((() => {
'use strict';
const shell = window.__KESTRELVANE_SHELL__;
if (!shell) return;
const external = new Set(['http:', 'https:', 'mailto:', 'tel:']);
// On the window, so that every handler of the page has had its turn and could cancel.
window.addEventListener('click', (e) => {
  if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
  const path = typeof e.composedPath === 'function' ? e.composedPath() : [];
  const anchor = path.find((node) => node instanceof HTMLAnchorElement);
  if (!anchor || !anchor.href) return;
  if (anchor.target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
  let url;
  try {
    url = new URL(anchor.href);
  } catch (err) {
    return;
  }
  if (!external.has(url.protocol)) return;
  e.preventDefault();
  shell.invoke('shell|open_url', { url: url.href }).catch(() => {});
});
})();
)JS";
}

// Yields null where the bridge was not installed, so delivery to such a page is no error.
const char* deliver_function_body() {
  return "const d = globalThis.__KESTRELVANE_SHELL_DELIVER__;\n"
         "return typeof d === 'function' ? d(event, payload, wait) : null;";
}

}  // namespace kv::platform::gtk
