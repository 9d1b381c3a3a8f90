// The letter on a round avatar: the name's first character as the reader sees it, so that an
// emoji (two UTF-16 units, or several joined) is kept whole and never split into a lone half.
const characters = new Intl.Segmenter(undefined, { granularity: "grapheme" });

export function avatarLetter(name: string): string {
  const first = characters.segment(name.trimStart())[Symbol.iterator]().next();
  return first.done ? "" : first.value.segment.toUpperCase();
}
