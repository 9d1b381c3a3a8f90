// Friends, chat and new-message notifications in headless Chromium against the local web API,
// with the fake native side standing in for the launcher's host.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { player, shell, signIn, usePageFlows } from "./support/page-flows";

const flows = usePageFlows("friends-flows");

// What an onerror or script payload would set, were any text ever turned into markup.
const PAYLOAD = '<img src=x onerror="window.__pwned=1"><script>window.__pwned=2</script>';
const pwned = (page: Page) => page.evaluate(() => (window as { __pwned?: unknown }).__pwned ?? null);

// With `clock`, the page's timers are fake from before the sign-in on (time still flows until
// the test pauses it).
async function signedIn(clock = false) {
  const page = await flows.open();
  if (clock) await page.clock.install();
  await signIn(page, player.username, player.password, false);
  await shell(page).waitFor();
  return page;
}

// Stops the page's time a second from now. On a loaded machine the second can pass between
// reading the page's time and pausing it, and a pause cannot go back: read it again then.
async function pauseSoon(page: Page) {
  for (let attempt = 1; ; attempt++) {
    try {
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
      return;
    } catch (error) {
      if (attempt === 5 || !String(error).includes("to the past")) throw error;
    }
  }
}

const panel = (page: Page) => page.locator('.overlay-panel[data-panel="friends"]');
async function openFriends(page: Page) {
  await page.getByRole("button", { name: /^Friends/ }).click();
  await panel(page).locator(".friends-section").first().waitFor();
  return panel(page);
}

const headings = (page: Page) => panel(page).locator(".friends-heading").allTextContents();
const rows = (page: Page, section: number) =>
  panel(page)
    .locator(".friends-section")
    .nth(section)
    .locator(".friend-row")
    .evaluateAll((found) =>
      found.map((row) =>
        [row.querySelector(".friend-name"), row.querySelector(".friend-detail"), row.querySelector(".friend-unread")]
          .map((part) => part?.textContent ?? "")
          .concat(row.querySelector(".friend-dot") ? "online" : "")
          .join(" | "),
      ),
    );
const requests = async (method: string, path: string) =>
  (await flows.control.requests()).filter((request) => request.method === method && request.path === path);
const badge = (page: Page) => page.getByRole("button", { name: /^Friends/ }).locator(".badge");

describe("friend requests", () => {
  it("adds a friend by the trimmed name, accepts and declines, and shows a name of markup as text", async () => {
    await flows.control.register({
      username: "markup_mage",
      email: "mage@veldrin.test",
      displayName: PAYLOAD,
      password: "Spellbound2026!",
    });
    const page = await signedIn();
    const friends = await openFriends(page);
    expect(await headings(page)).toEqual(["Friend requests — 2", "Sent requests", "Friends — 5"]);
    expect(await rows(page, 0)).toEqual(["Mira Vale | @mira_vale |  | ", "Oren Blackwood | @oren_black |  | "]);
    expect(await rows(page, 2)).toEqual([
      "Aria Stormwind | Online | 2 | online",
      "Brann Ashford | In Game · Veldrin | 1 | online",
      "Kaela Moss | Away |  | online",
      "Tobin Reed | Offline |  | ",
      "Demo Admin | Offline |  | ",
    ]);
    expect(await badge(page).textContent()).toBe("2");

    const field = friends.getByPlaceholder("Exact username");
    const send = friends.getByRole("button", { name: "Send friend request" });
    expect(await field.getAttribute("maxlength")).toBe("24");
    await field.fill("   ");
    expect(await send.isDisabled()).toBe(true);
    await field.fill("nobody_here");
    await send.click();
    await friends.getByRole("alert").waitFor();
    expect(await friends.getByRole("alert").textContent()).toBe("No player has this username.");
    expect(await field.inputValue()).toBe("nobody_here");

    await field.fill("  markup_mage  ");
    await send.click();
    await expect.poll(() => field.inputValue()).toBe("");
    expect((await requests("POST", "/api/friends/requests")).map((r) => r.body)).toEqual([
      { username: "nobody_here" },
      { username: "markup_mage" },
    ]);
    await expect
      .poll(() => rows(page, 1))
      .toEqual(["Sela Frost | Request sent |  | ", `${PAYLOAD} | Request sent |  | `]);
    expect(await friends.getByRole("alert").count()).toBe(0);
    expect(await friends.locator(".friend-avatar").nth(3).textContent()).toBe("<");

    await friends.locator(".friend-row", { hasText: "Mira Vale" }).getByRole("button", { name: "Accept" }).click();
    await expect.poll(() => headings(page)).toEqual(["Friend requests — 1", "Sent requests", "Friends — 6"]);
    expect(await badge(page).textContent()).toBe("1");
    await friends.getByRole("button", { name: "Decline request" }).click();
    await friends.getByText("No incoming requests.").waitFor();
    expect(await headings(page)).toEqual(["Friend requests", "Sent requests", "Friends — 6"]);
    expect(await badge(page).count()).toBe(0);
    expect((await requests("POST", "/api/friends/requests/request-2/decline")).length).toBe(1);
    expect((await rows(page, 2)).at(-1)).toBe("Mira Vale | In Launcher |  | online");

    await expect
      .poll(
        async () =>
          (await flows.control.analytics()).events.map((e) => e.event.type).filter((t) => t.startsWith("FRIEND")),
        { timeout: 10_000 },
      )
      .toEqual(["FRIEND_REQUEST_SENT", "FRIEND_REQUEST_ACCEPTED"]);
    expect(await pwned(page)).toBeNull();
  });
});

describe("conversations", () => {
  const aria = "/api/friends/seed-aria/messages?limit=60";

  it("polls the open conversation every 5 s, sends the text as typed and shows markup as text", async () => {
    const page = await signedIn(true);
    const friends = await openFriends(page);
    // The first answer is held back: the view starts empty.
    await flows.control.scenario({ method: "GET", path: aria, delayMs: 600, once: true });
    // Paused before the conversation opens, so its 5 s poll counts from the page's stopped
    // time and not from however long the first answer takes to show on a loaded machine.
    await pauseSoon(page);
    await friends.getByRole("button", { name: /Aria Stormwind/ }).click();
    await page.clock.runFor(100); // the effect that loads and starts the poll runs after a paint
    await friends.getByText("No messages yet.").waitFor();
    await friends.locator(".bubble").first().waitFor();
    const polls = async () => (await requests("GET", aria)).length;
    expect(await polls()).toBe(1);
    expect(await friends.locator(".bubble").allTextContents()).toEqual([
      "Are you coming to the Ashen Coast raid tonight?",
      "Yes, once the patch has finished downloading.",
      "Great, we start at 20:00 by the ferry.",
      "Bring storm resist potions!",
    ]);
    expect(await friends.locator(".bubble-own").allTextContents()).toEqual([
      "Yes, once the patch has finished downloading.",
    ]);
    await flows.control.friendMessage("aria_storm", player.username, PAYLOAD);
    await page.clock.runFor(2_000);
    expect(await polls()).toBe(1);
    await page.clock.runFor(4_000);
    await expect.poll(polls).toBe(2);
    await expect.poll(() => friends.locator(".bubble").last().textContent()).toBe(PAYLOAD);
    expect(await friends.locator(".bubble img, .bubble script").count()).toBe(0);

    const field = friends.getByPlaceholder("Write a message");
    const send = friends.getByRole("button", { name: "Send message" });
    expect(await field.getAttribute("maxlength")).toBe("1000");
    await field.fill("    ");
    expect(await send.isDisabled()).toBe(true);
    await field.fill("  see you at the ferry  ");
    await send.click();
    await expect.poll(() => field.inputValue()).toBe("");
    expect((await requests("POST", "/api/friends/seed-aria/messages")).map((r) => r.body)).toEqual([
      { body: "  see you at the ferry  " },
    ]);
    expect(await friends.locator(".bubble-own").last().textContent()).toBe("  see you at the ferry  ");

    await page.clock.runFor(5_000);
    await expect.poll(polls).toBe(3);

    // Leaving the panel keeps the conversation; coming back polls at once. The closed
    // conversation polls no more.
    await page.getByRole("button", { name: "Notifications" }).click();
    await page.getByRole("button", { name: /^Friends/ }).click();
    await page.clock.runFor(100);
    await expect.poll(polls).toBe(4);
    expect(await friends.locator(".conversation-friend").textContent()).toContain("Aria Stormwind");
    await friends.getByRole("button", { name: "All friends" }).click();
    await page.clock.runFor(15_000);
    expect(await polls()).toBe(4);
    expect(await pwned(page)).toBeNull();
  });
});

describe("new-message notifications", () => {
  it.each([
    ["enabled", 1],
    ["disabled", 0],
  ] as const)(
    "with the preference %s and permission granted, a rise of unread messages shows %i",
    async (preference, shown) => {
      const page = await signedIn(true);
      await page.context().grantPermissions(["notifications"]);
      // Records what the page shows, keeping the engine's own permission state.
      await page.evaluate((stored) => {
        localStorage.setItem("veldrin.windows-notifications", stored);
        const Real = window.Notification;
        const shownList: unknown[] = [];
        function Recording(title: string, options: unknown) {
          shownList.push([title, options]);
        }
        Object.defineProperty(Recording, "permission", { get: () => Real.permission });
        Object.assign(window, { Notification: Recording, __shown: shownList });
      }, preference);
      const overviews = async () => (await requests("GET", "/api/friends")).length;
      await expect.poll(overviews).toBe(1);
      await pauseSoon(page);

      await flows.control.friendMessage("brann", player.username, "The vault opens in five minutes, Demo.");
      await page.clock.runFor(30_000);
      await expect.poll(overviews).toBe(2);
      // The API counts the request before the page has its answer: a shown note is waited for,
      // and only its absence is judged after a fixed pause.
      const notes = () => page.evaluate(() => (window as { __shown?: unknown[] }).__shown);
      if (shown) {
        await expect
          .poll(notes)
          .toEqual([
            ["New Veldrin message", { title: "New Veldrin message", body: "Open Veldrin Launcher to view it." }],
          ]);
      } else {
        await page.waitForTimeout(300);
        expect(await notes()).toEqual([]);
      }
      await page.clock.runFor(30_000);
      await expect.poll(overviews).toBe(3);
      expect((await notes())?.length).toBe(shown);
    },
  );
});
