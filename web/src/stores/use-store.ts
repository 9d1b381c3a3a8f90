// Reads a page store from a view and draws the view again when the selected part changes.
import { useEffect, useState } from "preact/hooks";
import type { StoreApi } from "zustand/vanilla";

export function useStore<S, T>(store: StoreApi<S>, select: (state: S) => T): T {
  const [selected, setSelected] = useState(() => select(store.getState()));
  useEffect(() => {
    setSelected(select(store.getState()));
    return store.subscribe((state) => setSelected(select(state)));
  }, [store]);
  return selected;
}
