import { h, render } from "preact";
import { act } from "preact/test-utils";
import { describe, expect, it } from "vitest";
import { createPageStore } from "./page-store";
import { useStore } from "./use-store";

// Just enough of a document for Preact to draw text into: the views under test draw one text.
class FakeNode {
  childNodes: FakeNode[] = [];
  parentNode: FakeNode | null = null;
  namespaceURI = "http://www.w3.org/1999/xhtml";
  constructor(
    readonly ownerDocument: FakeDocument | null,
    readonly nodeType: number,
    public data = "",
  ) {}
  get firstChild() {
    return this.childNodes[0] ?? null;
  }
  get nextSibling(): FakeNode | null {
    const siblings = this.parentNode?.childNodes ?? [];
    return siblings[siblings.indexOf(this) + 1] ?? null;
  }
  insertBefore(node: FakeNode, before: FakeNode | null) {
    node.remove();
    const at = before === null ? this.childNodes.length : this.childNodes.indexOf(before);
    this.childNodes.splice(at, 0, node);
    node.parentNode = this;
    return node;
  }
  appendChild(node: FakeNode) {
    return this.insertBefore(node, null);
  }
  remove() {
    if (this.parentNode) this.parentNode.childNodes.splice(this.parentNode.childNodes.indexOf(this), 1);
    this.parentNode = null;
  }
  get textContent(): string {
    return this.nodeType === 3 ? this.data : this.childNodes.map((child) => child.textContent).join("");
  }
}
class FakeDocument {
  createTextNode(data: string) {
    return new FakeNode(this, 3, data);
  }
}
const container = () => new FakeNode(new FakeDocument(), 1) as unknown as HTMLElement & { textContent: string };

interface Counts {
  a: number;
  b: number;
}

function setUp() {
  const store = createPageStore<Counts>(() => ({ a: 1, b: 2 }));
  const root = container();
  let draws = 0;
  const Reader = ({ field }: { field: keyof Counts }) => {
    draws += 1;
    return `${field}=${useStore(store, (state) => state[field])}`;
  };
  const show = (field: keyof Counts) => act(() => render(h(Reader, { field }), root));
  return { store, root, show, draws: () => draws };
}

describe("useStore", () => {
  it("reads with the selector of the latest draw, at once and on later changes", () => {
    const { store, root, show } = setUp();
    show("a");
    expect(root.textContent).toBe("a=1");
    show("b");
    expect(root.textContent).toBe("b=2");
    // The subscription made at the first draw must select with the new selector too.
    act(() => store.setState({ b: 5 }));
    expect(root.textContent).toBe("b=5");
    act(() => store.setState({ a: 7 }));
    expect(root.textContent).toBe("b=5");
  });

  it("draws again only when the selected part changes", () => {
    const { store, root, show, draws } = setUp();
    show("a");
    const before = draws();
    act(() => store.setState({ b: 9 }));
    expect(draws()).toBe(before);
    act(() => store.setState({ a: 3 }));
    expect(root.textContent).toBe("a=3");
    expect(draws()).toBe(before + 1);
  });
});
