import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { expect, it } from "vitest";

// Every colour of the page is a custom property of theme.css: the palette holds the literal
// colours, the roles are named over it, and every rule names a role, never a palette step.
// Radii are the theme's properties too.
const src = fileURLToPath(new URL("..", import.meta.url));
const theme = join(src, "theme", "theme.css");
const sheets = (readdirSync(src, { recursive: true }) as string[])
  .filter((name) => name.endsWith(".css"))
  .map((name) => join(src, name));
const COLOUR = /#[0-9a-f]{3,8}\b|\b(?:rgba?|hsla?)\(/gi;
const DEFINITION = /^\s*(--[\w-]+):([^;]*);/gm;
const withoutComments = (text: string) => text.replace(/\/\*[\s\S]*?\*\//g, "");
const themeText = withoutComments(readFileSync(theme, "utf8"));
const definitions = new Map([...themeText.matchAll(DEFINITION)].map((match) => [match[1]!, match[2]!]));
// A palette step is a property whose value is a literal colour.
const palette = new Set([...definitions].filter(([, value]) => value.match(COLOUR)).map(([name]) => name));

// Each sheet's rules, without the theme's property definitions.
const rules = sheets.map((sheet) => {
  const text = withoutComments(readFileSync(sheet, "utf8"));
  return { name: relative(src, sheet), text: sheet === theme ? text.replace(DEFINITION, "") : text };
});

it("writes colours only in the palette, and rules name only roles the theme defines", () => {
  const problems: string[] = [];
  for (const { name, text } of rules) {
    for (const [literal] of text.matchAll(COLOUR)) problems.push(`${name}: ${literal}`);
    for (const [, used] of text.matchAll(/var\((--[\w-]+)/g)) {
      if (!definitions.has(used!)) problems.push(`${name}: ${used} is not defined`);
      else if (palette.has(used!)) problems.push(`${name}: ${used} is a palette step`);
    }
  }
  expect(sheets.length).toBeGreaterThan(5);
  expect(palette.size).toBeGreaterThan(0);
  expect(problems).toEqual([]);
});

it("rounds corners only by the theme's radii", () => {
  const problems: string[] = [];
  for (const { name, text } of rules) {
    for (const [declaration, value] of text.matchAll(/[\w-]*radius\s*:\s*([^;]*);/g)) {
      if (!/^var\(--radius-[\w-]+\)$/.test(value!.trim())) problems.push(`${name}: ${declaration}`);
    }
  }
  expect(problems).toEqual([]);
});
