import { render } from "preact";
import "./theme/theme.css";
import { Root } from "./app/Root";
import { createServices, ServicesContext } from "./app/services";
import { API_BASE } from "./build-constants";
import { hostBridge } from "./desktop/bridge";
import { cryptoRandomBytes } from "./analytics/uuid";
import { browserTimers } from "./timers";

const services = createServices({
  apiBase: API_BASE,
  fetch: (input, init) => globalThis.fetch(input, init),
  bridge: hostBridge,
  timers: browserTimers,
  storage: globalThis.localStorage,
  random: cryptoRandomBytes,
});

render(
  <ServicesContext.Provider value={services}>
    <Root />
  </ServicesContext.Provider>,
  document.getElementById("root")!,
);
