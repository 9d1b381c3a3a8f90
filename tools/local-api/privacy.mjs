// The account's optional-diagnostics preference: off until the user turns it on.
import { HttpError } from "./http.mjs";

export const PRIVACY_MESSAGES = {
  enabledInvalid: 'The setting "enabled" must be true or false.',
};

const PATH = "/api/account/privacy/optional-diagnostics";

const read = ({ session }) => ({ data: { enabled: session.account.optionalDiagnostics } });

function write({ body, session }) {
  if (typeof body.enabled !== "boolean") throw new HttpError(400, PRIVACY_MESSAGES.enabledInvalid);
  session.account.optionalDiagnostics = body.enabled;
  return { data: { enabled: body.enabled } };
}

export const privacyRoutes = [
  { method: "GET", path: PATH, signed: true, handler: read },
  { method: "PUT", path: PATH, body: true, signed: true, handler: write },
];
