// Passes values on at most once per interval, always the newest one; a value the caller marks
// as urgent passes at once and drops whatever was waiting, so it is never overwritten by an
// older one.
export function coalesce<T>(apply: (value: T) => void, intervalMs: number, urgent: (value: T) => boolean) {
  let last = Number.NEGATIVE_INFINITY;
  let waiting: { value: T } | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const pass = (value: T) => {
    last = Date.now();
    apply(value);
  };
  const flush = () => {
    timer = null;
    if (waiting === null) return;
    const { value } = waiting;
    waiting = null;
    pass(value);
  };

  return (value: T) => {
    if (urgent(value)) {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      waiting = null;
      pass(value);
      return;
    }
    const due = last + intervalMs - Date.now();
    if (due <= 0 && timer === null) {
      pass(value);
      return;
    }
    waiting = { value };
    timer ??= setTimeout(flush, Math.max(0, due));
  };
}
