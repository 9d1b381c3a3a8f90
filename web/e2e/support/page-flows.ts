// The shared frame of the page's browser flows: the page built twice (with and without a web
// API) and served as the launcher serves it, the local web API, one headless Chromium, and
// after each flow a screenshot and the check that no token reached the engine's storage.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, expect } from "vitest";
import { DEMO_ACCOUNTS, startLocalApi, type LocalApi } from "../../../tools/local-api/server.mjs";
import { installFakeNative, type FakeNativeOptions } from "./fake-native";
import { controlOf } from "./local-api-control";
import { CHROMIUM, chromiumFlags } from "./chromium-flags.mjs";
import { buildPage, servePage, type PageServer } from "./page-server";
import { webStorageText } from "./web-storage";

export const player = DEMO_ACCOUNTS.find((account) => account.role === "PLAYER")!;
export const admin = DEMO_ACCOUNTS.find((account) => account.role === "ADMIN")!;

export interface OpenOptions {
  native?: FakeNativeOptions | false;
  configured?: boolean;
  path?: string;
  // Lets the page's origin show web notifications, as the launcher's host does for its own.
  grantNotifications?: boolean;
}

export interface PageFlows {
  control: ReturnType<typeof controlOf>;
  unconfiguredOrigin(): string;
  problems(): string[];
  secrets: Set<string>;
  open(options?: OpenOptions): Promise<Page>;
}

export function usePageFlows(name: string): PageFlows {
  const scratch = mkdtempSync(join(tmpdir(), `veldrin-${name}-`));
  const shots = process.env.VELDRIN_E2E_SHOTS;
  const secrets = new Set<string>();
  let browser: Browser;
  let api: LocalApi;
  let configured: PageServer;
  let unconfigured: PageServer;
  let current: { context: BrowserContext; page: Page; problems: string[] } | undefined;
  const flows: PageFlows = {
    control: undefined as never,
    unconfiguredOrigin: () => unconfigured.origin,
    problems: () => current?.problems ?? [],
    secrets,
    async open(options = {}) {
      const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
      if (options.grantNotifications) await context.grantPermissions(["notifications"], { origin: configured.origin });
      const page = await context.newPage();
      const problems: string[] = [];
      page.on("pageerror", (error) => problems.push(error.message));
      if (options.native !== false) await installFakeNative(page, options.native ?? {});
      current = { context, page, problems };
      const server = options.configured === false ? unconfigured : configured;
      await page.goto(server.origin + (options.path ?? "/"));
      return page;
    },
  };

  beforeAll(async () => {
    // The API's CORS rules need the page's origin, so the page is served first from a folder
    // that is filled afterwards.
    const withApi = join(scratch, "with-api");
    const withoutApi = join(scratch, "without-api");
    mkdirSync(withApi);
    configured = await servePage(withApi);
    unconfigured = await servePage(withoutApi);
    api = await startLocalApi({ allowedOrigins: [configured.origin] });
    flows.control = controlOf(api.origin);
    await buildPage(withApi, api.origin);
    await buildPage(withoutApi, "");
    browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: chromiumFlags() });
    if (shots) mkdirSync(join(shots, name), { recursive: true });
  }, 120_000);

  afterAll(async () => {
    await browser?.close();
    await api?.close();
    await configured?.close();
    await unconfigured?.close();
    rmSync(scratch, { recursive: true, force: true });
  });

  beforeEach(async () => {
    await flows.control.reset();
    secrets.clear();
  });

  afterEach(async (test) => {
    if (!current) return;
    const { page, context } = current;
    if (shots) {
      const file = test.task.name.replace(/[^a-z0-9]+/gi, "-").toLowerCase();
      await page.screenshot({ path: join(shots, name, `${file}.png`) });
    }
    // Every token the web API saw in this flow, looked for in everything the page kept.
    for (const request of await flows.control.requests()) {
      const body = request.body as { refreshToken?: string } | null;
      if (typeof body?.refreshToken === "string") secrets.add(body.refreshToken);
      const auth = request.headers.authorization;
      if (auth?.startsWith("Bearer ")) secrets.add(auth.slice(7));
    }
    const stored = await webStorageText(page);
    for (const secret of secrets) expect(stored).not.toContain(secret);
    expect(stored).not.toMatch(/token/i);
    await context.close();
    current = undefined;
  });

  return flows;
}

export async function signIn(page: Page, identifier: string, password: string, remember: boolean) {
  await page.getByLabel("Username or email").fill(identifier);
  await page.locator('input[name="password"]').fill(password);
  if (remember) await page.getByLabel("Remember me").check();
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
}

export const shell = (page: Page) => page.getByRole("navigation", { name: "Main navigation" });
