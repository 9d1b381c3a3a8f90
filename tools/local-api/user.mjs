// The signed-in account's own record.
import { HttpError, isNonBlankText } from "./http.mjs";
import { AUTH_MESSAGES, publicUser } from "./auth.mjs";

export const USER_MESSAGES = {
  avatarUrlInvalid: "The avatar address must be text or null.",
};

function updateProfile({ body, session }) {
  const { displayName, avatarUrl } = body;
  if (!isNonBlankText(displayName)) throw new HttpError(400, AUTH_MESSAGES.displayNameRequired);
  if (avatarUrl !== undefined && avatarUrl !== null && typeof avatarUrl !== "string") {
    throw new HttpError(400, USER_MESSAGES.avatarUrlInvalid);
  }
  const user = session.account.user;
  user.displayName = displayName;
  if (avatarUrl !== undefined) user.avatarUrl = avatarUrl;
  return { data: { user: publicUser(session.account) } };
}

const me = ({ session }) => ({ data: { user: publicUser(session.account) } });

export const userRoutes = [
  { method: "PATCH", path: "/api/user/profile", body: true, signed: true, handler: updateProfile },
  { method: "GET", path: "/api/user/me", signed: true, handler: me },
];
