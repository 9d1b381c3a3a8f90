// A store that lives exactly as long as the view that made it: made on the view's first draw
// and kept through every redraw, so a redraw never starts the view's state afresh. The
// services it is made from come from the composition root and do not change.
import { useState } from "preact/hooks";
import type { PageStore } from "./page-store";

export function useViewStore<S>(create: () => PageStore<S>): PageStore<S> {
  const [store] = useState(create);
  return store;
}
