// The administration route in headless Chromium against the local web API: the refusal for
// players, the statistics it counted, and publishing through the publish center.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { admin, player, shell, signIn, usePageFlows } from "./support/page-flows";

const flows = usePageFlows("admin-flows");

const adminRequests = async () =>
  (await flows.control.requests())
    .filter((request) => request.method !== "OPTIONS" && request.path.startsWith("/api/admin"))
    .map((request) => `${request.method} ${request.path}`);

async function controlCenter(): Promise<Page> {
  const page = await flows.open({ path: "/admin" });
  await signIn(page, admin.username, admin.password, false);
  await page.getByRole("heading", { name: "Control Center", exact: true }).waitFor();
  return page;
}

async function contentTab(page: Page, tab?: string) {
  await page.getByRole("button", { name: "Content", exact: true }).click();
  if (tab) await page.getByRole("button", { name: tab, exact: true }).click();
  await page.locator(".cc-list-loading").waitFor({ state: "detached" });
}

const failing = (path: string, message: string) =>
  flows.control.scenario({
    method: "GET",
    path,
    status: 503,
    body: { success: false, error: { message } },
    once: true,
  });

const texts = (page: Page, selector: string) => page.locator(selector).allInnerTexts();
const markupRan = (page: Page) => page.evaluate(() => (window as { __markup?: unknown }).__markup);

describe("as a player", () => {
  it("shows only the refusal and makes no administration request; its link loads the launcher", async () => {
    const page = await flows.open({ path: "/admin" });
    await signIn(page, player.username, player.password, false);
    await page.getByRole("heading", { name: "Administrator access required" }).waitFor();
    expect(await page.locator(".admin-refusal-card p").innerText()).toBe(
      "This route is protected. Promote your local account to ADMIN in the database, then sign out and sign in again.",
    );
    expect(await page.locator(".cc-page").count()).toBe(0);
    await page.waitForTimeout(300);
    expect(await adminRequests()).toEqual([]);

    await page.getByRole("link", { name: "Return to launcher" }).click();
    await page.waitForURL((url) => url.pathname === "/");
    await page.getByLabel("Username or email").waitFor();
    expect(await adminRequests()).toEqual([]);
  });
});

describe("statistics", () => {
  it("shows what the API counted: a player in game, downloads, an error and the versions", async () => {
    const { session } = await flows.control.login(player.username, player.password);
    const send = (path: string, body: unknown) => flows.control.signed(session.accessToken, "POST", path, body);
    const base = {
      installationId: "install-1",
      sessionId: "s-1",
      launcherVersion: "0.1.7",
      platform: "windows",
      metadata: {},
    };
    await send("/api/analytics/install", {
      installationId: "install-1",
      launcherVersion: "0.1.7",
      platform: "windows",
    });
    await send("/api/presence/heartbeat", { status: "IN_GAME", installationId: "install-1", gameVersion: "1.4.2" });
    await send("/api/analytics/events", {
      events: [
        { ...base, type: "DOWNLOAD_STARTED" },
        { ...base, type: "DOWNLOAD_STARTED" },
        { ...base, type: "DOWNLOAD_COMPLETED" },
        { ...base, type: "ERROR_OCCURRED", metadata: { errorType: "GAME_LAUNCH", errorCode: "GAME_LAUNCH_FAILED" } },
      ],
    });

    const page = await controlCenter();
    await page.locator(".cc-stat").first().waitFor();
    // The player in game and the administrator, who sends no presence from this route.
    expect(await texts(page, ".cc-stat")).toEqual([
      "ONLINE NOW\n2\n2 peak today",
      "PLAYERS IN GAME\n1\n0 in launcher",
      "TOTAL ACCOUNTS\n2\n0 new today",
      "DOWNLOADS TODAY\n2\n50% completed",
    ]);
    expect(await texts(page, ".cc-tiles-4 .cc-tile")).toEqual([
      "IN LAUNCHER\n0",
      "IN GAME\n1",
      "DOWNLOADING\n0",
      "AWAY\n1",
    ]);
    expect(await page.locator(".cc-health").innerText()).toBe("Server/API health\nOK");
    expect(await texts(page, ".cc-tiles-3 .cc-tile")).toEqual([
      "DAU\n2",
      "WAU\n2",
      "MAU\n2",
      "STARTED\n2",
      "COMPLETED\n1",
      "FAILED\n0",
    ]);
    expect(await page.locator(".cc-registrations").innerText()).toBe(
      "Registrations: 0 today · 0 this week · 0 this month",
    );
    expect(await texts(page, ".cc-version-row .cc-row-line")).toEqual(["0.1.7\n100%", "1.4.2\n100%"]);
    expect(await page.locator(".cc-success-rate").innerText()).toBe("50% successful");
    expect(await texts(page, ".cc-error-row")).toEqual(["GAME_LAUNCH_FAILED\n1"]);
    expect((await adminRequests()).sort()).toEqual(
      ["downloads", "errors", "overview", "users", "versions"].map((name) => `GET /api/admin/stats/${name}`),
    );
  });

  it("one failing call shows no figures; after they load, a failed refresh keeps them under the amber note", async () => {
    await failing("/api/admin/stats/errors", "Error statistics are unavailable.");
    const page = await controlCenter();
    const unavailable = page.getByRole("heading", { name: "Control Center unavailable" });
    await unavailable.waitFor();
    expect(await page.locator(".cc-state-panel .cc-state-text").innerText()).toBe("Error statistics are unavailable.");
    expect(await page.locator(".cc-stat").count()).toBe(0);

    await page.getByRole("button", { name: "Try again" }).click();
    await page.locator(".cc-stat").first().waitFor();
    await failing("/api/admin/stats/users", "User statistics are unavailable.");
    await page.getByRole("button", { name: "Refresh statistics" }).click();
    await page.locator(".notice-box").waitFor();
    expect(await page.locator(".notice-box").innerText()).toBe(
      "User statistics are unavailable. Showing the last successful snapshot.",
    );
    expect(await page.locator(".cc-stat").count()).toBe(4);

    await contentTab(page);
    expect(await page.getByRole("button", { name: "Refresh statistics" }).isDisabled()).toBe(true);
  });

  it("holds bars to 0 and 100 and writes the numbers as received", async () => {
    const answer = (path: string, data: unknown) =>
      flows.control.scenario({ method: "GET", path, status: 200, body: { success: true, data } });
    await answer("/api/admin/stats/downloads", { started: 12345, completed: 14814, failed: 0, successRate: 120 });
    await answer("/api/admin/stats/versions", {
      launcherVersions: [{ version: "0.1.7", percentage: -5 }],
      gameVersions: [],
    });
    const page = await controlCenter();
    await page.locator(".cc-success-rate").waitFor();
    expect(await page.locator(".cc-success-rate").innerText()).toBe("120% successful");
    expect(await texts(page, ".cc-tiles-3 .cc-tile")).toContain("STARTED\n12,345");
    expect(await texts(page, ".cc-version-row .cc-row-line")).toEqual(["0.1.7\n-5%"]);
    expect(await page.getByText("No active game versions recorded yet.").count()).toBe(1);
    const widths = await page
      .locator(".cc-bar")
      .evaluateAll((bars) =>
        bars.map((bar) => (bar.firstElementChild as HTMLElement).offsetWidth / (bar as HTMLElement).offsetWidth),
      );
    expect(widths).toEqual([0, 1]); // the version's bar, then the downloads' bar
  });
});

describe("publishing", () => {
  it("creates and publishes a game release, which the game page then offers to a player", async () => {
    const page = await controlCenter();
    await contentTab(page, "Game release");
    expect(await page.locator(".cc-empty-list").innerText()).toBe("No releases yet.");
    const field = (label: string) => page.getByLabel(label, { exact: true });
    expect(await field("Executable inside ZIP").inputValue()).toBe("Veldrin.exe");
    await field("Game version").fill("0.4.0");
    await field("Direct HTTPS ZIP URL").fill("https://files.veldrin.test/Veldrin-0.4.0.zip");
    await field("Archive size (bytes)").fill("104857600");
    await field("SHA-256").fill("d".repeat(64));
    await page.getByRole("button", { name: "Save game release" }).click();

    await page.getByRole("status").filter({ hasText: "Release saved." }).waitFor();
    const sent = (await flows.control.requests()).find(
      (r) => r.method === "POST" && r.path === "/api/admin/content/game-releases",
    );
    expect(sent?.body).toEqual({
      version: "0.4.0",
      downloadUrl: "https://files.veldrin.test/Veldrin-0.4.0.zip",
      archiveSize: 104857600,
      sha256: "d".repeat(64),
      executablePath: "Veldrin.exe",
      publish: false,
    });
    expect(
      await Promise.all(
        ["Game version", "Archive size (bytes)", "SHA-256", "Executable inside ZIP"].map((l) => field(l).inputValue()),
      ),
    ).toEqual(["", "", "", "Veldrin.exe"]);
    const entry = page.locator(".cc-entry");
    await entry.filter({ hasText: "DRAFT" }).waitFor();
    expect(await entry.innerText()).toBe("0.4.0\nhttps://files.veldrin.test/Veldrin-0.4.0.zip\nDRAFT\nPublish now");

    await page.getByRole("button", { name: "Publish now" }).click();
    await page.getByRole("status").filter({ hasText: "Published." }).waitFor();
    await entry.filter({ hasText: "PUBLISHED" }).waitFor();
    expect(await entry.getByRole("button").innerText()).toBe("Move to draft");
    expect(await adminRequests()).toContain("POST /api/admin/content/game/1/publish");

    await page.context().close();
    const game = await flows.open();
    await signIn(game, player.username, player.password, false);
    await shell(game).waitFor();
    await game.getByRole("button", { name: "Game", exact: true }).click();
    await game.getByText("Build 0.4.0").waitFor();
    expect(await game.getByRole("button", { name: "Choose location & install" }).isEnabled()).toBe(true);
  });

  it("the forms hold back what the engine's checks refuse, and show the API's refusal with the values kept", async () => {
    const page = await controlCenter();
    await contentTab(page);
    const slug = page.getByLabel("Slug", { exact: true });
    const valid = async (value: string) => {
      await slug.fill(value);
      return slug.evaluate((input) => (input as HTMLInputElement).validity.valid);
    };
    const verdicts: Array<[string, boolean]> = [];
    for (const value of ["patch-1", "Patch-1", "patch--1", "-patch"]) verdicts.push([value, await valid(value)]);
    expect(verdicts).toEqual([
      ["patch-1", true],
      ["Patch-1", false],
      ["patch--1", false],
      ["-patch", false],
    ]);

    await page.getByRole("button", { name: "Game release", exact: true }).click();
    const field = (label: string) => page.getByLabel(label, { exact: true });
    await field("Game version").fill("0.4.0");
    await field("Direct HTTPS ZIP URL").fill("https://files.veldrin.test/Veldrin-0.4.0.zip");
    await field("SHA-256").fill("f".repeat(63));
    const save = page.getByRole("button", { name: "Save game release" });
    await save.click(); // the archive size is empty
    await field("Archive size (bytes)").fill("1024");
    await save.click(); // the digest is one short
    await page.waitForTimeout(200);
    expect(await adminRequests()).not.toContain("POST /api/admin/content/game-releases");

    await field("SHA-256").fill("z".repeat(64)); // the right length passes; the API checks the digits
    await save.click();
    await page.getByRole("alert").waitFor();
    expect(await page.getByRole("alert").innerText()).toBe("The SHA-256 digest must be 64 hexadecimal digits.");
    expect(await field("SHA-256").inputValue()).toBe("z".repeat(64));
    expect(await field("Archive size (bytes)").inputValue()).toBe("1024");
  });

  it("markup in titles, error codes and error messages is shown as text and never runs", async () => {
    const payload = `<img src=x onerror="window.__markup='img'"><script>window.__markup='script'</script>`;
    const { session } = await flows.control.login(admin.username, admin.password);
    await flows.control.signed(session.accessToken, "POST", "/api/analytics/events", {
      events: [{ type: "ERROR_OCCURRED", metadata: { errorType: "X", errorCode: payload } }],
    });
    await flows.control.signed(session.accessToken, "POST", "/api/admin/content/news", {
      title: payload,
      slug: "markup",
      category: "NEWS",
      shortDescription: "s",
      content: "c",
      imageUrl: "",
      featured: false,
      publish: false,
    });
    await failing("/api/admin/stats/overview", payload);

    const page = await controlCenter();
    await page.getByRole("heading", { name: "Control Center unavailable" }).waitFor();
    expect(await page.locator(".cc-state-panel .cc-state-text").innerText()).toBe(payload);
    await page.getByRole("button", { name: "Try again" }).click();
    await page.locator(".cc-error-row").waitFor();
    expect(await page.locator(".cc-error-row code").innerText()).toBe(payload);

    await contentTab(page);
    expect(await page.locator(".cc-entry-title").first().innerText()).toBe(payload);
    await flows.control.scenario({
      method: "POST",
      path: "/api/admin/content/news",
      status: 400,
      body: { success: false, error: { message: payload } },
      once: true,
    });
    const field = (label: string) => page.getByLabel(label, { exact: true });
    await field("Title").fill("Patch 0.4.0");
    await field("Slug").fill("patch-0-4-0");
    await field("Short description").fill("Shown in launcher cards.");
    await field("Article / patch notes").fill("Notes");
    await page.getByRole("button", { name: "Save article" }).click();
    await page.getByRole("alert").waitFor();
    expect(await page.getByRole("alert").innerText()).toBe(payload);

    await page.waitForTimeout(200);
    expect(await page.locator(".cc-page img, .cc-page script").count()).toBe(0);
    expect(await markupRan(page)).toBeUndefined();
    expect(flows.problems()).toEqual([]);
  });
});
