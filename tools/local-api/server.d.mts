// Types of the local web API's entry module, for the page's TypeScript tests.
export interface DemoAccount {
  readonly id: string;
  readonly username: string;
  readonly displayName: string;
  readonly email: string;
  readonly password: string;
  readonly role: "PLAYER" | "ADMIN";
}

export const DEMO_ACCOUNTS: readonly DemoAccount[];
export const SEED_NEWS: readonly Record<string, unknown>[];
export const PAGE_ORIGIN: string;

export interface RemoteGameVersion {
  version: string;
  downloadUrl: string;
  size: number;
  sha256: string;
  executable: string;
}

export interface LocalApi {
  port: number;
  origin: string;
  close(): Promise<void>;
}

export function startLocalApi(options?: {
  port?: number;
  allowedOrigins?: string[];
  accessTokenTtlMs?: number;
  now?: () => number;
  stateFile?: string;
  game?: RemoteGameVersion | null;
}): Promise<LocalApi>;
