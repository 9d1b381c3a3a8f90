// Answers in the web API's envelope, and the request body reader.

export class HttpError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

export const MESSAGES = {
  notFound: "This endpoint does not exist.",
  methodNotAllowed: "This method is not allowed for this endpoint.",
  invalidJson: "The request body is not valid JSON.",
  notAnObject: "The request body must be a JSON object.",
  tooLarge: "The request body is too large.",
  internal: "The local web API could not handle this request.",
};

const MAX_BODY_BYTES = 1024 * 1024;

export function sendJson(res, status, payload, headers = {}) {
  if (res.headersSent || res.destroyed) return;
  const text = JSON.stringify(payload);
  res.writeHead(status, {
    "Content-Type": "application/json; charset=utf-8",
    "Content-Length": Buffer.byteLength(text),
    "Cache-Control": "no-store",
    ...headers,
  });
  res.end(text);
}

export const success = (res, status, data, headers) =>
  sendJson(res, status, { success: true, data }, headers);

export const failure = (res, status, message, headers) =>
  sendJson(res, status, { success: false, error: { message } }, headers);

// Reads the whole body as text; an oversized body is drained, not kept, so the
// client still gets a proper 413 instead of a reset connection.
export function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on("data", (chunk) => {
      size += chunk.length;
      if (size <= MAX_BODY_BYTES) chunks.push(chunk);
    });
    req.on("end", () => {
      if (size > MAX_BODY_BYTES) resolve({ text: "", tooLarge: true });
      else resolve({ text: Buffer.concat(chunks).toString("utf8"), tooLarge: false });
    });
    req.on("error", reject);
  });
}

// Parsed JSON, or undefined when the text is not JSON.
export function tryParseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

// The JSON object a handler works on; an empty body counts as {}.
export function bodyObject(text) {
  if (text.trim() === "") return {};
  const value = tryParseJson(text);
  if (value === undefined) throw new HttpError(400, MESSAGES.invalidJson);
  if (value === null || typeof value !== "object" || Array.isArray(value)) {
    throw new HttpError(400, MESSAGES.notAnObject);
  }
  return value;
}

export const isNonBlankText = (value) => typeof value === "string" && value.trim() !== "";
