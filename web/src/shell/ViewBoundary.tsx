import { Component, type ComponentChildren } from "preact";
import { LogOut } from "lucide-preact";
import { ServicesContext, type Services } from "../app/services";

export const VIEW_FAILED = "This view could not be shown.";

interface Props {
  children: ComponentChildren;
  // A page offers sign-out in its place, since the settings page that holds it may be the one
  // that failed.
  offerSignOut?: boolean;
}

// Catches a throw while one page or panel draws, so the window's header, the sidebar and
// sign-out stay; the view is drawn afresh when its key changes.
export class ViewBoundary extends Component<Props, { failed: boolean }> {
  static contextType = ServicesContext;
  declare context: Services | null;
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  render() {
    if (!this.state.failed) return this.props.children;
    const session = this.context?.session;
    return (
      <div class="glass view-failed" role="alert">
        <p>{VIEW_FAILED}</p>
        {this.props.offerSignOut && session !== undefined && (
          <button type="button" class="action-secondary" onClick={() => void session.getState().logout()}>
            <LogOut size={16} aria-hidden="true" />
            Log out
          </button>
        )}
      </div>
    );
  }
}
