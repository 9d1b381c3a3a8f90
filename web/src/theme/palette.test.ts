import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { expect, it } from "vitest";

// Every colour of the page is a custom property of theme.css; views only name them.
const src = fileURLToPath(new URL("..", import.meta.url));
const theme = join(src, "theme", "theme.css");
const sheets = (readdirSync(src, { recursive: true }) as string[])
  .filter((name) => name.endsWith(".css"))
  .map((name) => join(src, name));
const COLOUR = /#[0-9a-f]{3,8}\b|\b(?:rgba?|hsla?)\(/gi;
const defined = new Set([...readFileSync(theme, "utf8").matchAll(/^\s*(--[\w-]+):/gm)].map((match) => match[1]));

it("writes colours only in the palette, and names only colours it defines", () => {
  const problems: string[] = [];
  for (const sheet of sheets) {
    const name = relative(src, sheet);
    let text = readFileSync(sheet, "utf8").replace(/\/\*[\s\S]*?\*\//g, "");
    if (sheet === theme) text = text.replace(/^\s*--[\w-]+:[^;]*;/gm, "");
    for (const [literal] of text.matchAll(COLOUR)) problems.push(`${name}: ${literal}`);
    for (const [, used] of text.matchAll(/var\((--[\w-]+)/g)) if (!defined.has(used)) problems.push(`${name}: ${used}`);
  }
  expect(sheets.length).toBeGreaterThan(5);
  expect(problems).toEqual([]);
});
