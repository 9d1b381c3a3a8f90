// The built page opened in a plain browser: no bridge, so every wrapper takes its browser
// fallback, and nothing may fail on the console.
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserContext } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { build } from "vite";

const webRoot = fileURLToPath(new URL("..", import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), "veldrin-web-e2e-"));
const distDir = join(scratch, "dist");
const types: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
};

let server: Server;
let browser: BrowserContext;
let origin: string;

beforeAll(async () => {
  await build({
    root: webRoot,
    configFile: join(webRoot, "vite.config.ts"),
    logLevel: "silent",
    build: { outDir: distDir, emptyOutDir: true },
  });
  // Like the launcher, every path that is not an asset gets the entry document.
  server = createServer((request, response) => {
    const path = new URL(request.url ?? "/", "http://127.0.0.1").pathname;
    let file = normalize(join(distDir, path));
    if (!file.startsWith(distDir + "/") || !existsSync(file) || !statSync(file).isFile()) {
      file = join(distDir, "index.html");
    }
    response.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream" });
    response.end(readFileSync(file));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  // A fresh profile each run, so nothing of an earlier run is seen.
  browser = await chromium.launchPersistentContext(join(scratch, "profile"), {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
    viewport: { width: 1440, height: 900 },
  });
});

afterAll(async () => {
  await browser?.close();
  await new Promise((resolve) => server?.close(resolve));
  rmSync(scratch, { recursive: true, force: true });
});

it("renders the shell in a plain browser and takes the browser fallback", async () => {
  const page = await browser.newPage();
  const problems: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") problems.push(message.text());
  });
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()}`));

  await page.goto(`${origin}/`);
  const status = page.locator("[data-status]");
  await expect.poll(() => status.getAttribute("data-status")).toBe("browser");

  const header = page.locator("header[data-drag-region]");
  expect(await header.innerText()).toContain("VELDRIN LAUNCHER");
  expect(await header.evaluate((element) => element.getBoundingClientRect().height)).toBe(48);
  expect(await page.locator(".eyebrow", { hasText: "Version" }).innerText()).toMatch(/^VERSION /);
  const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  expect(background).toBe("rgb(9, 9, 9)");

  // Without a bridge the window buttons do nothing, and do it quietly.
  for (const label of ["Minimize window", "Maximize window", "Close window to system tray"]) {
    await page.getByRole("button", { name: label }).click();
  }
  const screenshot = process.env.VELDRIN_E2E_SCREENSHOT;  // for looking at the page by hand
  if (screenshot) await page.screenshot({ path: screenshot });
  expect(problems).toEqual([]);
});
