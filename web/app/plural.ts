/** "1 item", "2 items": a count with its word, in the plural unless the count is one. */
export function countOf(count: number, word: string, pluralWord = word + 's'): string {
  return `${count} ${count === 1 ? word : pluralWord}`;
}
