import type { ComponentChildren } from "preact";

// The heading every page of the shell starts with; the pages' own content comes below it.
export function PageFrame(props: { eyebrow: string; title: string; intro?: string; children?: ComponentChildren }) {
  return (
    <section class="page-frame-content">
      <p class="eyebrow">{props.eyebrow}</p>
      <h1 class="page-title">{props.title}</h1>
      {props.intro !== undefined && <p class="page-intro">{props.intro}</p>}
      {props.children}
    </section>
  );
}
