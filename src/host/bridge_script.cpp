/*
 * Builds the page side of the bridge by splicing a toolkit's channel expression between two fixed
 * JavaScript halves, and supplies the fixed body that hands event batches to it. The script runs
 * at most once per document: it returns early when window.__VELDRIN_HOST__ already exists, and
 * otherwise defines that property frozen, non-writable and non-configurable. Calls go out as JSON
 * text and are settled from the envelope. Events arrive as batches that deliver hands out one
 * event per microtask.
 */
#include "host/bridge_script.h"

namespace veldrin::host {

namespace {

// Messages go out as JSON text ({name, args} or {name, bytes: base64}) and come back as the
// envelope {ok, value | error}: an error reply of the engine would reject with an Error
// object, while the page needs the plain value. The channel expression stands between the
// two halves.
constexpr std::string_view kScriptBeforeChannel = R"JS((() => {
  'use strict';
  const channel = )JS";

// Begins with the semicolon that ends the channel declaration. A false channel or an already
// defined __VELDRIN_HOST__ stops the script, so a second injection keeps the first one's callback
// table. Bytes become a binary string in slices of 0x8000 before btoa, which bounds each
// String.fromCharCode.apply argument count: a 100000-byte buffer goes as slices of 32768, 32768,
// 32768 and 1696. listen drops its callback again when the host refuses. unlisten forgets the
// handler before asking the host, so later events for that id find no callback and are skipped.
constexpr std::string_view kScriptAfterChannel = R"JS(;
  if (!channel || window.__VELDRIN_HOST__) return;

  const callbacks = new Map();
  const subscriptions = new Map();
  let nextHandler = 1;

  const bytesOf = (value) => {
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value)) {
      return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    }
    return null;
  };

  const encode = (name, args) => {
    const bytes = bytesOf(args);
    if (bytes === null) return JSON.stringify({ name, args: args === undefined ? {} : args });
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return JSON.stringify({ name, bytes: btoa(binary) });
  };

  const invoke = (name, args) => new Promise((resolve, reject) => {
    let message;
    try {
      message = encode(String(name), args);
    } catch (error) {
      reject(String(error));
      return;
    }
    channel.postMessage(message).then((text) => {
      let envelope;
      try {
        envelope = JSON.parse(text);
      } catch (error) {
        reject('The launcher sent no answer.');
        return;
      }
      if (envelope.ok) resolve(envelope.value); else reject(envelope.error);
    }, (error) => reject(String(error && error.message || error)));
  });

  const registerCallback = (callback) => {
    const handler = nextHandler++;
    callbacks.set(handler, callback);
    return handler;
  };
  const unregisterCallback = (handler) => { callbacks.delete(handler); };

  const listen = async (event, callback) => {
    const handler = registerCallback(callback);
    try {
      const id = await invoke('plugin:event|listen', { event, handler });
      subscriptions.set(id, handler);
      return id;
    } catch (error) {
      unregisterCallback(handler);
      throw error;
    }
  };

  const unlisten = async (event, id) => {
    const handler = subscriptions.get(id);
    subscriptions.delete(id);
    if (handler !== undefined) unregisterCallback(handler);
    await invoke('plugin:event|unlisten', { event, eventId: id });
  };

  // A batch is [[event, payload text, [[id, handler], ...]], ...], in the order emitted. Each
  // event's callbacks, and the microtasks they queue (a view's redraw among them), finish
  // before the next event's callbacks run, as if each event had come alone: the page draws
  // what each one changes, a state passed through inside one batch included.
  const deliverOne = ([event, payloadText, targets]) => {
    let payload;
    try {
      payload = JSON.parse(payloadText);
    } catch (error) {
      console.error(error);
      return;
    }
    for (const [id, handler] of targets) {
      const callback = callbacks.get(handler);
      if (!callback) continue;
      try {
        callback({ event, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };
  const deliver = (batchText) => {
    const batch = JSON.parse(batchText);
    let next = 0;
    const step = () => {
      deliverOne(batch[next]);
      next += 1;
      if (next < batch.length) queueMicrotask(step);
    };
    if (batch.length > 0) step();
  };

  window.addEventListener('mousedown', (event) => {
    const target = event.target;
    if (event.button !== 0 || !(target instanceof Element) ||
        !target.hasAttribute('data-drag-region')) {
      return;
    }
    const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize'
                                       : 'plugin:window|start_dragging';
    invoke(command).catch(() => {});
  }, true);

  Object.defineProperty(window, '__VELDRIN_HOST__', {
    value: Object.freeze({ invoke, listen, unlisten, registerCallback, unregisterCallback,
                           __deliver: deliver }),
    enumerable: false, configurable: false, writable: false,
  });
})();
)JS";

}  // namespace

// The channel text is inserted unchanged, so it must form one complete expression; when that
// expression yields a false value, the script returns before defining anything.
std::string bridge_script(std::string_view channel) {
  std::string script(kScriptBeforeChannel);
  script += channel;
  script += kScriptAfterChannel;
  return script;
}

// Built once on first use and shared by every delivery. The body first checks that
// __VELDRIN_HOST__ exists, so a batch reaching a document where the script never ran does nothing
// instead of throwing.
const std::string& event_delivery_body() {
  static const std::string body =
      "window.__VELDRIN_HOST__&&window.__VELDRIN_HOST__.__deliver(batch);";
  return body;
}

}  // namespace veldrin::host
