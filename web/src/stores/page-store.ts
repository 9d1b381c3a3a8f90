// The page's store convention: one observable state object per store, living as long as the
// page. An update names the fields it replaces and keeps the rest.
import { createStore, type StoreApi } from "zustand/vanilla";

export type PageStore<S> = StoreApi<S>;
export type Update<S> = (fields: Partial<S>) => void;

export function createPageStore<S extends object>(define: (update: Update<S>, read: () => S) => S): PageStore<S> {
  return createStore<S>()((set, get) => define((fields) => set(fields), get));
}
