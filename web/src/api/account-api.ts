// The account endpoints of the web API. Bodies keep the web API's key order.
import { answerAs, isText, orAbsent, record, type Checked } from "./answer-shape";
import { bearer, type WebApiClient } from "./web-api-client";

const isAccountUser = record({
  id: isText,
  username: isText,
  displayName: isText,
  avatarUrl: orAbsent(isText),
  role: isText,
});
export type AccountUser = Checked<typeof isAccountUser>;

// A success without a usable account (a 204, or a name that is a number) is no sign-in.
const isAuthResult = record({
  user: isAccountUser,
  session: record({ accessToken: isText, refreshToken: isText }),
});
export type AuthResult = Checked<typeof isAuthResult>;

export interface SignInForm {
  identifier: string;
  password: string;
  rememberMe: boolean;
}

export interface RegistrationForm {
  username: string;
  email: string;
  displayName: string;
  password: string;
  termsAccepted: boolean;
}

export interface ProfileChange {
  displayName: string;
  avatarUrl: string | null;
}

export interface AccountApi {
  health(): Promise<unknown>;
  login(form: SignInForm): Promise<AuthResult>;
  register(form: RegistrationForm): Promise<AuthResult>;
  refresh(refreshToken: string): Promise<AuthResult>;
  logout(accessToken: string): Promise<unknown>;
  updateProfile(accessToken: string, change: ProfileChange): Promise<{ user: AccountUser }>;
}

export interface ClientIdentity {
  launcherVersion: string;
  platform: string;
}

const authResult = (data: unknown) => answerAs(data, isAuthResult);

export function createAccountApi(client: WebApiClient, identity: ClientIdentity): AccountApi {
  const { launcherVersion, platform } = identity;
  return {
    health: () => client.get("/api/health"),
    login: async ({ identifier, password, rememberMe }) =>
      authResult(
        await client.post("/api/auth/login", {
          identifier,
          password,
          rememberMe,
          launcherVersion,
          platform,
        }),
      ),
    register: async ({ username, email, displayName, password, termsAccepted }) =>
      authResult(
        await client.post("/api/auth/register", {
          username,
          email,
          displayName,
          password,
          termsAccepted,
          launcherVersion,
          platform,
        }),
      ),
    refresh: async (refreshToken) =>
      authResult(await client.post("/api/auth/refresh", { refreshToken, launcherVersion, platform })),
    logout: (accessToken) => client.post("/api/auth/logout", { launcherVersion, platform }, bearer(accessToken)),
    updateProfile: async (accessToken, { displayName, avatarUrl }) =>
      answerAs(
        await client.patch("/api/user/profile", { displayName, avatarUrl }, bearer(accessToken)),
        record({ user: isAccountUser }),
      ),
  };
}
