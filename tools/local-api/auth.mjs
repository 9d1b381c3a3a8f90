// Account endpoints: sign-in, registration, renewal and sign-out.
import { HttpError, isNonBlankText } from "./http.mjs";
import { hashPassword, verifyPassword } from "./passwords.mjs";

export const AUTH_MESSAGES = {
  missingToken: "Sign in to continue: this request needs an access token.",
  invalidToken: "Your access token is invalid or has expired. Please sign in again.",
  missingCredentials: "Enter your username or email and your password.",
  wrongCredentials: "The username, email or password is incorrect.",
  usernameRequired: "A username is required.",
  emailRequired: "An email address is required.",
  displayNameRequired: "A display name is required.",
  passwordRequired: "A password is required.",
  passwordTooShort: "The password must be at least 12 characters long.",
  termsRequired: "You must accept the Terms of Service and Privacy Policy to create an account.",
  emailInvalid: "The email address is not valid.",
  usernameTaken: "This username is already taken.",
  emailTaken: "An account with this email address already exists.",
  refreshTokenRequired: "A refresh token is required.",
  refreshTokenInvalid: "Your session has expired. Please sign in again.",
};

const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const MIN_PASSWORD_LENGTH = 12;

// The session behind "Authorization: Bearer <token>", or a 401.
export function authenticate(state, headers) {
  const header = headers.authorization;
  if (header === undefined || header === "") throw new HttpError(401, AUTH_MESSAGES.missingToken);
  const match = /^Bearer ([A-Za-z0-9_-]+)$/i.exec(header);
  const session = match ? state.sessionForAccessToken(match[1]) : null;
  if (!session) throw new HttpError(401, AUTH_MESSAGES.invalidToken);
  return session;
}

export const publicUser = (account) => ({ ...account.user });

const authResult = (session) => ({
  user: publicUser(session.account),
  session: { accessToken: session.accessToken, refreshToken: session.refreshToken },
});

async function login({ state, body }) {
  const { identifier, password } = body;
  if (!isNonBlankText(identifier) || typeof password !== "string" || password === "") {
    throw new HttpError(400, AUTH_MESSAGES.missingCredentials);
  }
  // Exact as sent: the page does not trim, and neither does the service.
  const account = state.findAccount((user) => user.username === identifier || user.email === identifier);
  if (!account || !(await verifyPassword(account.password, password))) {
    throw new HttpError(401, AUTH_MESSAGES.wrongCredentials);
  }
  return { data: authResult(state.openSession(account)) };
}

function registrationError({ username, email, displayName, password, termsAccepted }) {
  if (!isNonBlankText(username)) return AUTH_MESSAGES.usernameRequired;
  if (!isNonBlankText(email)) return AUTH_MESSAGES.emailRequired;
  if (!isNonBlankText(displayName)) return AUTH_MESSAGES.displayNameRequired;
  if (typeof password !== "string" || password === "") return AUTH_MESSAGES.passwordRequired;
  if (password.length < MIN_PASSWORD_LENGTH) return AUTH_MESSAGES.passwordTooShort;
  if (termsAccepted !== true) return AUTH_MESSAGES.termsRequired;
  if (!EMAIL_PATTERN.test(email)) return AUTH_MESSAGES.emailInvalid;
  return null;
}

async function register({ state, body }) {
  const message = registrationError(body);
  if (message) throw new HttpError(400, message);
  const { username, email, displayName, password } = body;
  const hash = await hashPassword(password);
  // Checked after the hashing wait, so two concurrent sign-ups cannot both win.
  if (state.findAccount((user) => user.username === username)) {
    throw new HttpError(409, AUTH_MESSAGES.usernameTaken);
  }
  if (state.findAccount((user) => user.email === email)) {
    throw new HttpError(409, AUTH_MESSAGES.emailTaken);
  }
  const account = state.addAccount({ username, email, displayName, password: hash });
  return { status: 201, data: authResult(state.openSession(account)) };
}

function refresh({ state, body }) {
  const { refreshToken } = body;
  if (!isNonBlankText(refreshToken)) throw new HttpError(400, AUTH_MESSAGES.refreshTokenRequired);
  const session = state.sessionForRefreshToken(refreshToken);
  if (!session) throw new HttpError(401, AUTH_MESSAGES.refreshTokenInvalid);
  state.renewSession(session);
  return { data: authResult(session) };
}

function logout({ state, session }) {
  state.closeSession(session);
  return { data: null };
}

export const authRoutes = [
  { method: "POST", path: "/api/auth/login", body: true, handler: login },
  { method: "POST", path: "/api/auth/register", body: true, handler: register },
  { method: "POST", path: "/api/auth/refresh", body: true, handler: refresh },
  { method: "POST", path: "/api/auth/logout", body: true, signed: true, handler: logout },
];
