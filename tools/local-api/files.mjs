// The loopback HTTPS file server of the demo release: the game archive, the launcher update
// manifest and the update file, each at a fixed path. Its certificate comes from the build
// tree's demo CA, which only the demo and test builds trust.
import { createServer } from "node:https";
import { createReadStream, readFileSync } from "node:fs";
import { stat } from "node:fs/promises";
import { HOST, closeNow, listenOnLoopback } from "./loopback.mjs";

function answer(res, status, text, headers = {}) {
  res.writeHead(status, {
    "Content-Type": "text/plain; charset=utf-8",
    "Content-Length": Buffer.byteLength(text),
    ...headers,
  });
  res.end(text);
}

/**
 * Serves each route's file to GET and HEAD on 127.0.0.1.
 * @param {{ port?: number, certificate: string, key: string,
 *           routes: { path: string, file: string, contentType: string }[] }} options
 *   certificate and key are PEM files; the files are read at each request.
 * @returns {Promise<{ port: number, origin: string, close: () => Promise<void> }>}
 */
export async function startFileServer({ port = 0, certificate, key, routes }) {
  const byPath = new Map(routes.map((route) => [route.path, route]));

  async function handle(req, res) {
    const queryStart = req.url.indexOf("?");
    const route = byPath.get(queryStart < 0 ? req.url : req.url.slice(0, queryStart));
    if (!route) return answer(res, 404, "Not found.\n");
    if (req.method !== "GET" && req.method !== "HEAD") {
      return answer(res, 405, "Method not allowed.\n", { Allow: "GET, HEAD" });
    }
    const { size } = await stat(route.file);
    res.writeHead(200, { "Content-Type": route.contentType, "Content-Length": size, "Cache-Control": "no-store" });
    if (req.method === "HEAD") return res.end();
    const stream = createReadStream(route.file);
    // A failed read ends the answer short, which the client sees as a broken download.
    stream.on("error", () => res.destroy());
    stream.pipe(res);
  }

  const server = createServer({ cert: readFileSync(certificate), key: readFileSync(key) }, (req, res) => {
    handle(req, res).catch((error) => {
      console.error(`Demo file server: ${req.method} ${req.url} failed: ${error?.message ?? error}`);
      if (res.headersSent) res.destroy();
      else answer(res, 500, "The file could not be read.\n");
    });
  });
  const actualPort = await listenOnLoopback(server, port);
  return { port: actualPort, origin: `https://${HOST}:${actualPort}`, close: () => closeNow(server) };
}
