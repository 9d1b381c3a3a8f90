// The loopback HTTPS file server of the demo release: the game archive, the launcher update
// manifest and the update file, each at a fixed path. Its certificate comes from the build
// tree's demo CA, which only the demo and test builds trust.
import { createServer } from "node:https";
import { createReadStream, readFileSync } from "node:fs";
import { stat } from "node:fs/promises";
import { HOST, closeNow, listenOnLoopback } from "./loopback.mjs";

export function answerText(res, status, text, headers = {}) {
  res.writeHead(status, {
    "Content-Type": "text/plain; charset=utf-8",
    "Content-Length": Buffer.byteLength(text),
    ...headers,
  });
  res.end(text);
}

// A paced send may run this far behind its schedule before the schedule starts again from
// now: enough to absorb late timers, too little for a burst after a client stalled (a paused
// download), so a resumed download goes on at the pace it had.
export const PACE_SLACK_MS = 50;

/**
 * The pace of one send: after each chunk, how long to wait before the next one so that the
 * send keeps to bytesPerSecond.
 * @param {number} bytesPerSecond
 * @param {() => number} [now] milliseconds of a monotonic clock
 * @returns {(length: number) => number} the wait in milliseconds after a chunk of that length
 */
export function createPacer(bytesPerSecond, now = () => performance.now()) {
  let due = now();
  return (length) => {
    const at = now();
    due = Math.max(due, at - PACE_SLACK_MS) + (length * 1000) / bytesPerSecond;
    return Math.max(0, due - at);
  };
}

// Settles when the answer can take more bytes, or is gone.
function writable(res) {
  return new Promise((resolve) => {
    const done = () => {
      res.off("drain", done);
      res.off("close", done);
      resolve();
    };
    res.on("drain", done);
    res.on("close", done);
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function sendPaced(res, file, bytesPerSecond) {
  const stream = createReadStream(file, { highWaterMark: 64 * 1024 });
  const pace = createPacer(bytesPerSecond);
  try {
    for await (const chunk of stream) {
      if (res.destroyed) return;
      if (!res.write(chunk)) await writable(res);
      await sleep(pace(chunk.length));
    }
    res.end();
  } finally {
    stream.destroy();
  }
}

/**
 * Serves each route's file to GET and HEAD on 127.0.0.1, at bytesPerSecond when it is given
 * (each answer on its own), else as fast as the client reads.
 * @param {{ port?: number, certificate: string, key: string, bytesPerSecond?: number,
 *           routes: { path: string, file: string, contentType: string }[] }} options
 *   certificate and key are PEM files; the files are read at each request.
 * @returns {Promise<{ port: number, origin: string, close: () => Promise<void> }>}
 */
export async function startFileServer({ port = 0, certificate, key, bytesPerSecond = 0, routes }) {
  const byPath = new Map(routes.map((route) => [route.path, route]));

  async function handle(req, res) {
    const queryStart = req.url.indexOf("?");
    const route = byPath.get(queryStart < 0 ? req.url : req.url.slice(0, queryStart));
    if (!route) return answerText(res, 404, "Not found.\n");
    if (req.method !== "GET" && req.method !== "HEAD") {
      return answerText(res, 405, "Method not allowed.\n", { Allow: "GET, HEAD" });
    }
    const { size } = await stat(route.file);
    res.writeHead(200, { "Content-Type": route.contentType, "Content-Length": size, "Cache-Control": "no-store" });
    if (req.method === "HEAD") return res.end();
    // A failed read ends the answer short, which the client sees as a broken download.
    if (bytesPerSecond > 0) return sendPaced(res, route.file, bytesPerSecond);
    const stream = createReadStream(route.file);
    stream.on("error", () => res.destroy());
    stream.pipe(res);
  }

  const server = createServer({ cert: readFileSync(certificate), key: readFileSync(key) }, (req, res) => {
    handle(req, res).catch((error) => {
      console.error(`Demo file server: ${req.method} ${req.url} failed: ${error?.message ?? error}`);
      if (res.headersSent) res.destroy();
      else answerText(res, 500, "The file could not be read.\n");
    });
  });
  const actualPort = await listenOnLoopback(server, port);
  return { port: actualPort, origin: `https://${HOST}:${actualPort}`, close: () => closeNow(server) };
}
