// The account session in headless Chromium against the local web API: what a player sees when
// the service cannot be reached, a remembered sign-in kept through an offline start, and the
// next account starting afresh after a sign-out.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { nativeCalls, storedToken } from "./support/fake-native";
import { admin, player, shell, signIn, usePageFlows } from "./support/page-flows";
import { buildPage, servePage, type PageServer } from "./support/page-server";

const flows = usePageFlows("session-flows");
const UNREACHABLE = "Unable to connect to Veldrin Services. Check your connection and try again.";

describe("without the service", () => {
  it("a sign-in that reaches no service says so in words", async () => {
    const page = await flows.open();
    await page.getByRole("heading", { name: "Welcome back." }).waitFor();
    await flows.control.scenario({ method: "POST", path: "/api/auth/login", drop: true });
    await signIn(page, player.username, player.password, false);
    await page.getByRole("alert").waitFor();
    expect(await page.getByRole("alert").innerText()).toBe(UNREACHABLE);
  });

  it("an offline start keeps the remembered session, and the next start renews it", async () => {
    const { session } = await flows.control.login(player.username, player.password);
    flows.secrets.add(session.refreshToken);
    for (const path of ["/api/health", "/api/auth/refresh"]) await flows.control.scenario({ path, drop: true });
    const page = await flows.open({ native: { storedRefreshToken: session.refreshToken } });
    await page.getByRole("button", { name: "Open offline preview" }).click();
    await page.getByRole("heading", { name: "Welcome back." }).waitFor();
    expect(await page.getByRole("alert").innerText()).toBe(
      "Veldrin Services could not be reached. Your saved session is kept for the next start.",
    );
    expect(await storedToken(page)).toBe(session.refreshToken);
    expect((await nativeCalls(page)).map(([name]) => name)).not.toContain("clear_auth_session");

    await flows.control.clearScenarios();
    await page.reload();
    await shell(page).waitFor();
    expect(await page.locator(".user-display-name").innerText()).toBe(player.displayName);
  });
});

describe("signing out", () => {
  it("the next account starts on the dashboard with no panel open", async () => {
    const page = await flows.open();
    await signIn(page, player.username, player.password, false);
    await shell(page).getByRole("button", { name: "Settings" }).click();
    await page.getByRole("button", { name: /^Notifications/ }).click();
    await page.locator('.overlay-panel[data-panel="notifications"]').waitFor();
    // A keyboard reaches Log out behind the open panel.
    await page.getByRole("button", { name: "Log out" }).focus();
    await page.keyboard.press("Enter");
    await page.getByRole("heading", { name: "Welcome back." }).waitFor();

    await signIn(page, admin.username, admin.password, false);
    await shell(page).waitFor();
    expect(await shell(page).locator('[aria-current="page"]').innerText()).toBe("Dashboard");
    await expect.poll(() => page.locator(".overlay-panel").count()).toBe(0);
  });
});

describe("a sign-in answer that breaks the contract", () => {
  const broken = {
    success: true,
    data: {
      user: { id: "user-x", username: "demo_player", displayName: 42, avatarUrl: null, role: "PLAYER" },
      session: { accessToken: "broken-access", refreshToken: "broken-refresh" },
    },
  };

  it("is that sign-in's failure; the next one gets the header and sign-out", async () => {
    const page = await flows.open();
    await page.getByRole("heading", { name: "Welcome back." }).waitFor();
    await flows.control.scenario({ method: "POST", path: "/api/auth/login", body: broken, once: true });
    await signIn(page, player.username, player.password, true);
    await page.getByRole("alert").waitFor();
    expect(await page.getByRole("alert").innerText()).toBe("The Veldrin service is temporarily unavailable");
    expect(await storedToken(page)).toBeNull();

    await page.getByRole("button", { name: "Sign in", exact: true }).click();
    await shell(page).waitFor();
    await page.getByRole("button", { name: "Minimize window" }).click();
    await expect.poll(async () => (await nativeCalls(page)).map(([name]) => name)).toContain("desktop_minimize");
    await shell(page).getByRole("button", { name: "Settings" }).click();
    await page.getByRole("button", { name: "Log out" }).click();
    await page.getByRole("heading", { name: "Welcome back." }).waitFor();
    expect(flows.problems()).toEqual([]);
  });

  it("at a remembered start leaves the sign-in form, not an empty window", async () => {
    await flows.control.scenario({ method: "POST", path: "/api/auth/refresh", body: broken });
    const page = await flows.open({ native: { storedRefreshToken: "saved-token" } });
    await page.getByRole("heading", { name: "Welcome back." }).waitFor();
    await signIn(page, player.username, player.password, false);
    await shell(page).waitFor();
    expect(await page.locator(".user-display-name").innerText()).toBe(player.displayName);
    expect(flows.problems()).toEqual([]);
  });
});

describe("the API base address", () => {
  // Built for an address whose path ends in "/": the page keeps that "/" before its paths.
  const scratch = mkdtempSync(join(tmpdir(), "veldrin-session-flows-base-"));
  let server: PageServer;
  beforeAll(async () => {
    await buildPage(scratch, "http://127.0.0.1:9/v1//");
    server = await servePage(scratch);
  }, 90_000);
  afterAll(async () => {
    await server?.close();
    rmSync(scratch, { recursive: true, force: true });
  });

  it("loses one trailing slash, once", async () => {
    const page = await flows.open({ path: "/__nothing" });
    const asked: string[] = [];
    page.on("request", (request) => asked.push(request.url()));
    await page.goto(server.origin + "/");
    await page.getByRole("heading", { name: "Veldrin Services Unavailable" }).waitFor();
    expect(asked.filter((url) => url.startsWith("http://127.0.0.1:9/"))[0]).toBe("http://127.0.0.1:9/v1//api/health");
  });
});
