// Text from the web API is always drawn as text: no part of the page may turn a string into
// markup.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { expect, it } from "vitest";

const srcDir = fileURLToPath(new URL(".", import.meta.url));
const MARKUP =
  /\b(innerHTML|outerHTML|insertAdjacentHTML|dangerouslySetInnerHTML|createContextualFragment)\b|document\.write/;

it("has no way from a string to markup in the page's sources", () => {
  const offenders = readdirSync(srcDir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() && /\.(ts|tsx)$/.test(entry.name) && !entry.name.endsWith(".test.ts"))
    .map((entry) => join(entry.parentPath, entry.name))
    .filter((file) => MARKUP.test(readFileSync(file, "utf8")))
    .map((file) => relative(srcDir, file));
  expect(offenders).toEqual([]);
});
