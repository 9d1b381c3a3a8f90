import { defineConfig } from "vitest/config";
import { apiBaseFrom, apiBaseProblem } from "./src/api/api-base.ts";

// The native build passes these in; a plain `vite build` gets a development build.
const version = (process.env.VELDRIN_VERSION ?? "").trim();
const apiBase = apiBaseFrom(process.env.VELDRIN_API_BASE ?? "");
const refused = apiBaseProblem(apiBase);
if (refused !== null) throw new Error(refused);

export default defineConfig({
  // The launcher embeds exactly index.html, one script and one style sheet.
  publicDir: false,
  define: {
    __VELDRIN_VERSION__: JSON.stringify(version),
    __VELDRIN_API_BASE__: JSON.stringify(apiBase),
  },
  oxc: {
    jsx: { runtime: "automatic", importSource: "preact" },
  },
  build: {
    target: "es2022",
    sourcemap: false,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    include: ["src/**/*.test.ts"],
    environment: "node",
    // ctest runs the page's suites beside the native ones: allow for a busy machine.
    testTimeout: 30_000,
  },
});
