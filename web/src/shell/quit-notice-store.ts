// The text of the last refused quit. Each notice clears the shown text 6 s after it arrived,
// whatever is shown by then; later notices neither cancel nor restart earlier timers.
import { createPageStore, type PageStore } from "../stores/page-store";
import type { Timers } from "../timers";

export const QUIT_NOTICE_MS = 6_000;

export interface QuitNoticeState {
  text: string | null;
  show(text: string): void;
}

export function createQuitNoticeStore(timers: Timers): PageStore<QuitNoticeState> {
  return createPageStore<QuitNoticeState>((update) => ({
    text: null,
    show: (text) => {
      update({ text });
      timers.setTimeout(() => update({ text: null }), QUIT_NOTICE_MS);
    },
  }));
}
