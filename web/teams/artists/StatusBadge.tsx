/** The outcome of an access request: green when approved, red otherwise. */
export function StatusBadge({ approved, label }: { approved: boolean; label: string }) {
  return <span className={`rounded-full px-2.5 py-0.5 text-xs font-semibold text-white ${approved ? 'bg-emerald-600' : 'bg-red-600'}`}>{label}</span>;
}
