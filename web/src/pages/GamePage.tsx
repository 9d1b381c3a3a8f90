import { PageFrame } from "./PageFrame";

export function GamePage() {
  return <PageFrame eyebrow="Game" title="Veldrin" />;
}
