// Reads a page store from a view and draws the view again when the selected part changes.
// A selector that builds a new object each time passes `shallowEqual`, so the view is drawn
// again only when one of the fields it shows changed.
import { useEffect, useRef, useState } from "preact/hooks";
import type { StoreApi } from "zustand/vanilla";

export function shallowEqual<T>(a: T, b: T): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  const keys = Object.keys(a) as (keyof T)[];
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => Object.prototype.hasOwnProperty.call(b, key) && Object.is(a[key], b[key]));
}

export function useStore<S, T>(
  store: StoreApi<S>,
  select: (state: S) => T,
  equal: (a: T, b: T) => boolean = Object.is,
): T {
  // The selector may change between draws (a prop it reads did): each draw reads with its own,
  // and the subscription, made once, looks up the latest one.
  const latest = useRef({ select, equal });
  latest.current = { select, equal };
  const shown = useRef<{ value: T } | null>(null);
  const next = select(store.getState());
  const value = shown.current !== null && equal(shown.current.value, next) ? shown.current.value : next;
  shown.current = { value };
  const [, redraw] = useState(0);
  useEffect(() => {
    const take = (state: S) => {
      const { select, equal } = latest.current;
      if (!equal(shown.current!.value, select(state))) redraw((count) => count + 1);
    };
    take(store.getState());
    return store.subscribe(take);
  }, [store]);
  return value;
}
