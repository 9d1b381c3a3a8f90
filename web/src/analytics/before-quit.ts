// The launcher's last call into the page before it ends, at every quit: the host calls this
// window function and waits at most a second for its promise.
export const BEFORE_QUIT_FUNCTION = "__VELDRIN_BEFORE_QUIT__";

type Target = Record<string, unknown>;

// Registers the task for the quit; the returned function removes it while it is still this one.
export function onBeforeQuit(task: () => Promise<void>, target = globalThis as unknown as Target): () => void {
  target[BEFORE_QUIT_FUNCTION] = task;
  return () => {
    if (target[BEFORE_QUIT_FUNCTION] === task) delete target[BEFORE_QUIT_FUNCTION];
  };
}
