// The built page served to a browser on loopback over plain HTTP, so the demo's
// administration view ("/admin", which the launcher has no way to open) can be reached; in a
// browser the page takes its browser fallbacks. The page's own routes get index.html.
import { createServer } from "node:http";
import { createReadStream } from "node:fs";
import { stat } from "node:fs/promises";
import { extname, isAbsolute, join, relative, sep } from "node:path";
import { answerText } from "./files.mjs";
import { HOST, closeNow, listenOnLoopback } from "./loopback.mjs";

const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
};

/**
 * What a request path names under root: the file, index.html for a path whose last segment
 * has no extension (a route of the page), or null (not found: a missing asset, or a path
 * that would leave root).
 * @param {string} root the page's folder
 * @param {string} url the request target
 * @returns {{ file: string, route: boolean } | null}
 */
export function pageTarget(root, url) {
  let path;
  try {
    // The URL parser resolves "." and ".." segments, also percent-encoded ones.
    path = decodeURIComponent(new URL(url, "http://page.invalid").pathname);
  } catch {
    return null;
  }
  if (path.includes("\0")) return null;
  const file = join(root, path);
  const inside = relative(root, file);
  if (inside === ".." || inside.startsWith(`..${sep}`) || isAbsolute(inside)) return null;
  const last = path.slice(path.lastIndexOf("/") + 1);
  return { file, route: !last.includes(".") };
}

/**
 * Serves the page in root to GET and HEAD on 127.0.0.1; files are read at each request.
 * @param {{ port?: number, root: string }} options
 * @returns {Promise<{ port: number, origin: string, close: () => Promise<void> }>}
 */
export async function startPageServer({ port = 0, root }) {
  const isFile = (file) => stat(file).then((found) => found.isFile(), () => false);

  async function handle(req, res) {
    if (req.method !== "GET" && req.method !== "HEAD") {
      return answerText(res, 405, "Method not allowed.\n", { Allow: "GET, HEAD" });
    }
    const target = pageTarget(root, req.url);
    let file = null;
    if (target && (await isFile(target.file))) file = target.file;
    else if (target?.route) file = join(root, "index.html");
    if (file === null) return answerText(res, 404, "Not found.\n");
    const { size } = await stat(file);
    res.writeHead(200, {
      "Content-Type": CONTENT_TYPES[extname(file)] ?? "application/octet-stream",
      "Content-Length": size,
      "Cache-Control": "no-store",
      "X-Content-Type-Options": "nosniff",
    });
    if (req.method === "HEAD") return res.end();
    const stream = createReadStream(file);
    stream.on("error", () => res.destroy());
    stream.pipe(res);
  }

  const server = createServer((req, res) => {
    handle(req, res).catch((error) => {
      console.error(`Demo page server: ${req.method} ${req.url} failed: ${error?.message ?? error}`);
      if (res.headersSent) res.destroy();
      else answerText(res, 500, "The page could not be read.\n");
    });
  });
  const actualPort = await listenOnLoopback(server, port);
  return { port: actualPort, origin: `http://${HOST}:${actualPort}`, close: () => closeNow(server) };
}
