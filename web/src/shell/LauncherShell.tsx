import { WindowHeader } from "./WindowHeader";
import { StatusLine } from "./StatusLine";

export function LauncherShell() {
  return (
    <div class="launcher-shell">
      <WindowHeader />
      <main class="page-area">
        <section class="glass welcome-card">
          <p class="eyebrow">Game launcher</p>
          <h1>VELDRIN</h1>
          <StatusLine />
        </section>
      </main>
    </div>
  );
}
