import { PageFrame } from "./PageFrame";

export function DashboardPage() {
  return <PageFrame eyebrow="Veldrin" title="Dashboard" />;
}
