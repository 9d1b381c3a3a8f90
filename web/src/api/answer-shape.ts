// The checks a web-API answer passes where it enters the page, so that past this line its
// types are true: a name that is a number, or a list that is not one, is the request's failure
// and never a throw inside a view. Only the fields the page reads are checked; others pass.
import { ApiError } from "./api-error";
import { SERVICE_UNAVAILABLE } from "./web-api-client";

export type Check = (value: unknown) => boolean;

export const isText: Check = (value) => typeof value === "string";
export const isNumber: Check = (value) => typeof value === "number" && Number.isFinite(value);
export const isFlag: Check = (value) => typeof value === "boolean";
export const isId: Check = (value) => isText(value) || isNumber(value);

export const orNull =
  (check: Check): Check =>
  (value) =>
    value === null || check(value);

export const orAbsent =
  (check: Check): Check =>
  (value) =>
    value === undefined || value === null || check(value);

export const listOf =
  (check: Check): Check =>
  (value) =>
    Array.isArray(value) && value.every(check);

// An object (not a list) whose named fields each pass their check.
export const record =
  (fields: Record<string, Check>): Check =>
  (value) =>
    typeof value === "object" &&
    value !== null &&
    !Array.isArray(value) &&
    Object.entries(fields).every(([name, check]) => check((value as Record<string, unknown>)[name]));

// The answer as the caller's type, or the failure every broken answer gets: status 502 with
// the service's own unavailable sentence.
export function answerAs<T>(data: unknown, check: Check): T {
  if (!check(data)) throw new ApiError(502, SERVICE_UNAVAILABLE);
  return data as T;
}
