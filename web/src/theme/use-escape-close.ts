import { useEffect, useLayoutEffect, useRef } from "preact/hooks";

// While `open`, Escape calls `close`; once closed, focus goes back to the element that had it
// when the surface opened (the button that opened it), if that is still on the page.
export function useEscapeClose(open: boolean, close: () => void): void {
  // Read at the key press: an effect that listened only while open would start after the
  // next paint and miss an Escape pressed as the surface appears.
  const current = useRef({ open, close });
  current.current = { open, close };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || !current.current.open) return;
      event.preventDefault();
      current.current.close();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);

  const opener = useRef<Element | null>(null);
  const wasOpen = useRef(false);
  useLayoutEffect(() => {
    if (open && !wasOpen.current) opener.current = document.activeElement;
    if (!open && wasOpen.current) {
      const target = opener.current;
      opener.current = null;
      if (target instanceof HTMLElement && target.isConnected) target.focus({ preventScroll: true });
    }
    wasOpen.current = open;
  }, [open]);
}
