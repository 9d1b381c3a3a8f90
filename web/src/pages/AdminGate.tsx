import "../shell/shell.css";
import { ControlCenter } from "../admin/ControlCenter";
import { useServices } from "../app/services";
import { useStore } from "../stores/use-store";

export function AdminGate() {
  const { session } = useServices();
  const role = useStore(session, (state) => state.user?.role);
  if (role === "ADMIN") return <ControlCenter />;
  return (
    <div class="admin-refusal">
      <section class="glass admin-refusal-card">
        <div class="brand-tile brand-tile-48">V</div>
        <h1>Administrator access required</h1>
        <p>
          This route is protected. Promote your local account to ADMIN in the database, then sign out and sign in again.
        </p>
        {/* A real link: following it loads the page anew at the launcher route. */}
        <a class="action-secondary" href="/">
          Return to launcher
        </a>
      </section>
    </div>
  );
}
