import { PageFrame } from "./PageFrame";

export type NewsCategory = "ALL" | "PATCH_NOTES" | string;

export function NewsPage(props: { title: string; intro: string; initialCategory: NewsCategory }) {
  return (
    <div data-category={props.initialCategory}>
      <PageFrame eyebrow="Veldrin" title={props.title} intro={props.intro} />
    </div>
  );
}
