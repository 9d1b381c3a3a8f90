// The demo keeps its accounts (with their privacy preference) and sign-in sessions in a file
// between runs, so that a launcher restarted later still renews the session it saved. Tests
// run without a file.
import { chmodSync, existsSync, readFileSync, renameSync, writeFileSync } from "node:fs";

const VERSION = 1;

function toJson(state) {
  const sessions = new Set(state.sessions.values());
  return {
    version: VERSION,
    nextUserNumber: state.nextUserNumber,
    accounts: state.accounts.map(({ user, password, optionalDiagnostics }) => ({
      user,
      salt: password.salt.toString("base64"),
      hash: password.hash.toString("base64"),
      optionalDiagnostics,
    })),
    sessions: [...sessions].map((session) => ({
      userId: session.account.user.id,
      accessToken: session.accessToken,
      refreshToken: session.refreshToken,
      accessExpiresAt: session.accessExpiresAt,
    })),
  };
}

// Gives false when the file is absent or not ours (the seeded state then stays).
export function loadState(state, file) {
  if (!existsSync(file)) return false;
  let data;
  try {
    data = JSON.parse(readFileSync(file, "utf8"));
  } catch {
    return false;
  }
  if (data?.version !== VERSION || !Array.isArray(data.accounts) || !Array.isArray(data.sessions)) return false;
  state.accounts = data.accounts.map(({ user, salt, hash, optionalDiagnostics }) => ({
    user,
    password: { salt: Buffer.from(salt, "base64"), hash: Buffer.from(hash, "base64") },
    optionalDiagnostics: optionalDiagnostics === true, // absent in files of older runs
  }));
  state.nextUserNumber = data.nextUserNumber;
  state.sessions.clear();
  for (const saved of data.sessions) {
    const account = state.findAccount((user) => user.id === saved.userId);
    if (!account) continue;
    const session = { account, ...saved };
    delete session.userId;
    state.sessions.set(session.accessToken, session);
    state.sessions.set(session.refreshToken, session);
  }
  return true;
}

// Written whole under a temporary name, then renamed, so a stop mid-write loses nothing.
export function saveState(state, file) {
  const temporary = `${file}.${process.pid}.tmp`;
  writeFileSync(temporary, JSON.stringify(toJson(state)), { mode: 0o600 });
  chmodSync(temporary, 0o600);
  renameSync(temporary, file);
}
