import { afterEach, expect, it, vi } from "vitest";
import { browserTimers } from "../timers";
import { createQuitNoticeStore } from "./quit-notice-store";

afterEach(() => vi.useRealTimers());

it("clears the shown text 6 s after each notice, whatever is shown by then", () => {
  vi.useFakeTimers();
  const notice = createQuitNoticeStore(browserTimers);
  notice.getState().show("first");
  vi.advanceTimersByTime(4_000);
  notice.getState().show("second");
  expect(notice.getState().text).toBe("second");
  vi.advanceTimersByTime(1_999);
  expect(notice.getState().text).toBe("second");
  vi.advanceTimersByTime(1);
  expect(notice.getState().text).toBeNull();
  notice.getState().show("third");
  vi.advanceTimersByTime(4_000);
  expect(notice.getState().text).toBeNull(); // the second notice's timer, still running
});
