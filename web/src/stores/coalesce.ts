// Passes values on at most once per interval, always the newest one; a value the caller marks
// as urgent passes at once and drops whatever was waiting, so it is never overwritten by an
// older one. The interval is a quiet time started by each pass, kept by the store's own timers.
import type { Timers } from "../timers";

export function coalesce<T>(
  apply: (value: T) => void,
  intervalMs: number,
  urgent: (value: T) => boolean,
  timers: Timers,
) {
  let waiting: { value: T } | null = null;
  let quiet: unknown = null;

  const pass = (value: T) => {
    if (quiet !== null) timers.clearTimeout(quiet);
    quiet = timers.setTimeout(quietEnds, intervalMs);
    apply(value);
  };
  const quietEnds = () => {
    quiet = null;
    if (waiting === null) return;
    const { value } = waiting;
    waiting = null;
    pass(value);
  };

  return (value: T) => {
    if (urgent(value) || quiet === null) {
      waiting = null;
      pass(value);
      return;
    }
    waiting = { value };
  };
}
