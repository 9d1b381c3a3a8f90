// The settings page in headless Chromium against the local web API.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { type FakeNativeOptions } from "./support/fake-native";
import { player, shell, signIn, usePageFlows } from "./support/page-flows";

const flows = usePageFlows("settings-flows");

async function settings(native: FakeNativeOptions | false = {}, grantNotifications = false): Promise<Page> {
  const page = await flows.open({ native, grantNotifications });
  await signIn(page, player.username, player.password, false);
  await shell(page).waitFor();
  await page.getByRole("button", { name: "Settings", exact: true }).click();
  return page;
}

const lastRequest = async (method: string, path: string) =>
  (await flows.control.requests()).filter((request) => request.method === method && request.path === path).at(-1);

describe("the account section", () => {
  it("saves the profile with an avatar of spaces as none, and shows the server's refusal", async () => {
    const page = await settings();
    const name = page.getByLabel("Display name");
    await expect.poll(() => name.inputValue()).toBe(player.displayName);
    expect(await page.getByText(`Signed in as @${player.username}`).count()).toBe(1);
    await name.fill("Storm Caller");
    await page.getByLabel("Avatar URL").fill("   ");
    await page.getByRole("button", { name: "Save profile" }).click();
    await expect.poll(() => page.locator(".user-display-name").innerText()).toBe("Storm Caller");
    expect((await lastRequest("PATCH", "/api/user/profile"))!.body).toEqual({
      displayName: "Storm Caller",
      avatarUrl: null,
    });

    await name.fill("");
    await page.getByRole("button", { name: "Save profile" }).click();
    await page.getByRole("alert").waitFor();
    expect(await page.getByRole("alert").innerText()).toBe("A display name is required.");
    expect(await name.inputValue()).toBe("");
  });

  it("after a save the fields show the saved record, also when it equals the one before", async () => {
    const page = await settings();
    const name = page.getByLabel("Display name");
    const avatar = page.getByLabel("Avatar URL");
    await expect.poll(() => name.inputValue()).toBe(player.displayName);
    const { session } = await flows.control.login(player.username, player.password);
    const before = (await flows.control.signed(session.accessToken, "GET", "/api/user/me")).body.data.user;
    // A service that trims what it is sent answers with the record unchanged.
    await flows.control.scenario({
      method: "PATCH",
      path: "/api/user/profile",
      body: { success: true, data: { user: before } },
      once: true,
    });
    await name.fill(`  ${player.displayName}  `);
    await page.getByRole("button", { name: "Save profile" }).click();
    await expect
      .poll(async () => (await lastRequest("PATCH", "/api/user/profile"))?.body)
      .toEqual({
        displayName: `  ${player.displayName}  `,
        avatarUrl: before.avatarUrl,
      });
    await expect.poll(() => name.inputValue()).toBe(player.displayName);
    expect(await avatar.inputValue()).toBe(before.avatarUrl ?? "");
    expect(await page.getByRole("alert").count()).toBe(0);
  });

  it("a one-letter name is refused by the form itself, and Log out signs out", async () => {
    const page = await settings();
    const name = page.getByLabel("Display name");
    await expect.poll(() => name.inputValue()).toBe(player.displayName);
    await name.fill("X");
    await page.getByRole("button", { name: "Save profile" }).click();
    await page.waitForTimeout(200);
    expect(await lastRequest("PATCH", "/api/user/profile")).toBeUndefined();
    await page.getByRole("button", { name: "Log out" }).click();
    await page.getByRole("heading", { name: "Welcome back." }).waitFor();
    expect(await lastRequest("POST", "/api/auth/logout")).toBeDefined();
  });
});

describe("the switches", () => {
  it("turns notifications and optional diagnostics on and off with their texts", async () => {
    const page = await settings({ answers: { "plugin:notification|is_permission_granted": true } }, true);
    const notifications = page.getByRole("button", { name: "Toggle Windows notifications" });
    expect(await notifications.getAttribute("aria-pressed")).toBe("false");
    await notifications.click();
    await page.getByText("Windows notifications are on.").waitFor();
    expect(await page.evaluate(() => localStorage.getItem("veldrin.windows-notifications"))).toBe("enabled");
    await notifications.click();
    await page.getByText("Windows notifications are off.").waitFor();

    const privacy = page.getByRole("button", { name: "Toggle optional diagnostics" });
    await privacy.click();
    await page.getByText("Optional diagnostics are on.").waitFor();
    expect(await privacy.getAttribute("aria-pressed")).toBe("true");
    expect((await lastRequest("PUT", "/api/account/privacy/optional-diagnostics"))!.body).toEqual({ enabled: true });

    // A new visit reads the saved preference again.
    await page.getByRole("button", { name: "Game", exact: true }).click();
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await expect.poll(() => privacy.getAttribute("aria-pressed")).toBe("true");

    await flows.control.scenario({
      method: "PUT",
      path: "/api/account/privacy/optional-diagnostics",
      status: 500,
      body: "oops",
    });
    await privacy.click();
    await page.getByText("Your privacy preference could not be saved.").waitFor();
    expect(await privacy.getAttribute("aria-pressed")).toBe("true");

    // The announced settings do nothing yet.
    const inert = page.getByRole("button", { name: "Toggle Launch Veldrin with Windows" });
    await inert.click();
    expect(await inert.getAttribute("aria-pressed")).toBe("false");
  });

  it("in a plain browser notifications are not granted and nothing is stored", async () => {
    const page = await settings(false);
    await page.getByRole("button", { name: "Toggle Windows notifications" }).click();
    await page.getByText("Windows permission was not granted.").waitFor();
    expect(await page.evaluate(() => localStorage.getItem("veldrin.windows-notifications"))).toBeNull();
    expect(await page.getByText("About Veldrin Launcher").count()).toBe(1);
    expect(await page.getByText("Version 0.1.7", { exact: true }).count()).toBe(1);
  });
});
