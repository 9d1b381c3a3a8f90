// The saved sign-in: only the refresh token, and only in the system's credential store
// through the native side. A plain browser has no safe place for it, so nothing is saved there.
import type { Bridge } from "./bridge";

export interface StoredAuthSession {
  refreshToken: string;
}

export interface SecureSessionStorage {
  read(): Promise<StoredAuthSession | null>;
  write(refreshToken: string): Promise<void>;
  clear(): Promise<void>;
}

export const SECURE_STORAGE_UNAVAILABLE = "Secure native storage is unavailable";

export function createSecureSessionStorage(bridge: Bridge): SecureSessionStorage {
  return {
    read: async () => {
      if (!bridge.isDesktop()) return null;
      return (await bridge.invoke<StoredAuthSession | null>("read_auth_session")) ?? null;
    },
    write: async (refreshToken) => {
      if (!bridge.isDesktop()) throw new Error(SECURE_STORAGE_UNAVAILABLE);
      await bridge.invoke("store_auth_session", { session: { refreshToken } });
    },
    clear: async () => {
      if (!bridge.isDesktop()) return;
      await bridge.invoke("clear_auth_session");
    },
  };
}
