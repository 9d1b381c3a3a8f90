// All mutable state of the fixture lives here, so a reset is one call and new
// endpoint groups add their own collections beside these.
import { randomBytes } from "node:crypto";
import { hashPassword } from "./passwords.mjs";
import { DEMO_ACCOUNTS, SEED_NEWS } from "./seed.mjs";
import { seedContent } from "./admin-content.mjs";
import { seedFriendGraph } from "./friends-seed.mjs";

export const DEFAULT_ACCESS_TOKEN_TTL_MS = 15 * 60 * 1000;

// base64url of 32 random bytes: 43 characters of A-Z a-z 0-9 - _, which the
// native credential store accepts as is.
export const newToken = () => randomBytes(32).toString("base64url");

// Hashing is slow on purpose; the seeded accounts are hashed once per process.
let seededHashes;
const seededPasswordHashes = () =>
  (seededHashes ??= Promise.all(DEMO_ACCOUNTS.map((account) => hashPassword(account.password))));

const emptyAnalytics = () => ({ installs: [], events: [], heartbeats: [], batches: 0 });

// `game` is the release description published at start and after every reset.
export function createState({ now = Date.now, accessTokenTtlMs = DEFAULT_ACCESS_TOKEN_TTL_MS, game = null } = {}) {
  const state = {
    now,
    accessTokenTtlMs,
    accounts: [], // { user, password, optionalDiagnostics } in creation order
    sessions: new Map(), // access or refresh token -> session
    nextUserNumber: 1,
    news: [],
    scenarios: [],
    requests: [],
    game: null,
    analytics: emptyAnalytics(),
    signIns: [], // { userId, at }, for the administration figures
    adminContent: null, // what administrators publish, drafts included
    friends: seedFriendGraph(), // people, friendships, requests and messages

    async reset() {
      const hashes = await seededPasswordHashes();
      state.accounts = DEMO_ACCOUNTS.map(({ id, username, displayName, email, role }, index) => ({
        user: { id, username, displayName, email, avatarUrl: null, role },
        password: hashes[index],
        optionalDiagnostics: false,
      }));
      state.nextUserNumber = DEMO_ACCOUNTS.length + 1;
      state.sessions.clear();
      state.news = SEED_NEWS.map((article) => ({ ...article }));
      state.scenarios = [];
      state.requests = [];
      state.game = structuredClone(game);
      state.analytics = emptyAnalytics();
      state.signIns = [];
      state.adminContent = seedContent(state.news, state.game, state.now());
      state.friends = seedFriendGraph();
    },

    findAccount(predicate) {
      return state.accounts.find((account) => predicate(account.user)) ?? null;
    },

    addAccount({ username, email, displayName, password }) {
      const user = {
        id: `user-${state.nextUserNumber++}`,
        username,
        displayName,
        email,
        avatarUrl: null,
        role: "PLAYER",
      };
      const account = { user, password, optionalDiagnostics: false, registeredAt: state.now() };
      state.accounts.push(account);
      return account;
    },

    openSession(account) {
      const session = { account, accessToken: "", refreshToken: "", accessExpiresAt: 0 };
      state.signIns.push({ userId: account.user.id, at: state.now() });
      state.renewSession(session);
      return session;
    },

    // Both tokens are replaced; the old ones stop working at once.
    renewSession(session) {
      state.sessions.delete(session.accessToken);
      state.sessions.delete(session.refreshToken);
      session.accessToken = newToken();
      session.refreshToken = newToken();
      session.accessExpiresAt = state.now() + state.accessTokenTtlMs;
      state.sessions.set(session.accessToken, session);
      state.sessions.set(session.refreshToken, session);
    },

    closeSession(session) {
      state.sessions.delete(session.accessToken);
      state.sessions.delete(session.refreshToken);
    },

    sessionForAccessToken(token) {
      const session = state.sessions.get(token);
      if (!session || session.accessToken !== token) return null;
      return state.now() < session.accessExpiresAt ? session : null;
    },

    sessionForRefreshToken(token) {
      const session = state.sessions.get(token);
      return session && session.refreshToken === token ? session : null;
    },

    expireAccessTokens() {
      const moment = state.now();
      for (const session of state.sessions.values()) {
        session.accessExpiresAt = Math.min(session.accessExpiresAt, moment);
      }
    },
  };
  return state;
}
