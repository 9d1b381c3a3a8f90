// The checklist gives way to the sign-in form within a frame or two of the switch: the switch
// already waits its fixed time, so nothing may fade on top of it.
import { describe, expect, it } from "vitest";
import { usePageFlows } from "./support/page-flows";

const flows = usePageFlows("startup-leave");

declare global {
  interface Window {
    __leave?: { frames: number; left?: number; form?: number };
  }
}

describe("the start-up screen's leave", () => {
  it("the sign-in form follows the checklist's first change after 6/6 within two frames", async () => {
    const page = await flows.open();
    await page.evaluate(() => {
      const leave: NonNullable<Window["__leave"]> = { frames: 0 };
      window.__leave = leave;
      const tick = () => {
        leave.frames += 1;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      const screen = () => document.querySelector(".startup-screen");
      const done = () => document.querySelector('[data-testid="startup-counter"]')?.textContent === "6/6";
      // The checklist as it stood when the last check answered; its first change after that
      // (a class or its removal) is where the leave begins.
      let watched = screen();
      let classes = watched?.className ?? "";
      let answered = done();
      new MutationObserver(() => {
        const now = screen();
        if (!answered) {
          watched = now;
          classes = now?.className ?? "";
          answered = done();
        } else if (leave.left === undefined && (now !== watched || now?.className !== classes)) {
          leave.left = leave.frames;
        }
        if (leave.form === undefined && document.querySelector("h1")?.textContent?.includes("Welcome back."))
          leave.form = leave.frames;
      }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    await page.getByRole("heading", { name: "Welcome back." }).waitFor();
    const leave = await page.evaluate(() => window.__leave!);
    expect(leave.left).toBeDefined();
    expect(leave.form).toBeDefined();
    expect(leave.form! - leave.left!).toBeLessThanOrEqual(2);
    expect(flows.problems()).toEqual([]);
  });
});
