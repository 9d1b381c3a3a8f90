// The page's signed-in state. The access token lives only here, in memory; the refresh token
// is never part of this state and goes only to the credential store.
import type {
  AccountApi,
  AccountUser,
  AuthResult,
  ProfileChange,
  RegistrationForm,
  SignInForm,
} from "../api/account-api";
import { ApiError, messageOf } from "../api/api-error";
import { NO_ANSWER } from "../api/web-api-client";
import type { SecureSessionStorage } from "../desktop/secure-session-storage";
import { createPageStore, type PageStore } from "../stores/page-store";
import { withTimeout, type Timers } from "../timers";

export type SessionStatus = "booting" | "restoring" | "anonymous" | "authenticated" | "unavailable";

export interface SessionState {
  status: SessionStatus;
  user: AccountUser | null;
  accessToken: string | null;
  error: string | null;
  isSubmitting: boolean;
  initialize(): Promise<void>;
  login(form: SignInForm): Promise<boolean>;
  register(form: RegistrationForm): Promise<boolean>;
  logout(): Promise<void>;
  updateProfile(change: ProfileChange): Promise<boolean>;
}

export const SESSION_EXPIRED = "Your saved session has expired. Please sign in again.";
export const SESSION_SERVICE_UNREACHABLE =
  "Veldrin Services could not be reached. Your saved session is kept for the next start.";
export const UNABLE_TO_SIGN_IN = "Unable to sign in.";
export const UNABLE_TO_REGISTER = "Unable to create account.";
export const UNABLE_TO_UPDATE_PROFILE = "Unable to update your profile.";

// A sign-out that hangs must not keep the user signed in on this machine.
export const SIGN_OUT_WAIT_MS = 5_000;

export interface SessionStoreDeps {
  api: AccountApi;
  storage: SecureSessionStorage;
  configured: boolean;
  notConfiguredError: string;
  timers: Timers;
  // Runs before the sign-out request, which ends the API's session (the analytics' last
  // batches); it bounds its own wait.
  beforeSignOut?: () => Promise<void>;
}

const ignore = () => undefined;

// An error answer of the API about the token itself (4xx), as opposed to no answer or a fault
// on the service's side.
function isRefusal(error: unknown): boolean {
  return error instanceof ApiError && error.status >= 400 && error.status <= 499;
}

// No answer (a timed-out fetch included) or the service failing: the token may still be good.
function isUnanswered(error: unknown): boolean {
  return error instanceof ApiError && (error.status === NO_ANSWER || error.status >= 500);
}

export function createSessionStore(deps: SessionStoreDeps): PageStore<SessionState> {
  const { api, storage, timers } = deps;
  return createPageStore<SessionState>((update, read) => {
    const signedIn = (result: AuthResult) =>
      update({
        status: "authenticated",
        user: result.user,
        accessToken: result.session.accessToken,
        error: null,
        isSubmitting: false,
      });

    return {
      status: "booting",
      user: null,
      accessToken: null,
      error: null,
      isSubmitting: false,

      initialize: async () => {
        if (read().status !== "booting") return;
        if (!deps.configured) {
          update({ status: "unavailable", isSubmitting: false, error: deps.notConfiguredError });
          return;
        }
        update({ status: "restoring", error: null });
        try {
          const saved = await storage.read();
          if (saved === null) {
            update({ status: "anonymous" });
            return;
          }
          const result = await api.refresh(saved.refreshToken);
          // Without a saved renewal the account stays signed in for this page's life only.
          await storage.write(result.session.refreshToken).catch(ignore);
          signedIn(result);
        } catch (error) {
          // Only the API's own refusal ends the saved session; without an answer it is kept
          // for the next start.
          if (isRefusal(error)) await storage.clear().catch(ignore);
          update({
            status: "anonymous",
            user: null,
            accessToken: null,
            isSubmitting: false,
            error: isUnanswered(error) ? SESSION_SERVICE_UNREACHABLE : SESSION_EXPIRED,
          });
        }
      },

      login: async (form) => {
        update({ isSubmitting: true, error: null });
        let result: AuthResult;
        try {
          result = await api.login(form);
        } catch (error) {
          update({ status: "anonymous", isSubmitting: false, error: messageOf(error, UNABLE_TO_SIGN_IN) });
          return false;
        }
        if (form.rememberMe) await storage.write(result.session.refreshToken).catch(ignore);
        else await storage.clear().catch(ignore);
        signedIn(result);
        return true;
      },

      register: async (form) => {
        update({ isSubmitting: true, error: null });
        try {
          signedIn(await api.register(form));
          return true;
        } catch (error) {
          update({ status: "anonymous", isSubmitting: false, error: messageOf(error, UNABLE_TO_REGISTER) });
          return false;
        }
      },

      logout: async () => {
        const token = read().accessToken;
        if (token !== null) {
          await deps.beforeSignOut?.().catch(ignore);
          await withTimeout(api.logout(token), SIGN_OUT_WAIT_MS, timers).catch(ignore);
        }
        await storage.clear().catch(ignore);
        update({ status: "anonymous", user: null, accessToken: null, error: null, isSubmitting: false });
      },

      updateProfile: async (change) => {
        const token = read().accessToken;
        if (token === null) return false;
        update({ isSubmitting: true, error: null });
        try {
          const { user } = await api.updateProfile(token, change);
          update({ user, isSubmitting: false });
          return true;
        } catch (error) {
          update({ isSubmitting: false, error: messageOf(error, UNABLE_TO_UPDATE_PROFILE) });
          return false;
        }
      },
    };
  });
}
