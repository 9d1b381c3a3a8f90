// The checks a web-API answer passes where it enters the page, so that past this line its
// types are true: a name that is a number, or a list that is not one, is the request's failure
// and never a throw inside a view. Only the fields the page reads are checked; others pass.
// Each check is a type guard and each answer's type is derived from its check (`Checked`),
// so a field cannot be added to the one without the other.
import { ApiError } from "./api-error";
import { SERVICE_UNAVAILABLE } from "./web-api-client";

export type Check<T> = (value: unknown) => value is T;
export type Checked<C> = C extends Check<infer T> ? T : never;

export const isText: Check<string> = (value): value is string => typeof value === "string";
export const isNumber: Check<number> = (value): value is number => typeof value === "number" && Number.isFinite(value);
export const isFlag: Check<boolean> = (value): value is boolean => typeof value === "boolean";
export const isId: Check<string | number> = (value): value is string | number => isText(value) || isNumber(value);

export const orNull =
  <T>(check: Check<T>): Check<T | null> =>
  (value): value is T | null =>
    value === null || check(value);

export const orAbsent =
  <T>(check: Check<T>): Check<T | null | undefined> =>
  (value): value is T | null | undefined =>
    value === undefined || value === null || check(value);

export const listOf =
  <T>(check: Check<T>): Check<T[]> =>
  (value): value is T[] =>
    Array.isArray(value) && value.every(check);

type Fields = Record<string, Check<unknown>>;
type RecordOf<F extends Fields> = { [K in keyof F]: Checked<F[K]> };

// An object (not a list) whose named fields each pass their check.
export const record =
  <F extends Fields>(fields: F): Check<RecordOf<F>> =>
  (value): value is RecordOf<F> =>
    typeof value === "object" &&
    value !== null &&
    !Array.isArray(value) &&
    Object.entries(fields).every(([name, check]) => check((value as Record<string, unknown>)[name]));

// The same check for each of the names given: a record of numbers, say.
export const each = <const K extends string, T>(names: readonly K[], check: Check<T>): Record<K, Check<T>> =>
  Object.fromEntries(names.map((name) => [name, check])) as Record<K, Check<T>>;

// The answer as its check's type, or the failure every broken answer gets: status 502 with
// the service's own unavailable sentence.
export function answerAs<T>(data: unknown, check: Check<T>): T {
  if (!check(data)) throw new ApiError(502, SERVICE_UNAVAILABLE);
  return data;
}
