// Draws one element through the class names of an entering or leaving CSS transition:
// `<name>-enter`, then `<name>-enter <name>-enter-active` from the next frame for `duration`
// ms, then `<name>-enter-done`. The same with `exit`, after which the element is removed, and
// with `appear` for an element shown from the start (straight `<name>-appear-done` unless
// `appear` is set).
import { cloneElement, type VNode } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

type Motion = "appear" | "enter" | "exit";
type Step = "start" | "active" | "done";
interface Phase {
  motion: Motion;
  step: Step;
}

export interface CssTransitionProps {
  in: boolean;
  duration: number;
  classNames: string;
  appear?: boolean;
  onExited?: () => void;
  children: VNode<{ class?: string }>;
}

export function CssTransition({
  in: shown,
  duration,
  classNames,
  appear = false,
  onExited,
  children,
}: CssTransitionProps) {
  const [phase, setPhase] = useState<Phase>(() => ({
    motion: shown ? "appear" : "exit",
    step: shown && appear ? "start" : "done",
  }));
  const mounted = useRef(phase);

  useLayoutEffect(() => {
    setPhase((current) => {
      const leaving = current.motion === "exit";
      if (shown && leaving) return { motion: "enter", step: "start" };
      if (!shown && !leaving) return { motion: "exit", step: "start" };
      return current;
    });
  }, [shown]);

  useEffect(() => {
    // A step moves on only from the phase that asked for it. Preact runs effect cleanups a
    // frame late, so the frame or timer of a phase that a change of `in` has replaced can still
    // fire; let through, it would finish the abandoned movement and leave the element shown
    // (or removed) against `in` for good.
    const advance = (step: Step) =>
      setPhase((current) => (current === phase ? { motion: phase.motion, step } : current));
    if (phase.step === "start") {
      const frame = requestAnimationFrame(() => advance("active"));
      return () => cancelAnimationFrame(frame);
    }
    if (phase.step === "active") {
      const timer = setTimeout(() => advance("done"), duration);
      return () => clearTimeout(timer);
    }
    // Not for an element hidden from the start: it never left.
    if (phase.motion === "exit" && phase !== mounted.current) onExited?.();
    return undefined;
  }, [phase]);

  if (phase.motion === "exit" && phase.step === "done") return null;
  const name = `${classNames}-${phase.motion}`;
  const moving = phase.step === "start" ? name : phase.step === "active" ? `${name} ${name}-active` : `${name}-done`;
  const own = children.props.class;
  return cloneElement(children, { class: own ? `${own} ${moving}` : moving });
}
