// The per-diem section lists crew member by crew member (salary order) the per-diem lines naming them, then
// the remaining per-diem lines.

export function perDiemsInCrewOrder<L extends { id: string; description?: string | null }>(
  perDiems: readonly L[],
  crew: readonly { crew_name?: string | null }[],
): L[] {
  const taken = new Set<string>();
  const ordered: L[] = [];
  for (const member of crew) {
    const name = (member.crew_name ?? '').trim();
    if (!name) continue;
    for (const line of perDiems) {
      if (!taken.has(line.id) && (line.description ?? '').includes(name)) {
        taken.add(line.id);
        ordered.push(line);
      }
    }
  }
  return [...ordered, ...perDiems.filter((line) => !taken.has(line.id))];
}
