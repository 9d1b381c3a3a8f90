// Builds the page and serves it as the launcher does: an asset when the path names one, else
// the same path as a page or folder page, else the entry document.
import { existsSync, readFileSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

export const webRoot = fileURLToPath(new URL("../..", import.meta.url));

const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
};

// The page's build constants come from the environment, read when the config is loaded.
export async function buildPage(outDir: string, apiBase: string): Promise<void> {
  const before = process.env.VELDRIN_API_BASE;
  process.env.VELDRIN_API_BASE = apiBase;
  process.env.VELDRIN_VERSION = "0.1.7";
  try {
    await build({
      root: webRoot,
      configFile: join(webRoot, "vite.config.ts"),
      logLevel: "silent",
      build: { outDir, emptyOutDir: true },
    });
  } finally {
    if (before === undefined) delete process.env.VELDRIN_API_BASE;
    else process.env.VELDRIN_API_BASE = before;
  }
}

function resolveAsset(distDir: string, requestUrl: string): string {
  let path = requestUrl.split(/[?#]/, 1)[0]!.replace(/\/$/, "");
  path = decodeURIComponent(path).replace(/^\//, "") || "index.html";
  for (const candidate of [path, `${path}.html`, `${path}/index.html`, "index.html"]) {
    const file = normalize(join(distDir, candidate));
    if (file.startsWith(distDir + "/") && existsSync(file) && statSync(file).isFile()) return file;
  }
  return join(distDir, "index.html");
}

export interface PageServer {
  origin: string;
  close(): Promise<void>;
}

export async function servePage(distDir: string): Promise<PageServer> {
  const server: Server = createServer((request, response) => {
    const file = resolveAsset(distDir, request.url ?? "/");
    response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    response.end(readFileSync(file));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    close: () =>
      new Promise<void>((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}
