// The launcher embeds the page build as exactly three files; anything else would be lost or
// would break the entry document's references.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, expect, it } from "vitest";
import { build } from "vite";

const webRoot = fileURLToPath(new URL("..", import.meta.url));
const outDir = mkdtempSync(join(tmpdir(), "veldrin-web-dist-"));

function filesUnder(dir: string): string[] {
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => relative(outDir, join(entry.parentPath, entry.name)))
    .sort();
}

beforeAll(async () => {
  await build({
    root: webRoot,
    configFile: join(webRoot, "vite.config.ts"),
    logLevel: "silent",
    build: { outDir, emptyOutDir: true },
  });
}, 60_000);

afterAll(() => rmSync(outDir, { recursive: true, force: true }));

it("yields exactly the entry document, one module script and one style sheet", () => {
  const files = filesUnder(outDir);
  expect(files).toHaveLength(3);
  expect(files).toContain("index.html");
  const js = files.find((file) => /^assets\/index-[\w-]+\.js$/.test(file));
  const css = files.find((file) => /^assets\/index-[\w-]+\.css$/.test(file));
  expect(js).toBeDefined();
  expect(css).toBeDefined();

  const entry = readFileSync(join(outDir, "index.html"), "utf8");
  expect(entry).toMatch(/^<!doctype html>/i);
  expect(entry).toContain('<html lang="en">');
  expect(entry).toContain('<meta name="theme-color" content="#090909"');
  expect(entry).toContain("<title>Veldrin Launcher</title>");
  expect(entry).toContain('<div id="root"></div>');
  expect(entry).toContain(`<script type="module" crossorigin src="/${js}"></script>`);
  expect(entry).toContain(`<link rel="stylesheet" crossorigin href="/${css}">`);
  // The entry document stays small: nothing is inlined into it.
  expect(entry.length).toBeLessThan(1024);
  expect(readFileSync(join(outDir, js!), "utf8")).not.toContain("sourceMappingURL");
});
