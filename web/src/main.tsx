import { render } from "preact";
import "./theme/theme.css";
import { LauncherShell } from "./shell/LauncherShell";
import { nativeStatusStore } from "./status/native-status-store";

render(<LauncherShell />, document.getElementById("root")!);
void nativeStatusStore.getState().check();
