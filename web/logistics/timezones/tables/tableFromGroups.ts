// Builds the zone tables from the grouped form they are written in: one value, then every key that has it.

/** The keys of a blank-separated list ("LHR LGW STN"). */
export function splitWords(text: string): string[] {
  return text.split(' ').filter((word) => word !== '');
}

/** A map from every key of every group to its group's value; a key given twice with different values is a mistake. */
export function tableFromGroups<V>(groups: ReadonlyArray<readonly [V, readonly string[]]>): Map<string, V> {
  const table = new Map<string, V>();
  for (const [value, keys] of groups) {
    for (const key of keys) {
      if (table.has(key) && table.get(key) !== value) throw new Error('Zone table key ' + key + ' has two values');
      table.set(key, value);
    }
  }
  return table;
}
